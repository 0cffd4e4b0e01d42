/*
 * Lays out a fixed-size dialog from labels at set positions, named by number, and an OK button
 * that accepts it.
 */
#include "analyser/ui/ProgramInfoDlg.h"

#include <QLabel>
#include <QPushButton>

#include "platform/BugReportLog.h"

namespace analysisui {

CProgramInfoDlg::CProgramInfoDlg(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("135"));
  setWindowTitle(QStringLiteral("Software Version"));
  setFixedSize(420, 170);
  // The dialog is each label's parent and deletes it. Width 380 from x = 20 leaves 20 on the right
  // of 420.
  auto line = [this](int id, int y, const QString& text) {
    auto* l = new QLabel(text, this);
    l->setObjectName(QString::number(id));
    l->setGeometry(20, y, 380, 22);
  };
  line(1088, 20, QStringLiteral("VerdoVavud Analysis Program - v1.7.0"));
  line(1089, 52, QStringLiteral("Part of the Torvane dashcam viewer suite."));
  line(1090, 80, QStringLiteral("Maps: Leaflet, \u00a9 OpenStreetMap contributors."));
  // The log a bug report asks for.
  if (const QString log = platform::BugReportLogPath(); !log.isEmpty())
    line(1091, 100, QStringLiteral("Log: ") + log);
  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setObjectName(QStringLiteral("1"));
  // Centred: 160 + 100 + 160 = 420. As the default button it also answers Enter.
  ok->setGeometry(160, 120, 100, 30);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

}  // namespace analysisui
