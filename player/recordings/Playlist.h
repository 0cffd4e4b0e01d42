#pragma once
// The playlist: the recordings of the current source and category as the main
// window's list shows them, the current row and the selection rules of the
// playback commands.
//
// A recording is a file anywhere below the scanned folder whose extension (the
// text after the last "." of its name) the application description lists,
// exactly and case-sensitively. Its name carries its start date and time:
// counting from 0, positions 4-9 hold yymmdd and 11-16 hhmmss (for example
// "NORM140503_083015.mp4"); the list is ordered by that key, oldest first,
// recordings with equal keys in the order the folders were read.
//
// Threads: call from the user-interface thread only. The folder reads block
// it (a card of 100 000 recordings: about 0.15 s warm, 0.5 s cold on the
// development machine, see bench/recordings); the scan examines the files on
// up to eight short-lived threads of its own and joins them before it returns.
// Ownership: the playlist keeps references to the application description and
// to the view; both must outlive it. It owns the rows, the only copy: the list
// control draws them from the playlist's model.
// Paths: folders are given with their trailing "/"; every path the playlist
// hands out is folder + file name.

#include <QString>
#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "player/recordings/PlaylistView.h"

class QAbstractItemModel;

namespace skin {
class ApplicationDescription;
}

namespace recordings {

// The two lists the tabs show (tab commands 1017 and 1018).
enum class RecordingCategory { kNormal = 0, kEvent = 1 };

// The size column: "%dKB" for at most 1024 KB, otherwise "%dMB" with KB / 1024
// (integer division): 1024 → "1024KB", 1025 and 2047 → "1MB".
QString FormatRecordingSize(int64_t kilobytes);
// The date column from a time in seconds since the epoch, converted to local
// time: "%d/%02d/%02d" with year, month and day (2014/05/03).
QString FormatRecordingDate(std::time_t seconds);

// Where the date column comes from.
enum class DateSource { kBirthTime, kModificationTime };
// The time the date column shows for a file, in seconds since the epoch: its
// birth time when the file system keeps one (statx), else its modification
// time. Empty when the file cannot be examined. `source` tells which it was.
std::optional<std::time_t> RecordingTime(const QString& path, DateSource* source = nullptr);

class Playlist {
 public:
  Playlist(const skin::ApplicationDescription& description, PlaylistView& view);
  ~Playlist();
  Playlist(const Playlist&) = delete;
  Playlist& operator=(const Playlist&) = delete;

  // Is X's name key later than Y's? Both names are read together at the
  // positions 4, 11, 5, 12, … 9, 16 (date and time digits in turn); the first
  // position where either name holds no decimal digit ends the reading for
  // both. X is later when its date number is greater, or the dates are equal
  // and its time number is greater.
  static bool Later(const QString& x, const QString& y);

  // The drive root or folder chosen with the Open command ("" when none, or
  // after the card holding it was removed). Count and Rebuild read nothing
  // while it is empty.
  const QString& SourceRoot() const { return sourceRoot_; }
  void SetSourceRoot(const QString& root) { sourceRoot_ = root; }

  // --- Building the list -------------------------------------------------
  // Deletes every row of the list (and of the playlist's copy).
  void DeleteAllRows();
  // Sets the fill and count counters to 0.
  void ResetCounters();
  int CountCounter() const { return countCounter_; }
  int FillCounter() const { return fillCounter_; }
  // Adds to the count counter the number of recordings below `folder`
  // (subfolders at any depth). A folder that is missing or unreadable adds
  // nothing.
  void Count(const QString& folder);
  // Fills the list from `first` and, when `second` is not empty, `second`;
  // `firstCount` is the count of the first folder, `total` the count of
  // both. The scan takes at most as many recordings from each folder as were
  // counted, so files that appeared after the count are left out; files that
  // vanished since are left out too. The caller has deleted the rows, reset
  // the counters, counted and switched redrawing off. The current index is
  // not changed.
  // Order: ascending by each name's key, built from its own digits up to its
  // first non-digit (a name outside the camera's pattern sorts by that
  // partial key); equal keys keep the order they were read in, the first
  // folder's before the second's. For names that follow the pattern this is
  // exactly the order Later gives.
  void Rebuild(const QString& first, const QString& second, int firstCount, int total);

  // The tab commands. The main window applies the tab highlight (layout
  // command 17 or 18) first; this then does nothing when the category was
  // already the one shown, or when the application description names no
  // folder for it (the list keeps its rows), and otherwise rebuilds the list
  // from the category's folders below the source root. An event category
  // whose second folder ("event_n") is not named lists its first folder
  // alone. Returns true when the list was rebuilt.
  bool ShowCategory(RecordingCategory category);
  // The category the list shows, or none (start, after Forget/ShowFolder).
  std::optional<RecordingCategory> ShownCategory() const { return shown_; }
  // The card branch of the Open command: source root := root, then the
  // normal category's list. False (and the source root cleared, the list
  // left as it was) when the description names no normal folder.
  bool ShowCard(const QString& root);
  // The browse branch: source root := folder, then that folder itself
  // without any category folder. `folder` has no trailing "/".
  void ShowFolder(const QString& folder);
  // Forgets which category is shown (the main window was reset).
  void ForgetShownCategory() { shown_.reset(); }

  // --- Rows ---------------------------------------------------------------
  int RowCount() const { return int(rows_.size()); }
  // Column 3 of the row, "" for a row outside the list.
  QString PathAt(int row) const;
  const std::vector<PlaylistRow>& Rows() const { return rows_; }
  // The rows as a table for the list that shows them: columns name, date,
  // size and path (PlaylistRow's order), display texts only. Owned by the
  // playlist; it announces every change of the rows (a reset when they are
  // deleted, inserted rows when a scan appends).
  QAbstractItemModel* Model() const;
  void SelectRow(int row) { view_.SelectOnly(row); }

  // --- Current recording and the selection rules --------------------------
  int CurrentIndex() const { return currentIndex_; }
  // -1 after a stop.
  void SetCurrentIndex(int index) { currentIndex_ = index; }
  const QString& CurrentPath() const { return currentPath_; }

  // What a command must open: the row and its path, or nothing (row -1,
  // empty path). `stop` asks the main window to stop playback instead.
  struct Step {
    int row = -1;
    QString path;
    bool stop = false;
    bool Opens() const { return row >= 0 && !path.isEmpty(); }
  };
  // Double-click on a row: current path := its path; when that is not empty,
  // current index := row and the row is to be opened. After a successful
  // open the main window calls Opened(row).
  Step DoubleClick(int row);
  // After a successful open from a double-click: hot item and selection.
  void Opened(int row);
  // Next: to the following row when there is one (selected and to be opened
  // when its path is not empty, scrolled into view in either case);
  // otherwise stop.
  Step Next();
  // Previous: only above row 0; then as Next. On row 0 nothing happens.
  Step Previous();
  // Play with nothing open: the first selected row, or row 0 made the
  // selection mark, hot item and selection. Nothing when the list is empty.
  // Sets the current index and the current path.
  Step Play();
  // End of a recording: the next row, or row 0 after the last (the playlist
  // wraps around); selected and scrolled into view, to be opened and played.
  Step AdvanceAtEnd();

 private:
  struct Entry;
  struct Found;
  class RowsModel;
  void Traverse(const QString& folder, Found* found);
  void Scan(const QString& folder, int limit, std::vector<Entry>& entries);
  QString CategoryPath(int folderCode) const;
  void MoveTo(int row, Step& s);

  const skin::ApplicationDescription& description_;
  PlaylistView& view_;
  std::vector<std::string> extensions_;  // the listed extensions, UTF-8
  QString sourceRoot_;
  QString currentPath_;
  int currentIndex_ = -1;
  int fillCounter_ = 0;
  int countCounter_ = 0;
  std::optional<RecordingCategory> shown_;
  std::vector<PlaylistRow> rows_;
  std::unique_ptr<RowsModel> model_;
};

}  // namespace recordings
