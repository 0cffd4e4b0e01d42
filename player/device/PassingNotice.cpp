/*
 * Builds a small frame as a child of the given window, places it over the bottom edge, announces
 * it to screen readers and lets it delete itself. The window holds at most one such frame as a
 * direct child, found again by its object name. The close button, the timer and a following notice
 * can each end it, so connections and the timer are tied to the frame's own life. Folders open
 * through a replaceable function shared by the whole process.
 */
#include "player/device/PassingNotice.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <algorithm>

namespace device {

namespace {

// Returned by reference, so the setter and OpenFolder work on the same object; it starts empty,
// which means the desktop's file manager.
FolderOpener& Opener() {
  static FolderOpener opener;
  return opener;
}

void OpenFolder(const QString& folder) {
  if (Opener()) {
    Opener()(folder);
    return;
  }
  QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

// The default skin's colours: its dialog ground, frame, text and the accent
// of its checked and hovered states.
constexpr const char* kStyle =
    "QFrame#vxPassingNotice { background: #2a313b; border: 1px solid #3d9be9;"
    " border-radius: 4px; }"
    "QFrame#vxPassingNotice QLabel { color: #d5dbe3; background: transparent; }"
    "QFrame#vxPassingNotice QPushButton { color: #d5dbe3; background: #1e3a56;"
    " border: 1px solid #3d9be9; border-radius: 3px; padding: 3px 10px; }"
    "QFrame#vxPassingNotice QPushButton:hover { background: #2c4f73; }"
    "QFrame#vxPassingNotice QPushButton#vxNoticeClose { background: transparent;"
    " border: none; padding: 0 4px; }";

}  // namespace

void SetFolderOpenerForTesting(FolderOpener opener) { Opener() = std::move(opener); }

void ShowPassingNotice(QWidget* window, const QString& text, const QString& folder, int ms) {
  if (!window) return;
  // Deleted at once rather than later, so two frames never share the name. Only direct children
  // are searched, which leaves a notice inside a nested window alone.
  if (auto* old = window->findChild<QFrame*>(QString::fromLatin1(kNoticeObjectName),
                                             Qt::FindDirectChildrenOnly))
    delete old;
  auto* notice = new QFrame(window);
  notice->setObjectName(QString::fromLatin1(kNoticeObjectName));
  notice->setStyleSheet(QString::fromLatin1(kStyle));
  notice->setFocusPolicy(Qt::NoFocus);
  notice->setAccessibleName(text);
  notice->setAccessibleDescription(QCoreApplication::translate("Torvane", "お知らせ"));
  auto* row = new QHBoxLayout(notice);
  row->setContentsMargins(12, 8, 8, 8);
  row->setSpacing(10);
  auto* label = new QLabel(text, notice);
  // Without this, a path or message that looks like markup would be rendered as rich text.
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  // The whole path can be copied from the notice.
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  row->addWidget(label, 1);
  if (!folder.isEmpty()) {
    auto* open = new QPushButton(QCoreApplication::translate("Torvane", "フォルダを開く"), notice);
    open->setFocusPolicy(Qt::NoFocus);
    open->setAccessibleDescription(folder);
    // The lambda keeps its own copy of the folder, because the reference parameter is gone by the
    // time of the click.
    QObject::connect(open, &QPushButton::clicked, notice, [folder] { OpenFolder(folder); });
    row->addWidget(open);
  }
  auto* close = new QPushButton(QStringLiteral("×"), notice);
  close->setObjectName(QStringLiteral("vxNoticeClose"));
  close->setAccessibleName(QCoreApplication::translate("Torvane", "お知らせを閉じる"));
  close->setFocusPolicy(Qt::NoFocus);
  // The button is a child of the notice and is still emitting its signal here, so the deletion
  // must wait for the event loop.
  QObject::connect(close, &QPushButton::clicked, notice, &QObject::deleteLater);
  row->addWidget(close);

  // A band over the bottom of the window, at most 560 pixels wide.
  const int width = std::min(560, std::max(200, window->width() - 40));
  // Fixed before adjustSize, so that the height fits the text as wrapped at this width. A window
  // 1000 wide gives 560, one 400 wide gives 360, and one 220 wide gives the minimum of 200.
  notice->setFixedWidth(width);
  notice->adjustSize();
  // Centred, 24 pixels above the bottom edge: in an 800 by 600 window a notice 560 by 40 lands at
  // 120, 536. A window too low for it puts it at the top.
  notice->move((window->width() - width) / 2,
               std::max(0, window->height() - notice->height() - 24));
  notice->raise();
  notice->show();
  QAccessibleEvent shown(notice, QAccessible::Alert);
  QAccessible::updateAccessibility(&shown);
  // With the notice as context, the timer is dropped if the notice is closed or replaced first.
  QTimer::singleShot(ms, notice, [notice] { notice->deleteLater(); });
}

}  // namespace device
