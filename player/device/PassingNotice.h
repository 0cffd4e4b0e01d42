#pragma once
// The short notice a window shows after something was done without asking
// (a still saved, a clip exported, the passwords changed): a dark band at the
// bottom of the window in the skin's colours that says what was written where,
// with, for files, a button that opens their folder in the desktop's file
// manager. It goes by itself after a few seconds (or on its close button) and
// takes no focus, so the keys go on acting on the window.
//
// Screen readers read it: the band is named by its text and announced when it
// appears. User-interface thread only; the notice is a child of `window` and
// goes with it. A second notice replaces the first.

#include <QString>
#include <functional>

class QWidget;

namespace device {

inline constexpr int kNoticeShowsMs = 6000;

// The notice's object name (tests and tools find it by it).
inline constexpr const char* kNoticeObjectName = "vxPassingNotice";

// Shows `text` over the bottom of `window` for `ms` milliseconds. A non-empty
// `folder` adds a button "フォルダを開く" that opens it.
void ShowPassingNotice(QWidget* window, const QString& text, const QString& folder = QString(),
                       int ms = kNoticeShowsMs);

// How a folder is opened (the desktop's file manager through
// QDesktopServices); tests may replace it (empty: the desktop's).
using FolderOpener = std::function<void(const QString& folder)>;
void SetFolderOpenerForTesting(FolderOpener opener);

}  // namespace device
