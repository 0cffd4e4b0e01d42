#pragma once
// What the playlist needs from the list that shows it
// ("main.listbox.filelist"): the selection and scrolling. The rows themselves
// the list reads from the playlist's model (Playlist::Model).
//
// The main window implements this as part of its mainwnd::IMainWindow; the
// playlist never draws. Every call comes from the user-interface thread. Rows
// are numbered from 0 in display order; a row number outside the list is
// ignored by every call.

#include <QString>
#include <vector>

namespace recordings {

// One row of the list: the four columns in their order.
struct PlaylistRow {
  QString name;  // column 0: the file name as found (bytes that are not UTF-8 show as U+FFFD)
  QString date;  // column 1: "%d/%02d/%02d" (year/month/day, local time)
  QString size;  // column 2: "%dKB" or "%dMB"
  // column 3: the full path, where every command reads the recording; it
  // keeps the name's raw bytes (platform::PathBytes gives them back)
  QString path;
  bool operator==(const PlaylistRow&) const = default;
};

class PlaylistView {
 public:
  virtual ~PlaylistView() = default;
  // Switches redrawing off while the list is rebuilt and on again afterwards.
  virtual void SetRedraw(bool on) = 0;
  // Clears the selected and drop-highlighted states of every row, then sets
  // both on `row`.
  virtual void SelectOnly(int row) = 0;
  // The first selected row, or -1 when none is selected.
  virtual int FirstSelectedRow() const = 0;
  virtual void SetHotItem(int row) = 0;
  virtual void SetSelectionMark(int row) = 0;
  // Scrolls the list so that `row` is visible.
  virtual void EnsureVisible(int row) = 0;
};

}  // namespace recordings
