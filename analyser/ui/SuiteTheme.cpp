/*
 * Gives the whole application one dark look in a single call: the Fusion style, a palette built
 * from SuiteColours and a few colours of its own, the font, and last a style sheet for headings,
 * tabs and tooltips.
 */
#include "analyser/ui/SuiteTheme.h"

#include <QApplication>
#include <QFont>
#include <QPalette>
#include <QStyleFactory>

namespace analysisui {

void ApplySuiteTheme(QApplication& app) {
  using C = SuiteColours;
  // The factory returns null where it has no such style, and the current one then stays; otherwise
  // the application takes ownership of the new style.
  if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) app.setStyle(fusion);
  QPalette p;
  const QColor window(C::kWindow), text(C::kText), dim(C::kDimText), base(C::kBase);
  p.setColor(QPalette::Window, window);
  p.setColor(QPalette::WindowText, text);
  p.setColor(QPalette::Base, base);
  p.setColor(QPalette::AlternateBase, QColor(C::kAlternate));
  p.setColor(QPalette::Text, text);
  p.setColor(QPalette::Button, QColor(C::kButton));
  p.setColor(QPalette::ButtonText, text);
  p.setColor(QPalette::BrightText, Qt::white);
  p.setColor(QPalette::Highlight, QColor(C::kAccent));
  p.setColor(QPalette::HighlightedText, Qt::white);
  p.setColor(QPalette::ToolTipBase, Qt::black);
  p.setColor(QPalette::ToolTipText, Qt::white);
  p.setColor(QPalette::PlaceholderText, dim);
  p.setColor(QPalette::Link, QColor(0x5fb0f0));
  p.setColor(QPalette::LinkVisited, QColor(0x8fc4f0));
  p.setColor(QPalette::Light, QColor(0x3a424d));
  p.setColor(QPalette::Midlight, QColor(0x30363f));
  p.setColor(QPalette::Mid, QColor(0x252a31));
  p.setColor(QPalette::Dark, QColor(0x101215));
  p.setColor(QPalette::Shadow, Qt::black);
  // The calls above set a role for all colour groups at once, so the disabled colours have to
  // follow them or they would be overwritten.
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    p.setColor(QPalette::Disabled, role, QColor(0x6b7480));
  p.setColor(QPalette::Disabled, QPalette::Button, QColor(C::kPanel));
  app.setPalette(p);
  // The player's face: Arial 9 (its metric twin where Arial is missing).
  QFont font(QStringLiteral("Arial"));
  // The hint matters when the family is missing: it steers the substitute to a face without
  // serifs.
  font.setStyleHint(QFont::SansSerif);
  font.setPointSize(9);
  app.setFont(font);
  // The sheet is plain text and cannot read the constants, so it repeats their values: #2a313b is
  // kButton, #3a424d kBorder, #3d9be9 kAccent. A colour changed in SuiteColours has to be changed
  // here too.
  app.setStyleSheet(QStringLiteral(
      "QHeaderView::section { background: #2a313b; color: #d5dbe3; border: none;"
      " border-right: 1px solid #3a424d; border-bottom: 1px solid #3a424d; padding: 2px 4px; }"
      "QTableView { gridline-color: #2a313b; selection-background-color: #3d9be9; }"
      "QTabWidget::pane { border: 1px solid #3a424d; background: #20242b; }"
      "QTabBar::tab { background: #1b1f25; color: #aab3bf; border: 1px solid #3a424d;"
      " border-bottom: none; padding: 5px 10px; }"
      "QTabBar::tab:selected { background: #20242b; color: #ffffff;"
      " border-top: 2px solid #3d9be9; }"
      "QTabBar::tab:hover { color: #ffffff; }"
      "QToolTip { background: #000000; color: #ffffff; border: 1px solid #3a424d; }"));
}

}  // namespace analysisui
