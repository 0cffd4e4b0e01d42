/*
 * These tests run the playlist against real files in temporary folders and compare the rows,
 * counters and selection it ends up with. A fixture loads an application description naming the
 * category folders and file types, then joins a playlist to a recording view. The playlist makes
 * two passes over the folders: the first counts matching files, the second fills at most that many
 * rows, sorted by the date and time digits in the names. Rows are read back through the Qt model,
 * while calls on the view go into a log, so tests can check order as well as result. Playback
 * commands then move a current index over those rows.
 */
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAbstractItemModel>
#include <QDir>
#include <QFile>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include "platform/PathBytes.h"
#include "player/recordings/Playlist.h"
#include "player/skin/ApplicationDescription.h"
#include "tests/support/FileAccessOverride.h"
#include "tests/support/TestSupport.h"

using recordings::Playlist;
using recordings::PlaylistRow;
using recordings::PlaylistView;
using recordings::RecordingCategory;

namespace {

// Remembers what the playlist asked of its list, and reads the rows as the
// list control does: from the playlist's model, whose resets and appends it
// logs.
class RecordingView : public PlaylistView {
 public:
  // The lambdas capture this, and connect gets no context object that would end the connection
  // with the view. The view must therefore outlive the model, which is why a view is declared
  // before its playlist.
  void Attach(const QAbstractItemModel* m) {
    model = m;
    QObject::connect(m, &QAbstractItemModel::modelReset, [this] { log.push_back("delete"); });
    // The signal gives the first and last new row, both inclusive, hence the + 1: rows 0 to 3 are
    // logged as "append 4".
    QObject::connect(m, &QAbstractItemModel::rowsInserted,
                     [this](const QModelIndex&, int first, int last) {
                       log.push_back("append " + std::to_string(last - first + 1));
                     });
  }
  // Builds a fresh copy from the model on each call, so a result kept by a test does not follow
  // later rebuilds. Columns 0 to 3 are name, size, date and path.
  std::vector<PlaylistRow> Rows() const {
    std::vector<PlaylistRow> rows;
    auto text = [this](int r, int c) { return model->data(model->index(r, c)).toString(); };
    for (int r = 0; r < model->rowCount(); ++r)
      rows.push_back({text(r, 0), text(r, 1), text(r, 2), text(r, 3)});
    return rows;
  }
  void SetRedraw(bool on) override {
    redraw = on;
    log.push_back(on ? "redraw on" : "redraw off");
  }
  void SelectOnly(int row) override {
    selected = row;
    log.push_back("select " + std::to_string(row));
  }
  // Play asks this for the row to open; -1 stands for no selection. Tests set the selected field
  // directly to act as a user's click, which leaves no log entry.
  int FirstSelectedRow() const override { return selected; }
  void SetHotItem(int row) override {
    hot = row;
    log.push_back("hot " + std::to_string(row));
  }
  void SetSelectionMark(int row) override {
    mark = row;
    log.push_back("mark " + std::to_string(row));
  }
  void EnsureVisible(int row) override {
    visible = row;
    log.push_back("visible " + std::to_string(row));
  }

  // Null until Attach runs, so Rows can be used only after it.
  const QAbstractItemModel* model = nullptr;
  std::vector<std::string> log;
  // Each holds the last row the playlist passed, and -1 until the first call.
  int selected = -1, hot = -1, mark = -1, visible = -1;
  bool redraw = true;
};

// Builds the smallest description these tests load. Only the file types, separated by "|", and the
// folder entries vary; the other elements are fixed filler.
std::string Description(const std::string& extensions, const std::string& dirs) {
  return "<application><essential><brand>B</brand><models><model>M</model></models>"
         "<font size=\"9\">Arial</font><extension>" +
         extensions +
         "</extension><path><script>s</script><image>i</image><map>m.html</map>"
         "<config>SETTING/HX_Setting.cfg</config><time>SETTING/TimeSet.txt</time></path>"
         "<sdcard>" +
         dirs + "</sdcard></essential><scripts/></application>";
}

// The folder names differ from the ids: the id picks the category, the text is the folder below
// the source root. "event" and "event_n" both feed the event tab.
const char* const kCardDirs =
    "<dir id=\"normal\">NORMAL</dir><dir id=\"event\">EVENT</dir>"
    "<dir id=\"event_n\">EVENT_N</dir>";

struct Fixture {
  // The comma expression runs Load before the Playlist constructor is entered, so the playlist is
  // built from a description that is already filled. A Load call in the constructor body would
  // come too late for that.
  explicit Fixture(const std::string& dirs = kCardDirs, const std::string& ext = "mp4|AVI")
      : playlist((Load(dirs, ext), app), view) {
    view.Attach(playlist.Model());
  }
  void Load(const std::string& dirs, const std::string& ext) {
    const std::string text = Description(ext, dirs);
    EXPECT_TRUE(app.LoadText(text.c_str(), nullptr, "/opt/bin"));
  }
  // The declaration order matters: members are built from top to bottom, and the playlist's
  // initialiser uses both app and view. Destruction runs the other way, so the playlist goes
  // first, while the view its signals reach still exists.
  skin::ApplicationDescription app;
  RecordingView view;
  Playlist playlist;
};

// Creates missing parent folders and empties a file that already exists. A failed ASSERT leaves
// only this helper, not the calling test.
void Touch(const QString& path, qint64 size = 0) {
  QDir().mkpath(QFileInfo(path).path());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
  // Setting the length gives a file of several megabytes without writing its contents, which is
  // enough for the size column.
  if (size > 0) {
    ASSERT_TRUE(f.resize(size));
  }
}

// Reduces rows to the name column, so a test of order need not spell out sizes, dates and paths.
std::vector<QString> Names(const std::vector<PlaylistRow>& rows) {
  std::vector<QString> out;
  for (const auto& r : rows) out.push_back(r.name);
  return out;
}

// The order in which the file system returns a folder's entries.
std::vector<QString> ReadOrder(const QString& folder) {
  // Uses readdir because QDir would sort the entries by name. The result still holds "." and "..",
  // which callers filter out; a folder that cannot be opened gives an empty list.
  std::vector<QString> out;
  DIR* d = opendir(folder.toLocal8Bit().constData());
  if (!d) return out;
  while (const dirent* e = readdir(d)) out.push_back(QString::fromLocal8Bit(e->d_name));
  closedir(d);
  return out;
}

// Sets the process's time zone for one scope and puts the former one back, so a date test neither
// depends on the machine's zone nor changes it for later tests.
class ScopedTz {
 public:
  explicit ScopedTz(const char* tz) {
    // The value is copied because the pointer from getenv may no longer hold after setenv. had_
    // keeps an unset TZ apart from one set to an empty string.
    if (const char* old = std::getenv("TZ")) {
      old_ = old;
      had_ = true;
    }
    setenv("TZ", tz, 1);
    // Makes the C library take up the new TZ now, since not every conversion function is bound to
    // read the variable again.
    tzset();
  }
  ~ScopedTz() {
    if (had_)
      setenv("TZ", old_.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

 private:
  std::string old_;
  bool had_ = false;
};

}  // namespace

// The digits are read alternately from date and time: position 4, then 11, 5, 12 and so on. Where
// the reading stops thus decides how much of both parts counts. Equal keys are not later in either
// direction, as a sort's comparison requires.
TEST(PlaylistLater, ComparesDateFirstThenTime) {
  struct Case {
    const char* x;
    const char* y;
    bool later;
  } cases[] = {
      {"NORM140504_000001.mp4", "NORM140503_235959.mp4", true},
      {"NORM140503_235959.mp4", "NORM140504_000001.mp4", false},
      {"NORM140503_083016.mp4", "NORM140503_083015.mp4", true},
      {"NORM140503_083015.mp4", "NORM140503_083015.avi", false},  // equal keys
      {"EVNT140503_083015", "NORM140503_083014", true},           // only positions 4-16 count
      {"abcd150101_000000", "abcd141231_235959", true},
      // A non-digit ends the reading for both names: here at position 6
      // (date digit 3), after date digits 1-2 and time digits 1-2 were read;
      // 14xx.. vs 14.. with time 08 vs 23: the dates are equal, y's time wins.
      {"NORM14x503_083015", "NORM140503_235959", false},
      {"NORM140503_235959", "NORM14x503_083015", true},
      // Nothing read at all: never later.
      {"ab", "NORM140503_083015", false},
      {"NORM140503_083015", "ab", false},
      {"", "", false},
  };
  for (const Case& c : cases) EXPECT_EQ(Playlist::Later(c.x, c.y), c.later) << c.x << " vs " << c.y;
}

// Sizes come in as whole KB and switch to MB only above 1024, with the remainder dropped: 1024
// stays "1024KB", 1025 becomes "1MB", and 2047 / 1024 is still 1. There is no GB step. The last
// value lies beyond a signed 32-bit integer, so the arithmetic must be 64-bit.
TEST(PlaylistColumns, SizeAndDateFormats) {
  struct Size {
    int64_t kb;
    const char* text;
  } sizes[] = {{0, "0KB"},    {1, "1KB"},    {1024, "1024KB"},    {1025, "1MB"},
               {2047, "1MB"}, {2048, "2MB"}, {1048576, "1024MB"}, {3221225472LL, "3145728MB"}};
  for (const Size& s : sizes) EXPECT_EQ(recordings::FormatRecordingSize(s.kb), s.text) << s.kb;

  // 2014-05-02 20:00:00 UTC is still the 2nd in UTC but the 3rd in Japan.
  const std::time_t t = 1399060800;
  {
    ScopedTz tz("UTC0");
    EXPECT_EQ(recordings::FormatRecordingDate(t), "2014/05/02");
  }
  {
    // In a POSIX zone string the sign counts westwards, so "JST-9" is nine hours ahead of UTC:
    // 20:00 plus 9 hours is 05:00 on the next day.
    ScopedTz tz("JST-9");
    EXPECT_EQ(recordings::FormatRecordingDate(t), "2014/05/03");
  }
}

// Covers the whole path from folder to rows: the search below the category folder, the
// case-sensitive file type filter, the sort and the columns.
TEST(Playlist, ListsRecordingsBelowTheFolderInKeyOrder) {
  vxtest::TempDir tmp;
  Fixture f;
  const QString normal = tmp.path() + "/NORMAL";
  // 3000 KB, shown as 3000 / 1024 = 2 MB. The files below it sit on both sides of the limit: 1024
  // KB stays in KB, 1025 KB turns into 1 MB.
  Touch(normal + "/NORM140504_000001.mp4", 3000 * 1024);
  Touch(normal + "/NORM140503_235959.mp4", 1024 * 1024);
  Touch(normal + "/a/b/c/NORM140503_120000.mp4", 1025 * 1024);
  Touch(normal + "/NORM140503_130000.AVI", 10);
  Touch(normal + "/NORM140503_140000.avi");  // lower-case avi is not listed
  Touch(normal + "/NORM140503_150000.txt");
  Touch(normal + "/notes");
  QDir().mkpath(normal + "/empty.mp4");  // a folder, not a recording

  f.playlist.SetSourceRoot(tmp.path() + "/");
  ASSERT_TRUE(f.playlist.ShowCategory(RecordingCategory::kNormal));
  EXPECT_EQ(Names(f.view.Rows()),
            (std::vector<QString>{"NORM140503_120000.mp4", "NORM140503_130000.AVI",
                                  "NORM140503_235959.mp4", "NORM140504_000001.mp4"}));
  // The same rows must come from the model and from the playlist's own accessor.
  EXPECT_EQ(f.view.Rows(), f.playlist.Rows());
  EXPECT_EQ(f.playlist.RowCount(), 4);
  // Sizes in KB, folder names never in the name column, the full path in column 3.
  EXPECT_EQ(f.view.Rows()[0].size, "1MB");
  EXPECT_EQ(f.view.Rows()[1].size, "0KB");
  EXPECT_EQ(f.view.Rows()[2].size, "1024KB");
  EXPECT_EQ(f.view.Rows()[3].size, "2MB");
  EXPECT_EQ(f.playlist.PathAt(0), normal + "/a/b/c/NORM140503_120000.mp4");
  EXPECT_EQ(f.playlist.PathAt(3), normal + "/NORM140504_000001.mp4");
  // Row 4 is one past the end. Rows outside the list give a null string.
  EXPECT_EQ(f.playlist.PathAt(4), QString());
  EXPECT_EQ(f.playlist.PathAt(-1), QString());
  // Both passes must agree on 4: the two .avi and .txt files, the name without an extension and
  // the folder named like a recording are neither counted nor listed.
  EXPECT_EQ(f.playlist.CountCounter(), 4);
  EXPECT_EQ(f.playlist.FillCounter(), 4);
  // Rebuilt with redrawing switched off.
  EXPECT_EQ(f.view.log,
            (std::vector<std::string>{"delete", "redraw off", "append 4", "redraw on"}));
}

// Four names differ only in their first four letters, which are not part of the key, so the sort
// sees them as equal and has to be stable.
TEST(Playlist, EqualKeysKeepTheOrderTheFolderWasRead) {
  vxtest::TempDir tmp;
  Fixture f;
  const QString normal = tmp.path() + "/NORMAL";
  for (const char* n : {"AAAA140503_083015.mp4", "BBBB140503_083015.mp4", "CCCC140503_083015.mp4",
                        "DDDD140503_083015.mp4", "EEEE140503_083014.mp4"})
    Touch(normal + "/" + n);
  // EEEE is one second earlier and so comes first wherever the folder returns it. The rest of the
  // expectation is read from the disk, since the order of creation says nothing about the order of
  // reading.
  std::vector<QString> expected = {"EEEE140503_083014.mp4"};
  for (const QString& n : ReadOrder(normal))
    if (!n.startsWith("EEEE") && !n.startsWith('.')) expected.push_back(n);
  f.playlist.SetSourceRoot(tmp.path() + "/");
  f.playlist.ShowCategory(RecordingCategory::kNormal);
  EXPECT_EQ(Names(f.view.Rows()), expected);
}

// The four event names alternate between the two folders by hour, 09, 10, 11 and 12, so listing
// one folder after the other would fail. The 10:50 file in NORMAL would land in the middle if it
// were taken by mistake.
TEST(Playlist, EventTabMergesBothEventFoldersByKey) {
  vxtest::TempDir tmp;
  Fixture f;
  Touch(tmp.path() + "/EVENT/EVNT140503_100000.mp4");
  Touch(tmp.path() + "/EVENT/EVNT140503_120000.mp4");
  Touch(tmp.path() + "/EVENT_N/EVNN140503_110000.mp4");
  Touch(tmp.path() + "/EVENT_N/sub/EVNN140503_090000.mp4");
  Touch(tmp.path() + "/NORMAL/NORM140503_105000.mp4");
  f.playlist.SetSourceRoot(tmp.path() + "/");
  ASSERT_TRUE(f.playlist.ShowCategory(RecordingCategory::kEvent));
  EXPECT_EQ(Names(f.view.Rows()),
            (std::vector<QString>{"EVNN140503_090000.mp4", "EVNT140503_100000.mp4",
                                  "EVNN140503_110000.mp4", "EVNT140503_120000.mp4"}));
  // The tab that is already shown does not rebuild.
  const size_t calls = f.view.log.size();
  // False here means nothing was done; the unchanged log length shows that the view was not
  // touched either.
  EXPECT_FALSE(f.playlist.ShowCategory(RecordingCategory::kEvent));
  EXPECT_EQ(f.view.log.size(), calls);
  ASSERT_TRUE(f.playlist.ShowCategory(RecordingCategory::kNormal));
  EXPECT_EQ(Names(f.view.Rows()), std::vector<QString>{"NORM140503_105000.mp4"});
}

TEST(Playlist, CategoryFoldersTheDescriptionDoesNotName) {
  vxtest::TempDir tmp;
  Touch(tmp.path() + "/EVENT/EVNT140503_100000.mp4");
  Touch(tmp.path() + "/NORMAL/NORM140503_100000.mp4");
  {
    // An event folder without an "event_n" folder is listed alone.
    Fixture f("<dir id=\"normal\">NORMAL</dir><dir id=\"event\">EVENT</dir>");
    f.playlist.SetSourceRoot(tmp.path() + "/");
    ASSERT_TRUE(f.playlist.ShowCategory(RecordingCategory::kEvent));
    EXPECT_EQ(Names(f.view.Rows()), std::vector<QString>{"EVNT140503_100000.mp4"});
    // Redrawing must be on again after a rebuild that had only one folder to read.
    EXPECT_TRUE(f.view.redraw);
  }
  {
    // No folder for the tab: the list keeps its rows.
    Fixture f("<dir id=\"normal\">NORMAL</dir>");
    f.playlist.SetSourceRoot(tmp.path() + "/");
    ASSERT_TRUE(f.playlist.ShowCategory(RecordingCategory::kNormal));
    EXPECT_FALSE(f.playlist.ShowCategory(RecordingCategory::kEvent));
    EXPECT_EQ(Names(f.view.Rows()), std::vector<QString>{"NORM140503_100000.mp4"});
    // The tab counts as changed although the call returned false and the rows still belong to the
    // normal category.
    EXPECT_EQ(f.playlist.ShownCategory(), RecordingCategory::kEvent);
  }
  {
    // The card branch of Open without a normal folder clears the source root.
    Fixture f("<dir id=\"event\">EVENT</dir>");
    // Fills the list first, so the check below can tell rows that were kept from a list that was
    // empty all along.
    f.playlist.ShowFolder(tmp.path() + "/EVENT");
    EXPECT_FALSE(f.playlist.ShowCard(tmp.path() + "/"));
    EXPECT_EQ(f.playlist.SourceRoot(), QString());
    EXPECT_EQ(Names(f.view.Rows()), std::vector<QString>{"EVNT140503_100000.mp4"});
  }
}

// A card opens on its normal category, whereas a browsed folder is searched from its own level
// down and belongs to no category.
TEST(Playlist, CardAndBrowsedFolderSources) {
  vxtest::TempDir tmp;
  Fixture f;
  Touch(tmp.path() + "/NORMAL/NORM140503_100000.mp4");
  Touch(tmp.path() + "/EVENT/EVNT140503_090000.mp4");
  ASSERT_TRUE(f.playlist.ShowCard(tmp.path() + "/"));
  EXPECT_EQ(Names(f.view.Rows()), std::vector<QString>{"NORM140503_100000.mp4"});
  EXPECT_EQ(f.playlist.ShownCategory(), RecordingCategory::kNormal);
  // A browsed folder is listed itself, every category folder below it too.
  f.playlist.ShowFolder(tmp.path());
  EXPECT_EQ(f.playlist.SourceRoot(), tmp.path());
  EXPECT_EQ(Names(f.view.Rows()),
            (std::vector<QString>{"EVNT140503_090000.mp4", "NORM140503_100000.mp4"}));
  EXPECT_EQ(f.playlist.ShownCategory(), std::nullopt);
  // With no source root (the card was removed) nothing is read.
  f.playlist.SetSourceRoot(QString());
  f.playlist.DeleteAllRows();
  // Count adds to a running total, so it is set to 0 first. The folder passed next does hold a
  // recording; a result of 0 can only come from the null source root.
  f.playlist.ResetCounters();
  f.playlist.Count(tmp.path() + "/NORMAL/");
  EXPECT_EQ(f.playlist.CountCounter(), 0);
  f.playlist.Rebuild(tmp.path() + "/NORMAL/", QString(), 1, 1);
  EXPECT_EQ(f.playlist.RowCount(), 0);
}

// The numbers from the counting pass are limits for the filling pass: at most c1 rows from the
// first folder and n rows in total.
TEST(Playlist, ScanTakesNoMoreThanWasCounted) {
  vxtest::TempDir tmp;
  Fixture f;
  const QString one = tmp.path() + "/EVENT/", two = tmp.path() + "/EVENT_N/";
  for (int i = 0; i < 5; ++i) Touch(one + QString::asprintf("EVNT14050%d_100000.mp4", i + 1));
  for (int i = 0; i < 3; ++i) Touch(two + QString::asprintf("EVNN14060%d_100000.mp4", i + 1));
  f.playlist.SetSourceRoot(tmp.path() + "/");
  f.playlist.ResetCounters();
  f.playlist.Count(one);
  // The counter runs on over both folders: 5 after the first, 5 + 3 = 8 after the second. c1 is
  // therefore also the row at which the second folder's share starts.
  const int c1 = f.playlist.CountCounter();
  f.playlist.Count(two);
  const int n = f.playlist.CountCounter();
  ASSERT_EQ(c1, 5);
  ASSERT_EQ(n, 8);
  // Files that appear between the two passes.
  for (int i = 0; i < 4; ++i) Touch(one + QString::asprintf("LATE14070%d_100000.mp4", i + 1));
  for (int i = 0; i < 2; ++i) Touch(two + QString::asprintf("LATE14080%d_100000.mp4", i + 1));
  // The folders now hold 9 and 5 files, but the limits of 5 and 8 admit 5 from the first and 3
  // from the second. Which ones get in depends on the order of reading, so the checks below look
  // at numbers, not names.
  f.playlist.Rebuild(one, two, c1, n);
  EXPECT_EQ(f.playlist.RowCount(), 8);
  EXPECT_EQ(f.playlist.FillCounter(), 8);
  // The prefix ends in a slash, so paths in EVENT_N are not counted as EVENT.
  int fromOne = 0;
  for (const auto& r : f.view.Rows()) fromOne += r.path.startsWith(one) ? 1 : 0;
  EXPECT_EQ(fromOne, 5);
  for (const auto& r : f.view.Rows()) EXPECT_FALSE(r.path.isEmpty());
  // The rows are still in key order.
  for (int i = 1; i < f.playlist.RowCount(); ++i)
    EXPECT_FALSE(Playlist::Later(f.view.Rows()[size_t(i - 1)].name, f.view.Rows()[size_t(i)].name));
}

TEST(Playlist, FilesGoneBetweenThePassesOrWhileListed) {
  vxtest::TempDir tmp;
  Fixture f;
  const QString normal = tmp.path() + "/NORMAL/";
  for (int i = 0; i < 5; ++i) Touch(normal + QString::asprintf("NORM14050%d_100000.mp4", i + 1));
  f.playlist.SetSourceRoot(tmp.path() + "/");
  f.playlist.ResetCounters();
  f.playlist.Count(normal);
  ASSERT_EQ(f.playlist.CountCounter(), 5);
  ASSERT_TRUE(QFile::remove(normal + "NORM140502_100000.mp4"));
  // Passes the old count of 5 although 4 files remain, so the limit is higher than what the scan
  // finds.
  f.playlist.Rebuild(normal, QString(), 5, 5);
  // Only what is there: no empty rows for the missing file.
  EXPECT_EQ(Names(f.view.Rows()),
            (std::vector<QString>{"NORM140501_100000.mp4", "NORM140503_100000.mp4",
                                  "NORM140504_100000.mp4", "NORM140505_100000.mp4"}));
  // A recording deleted while listed keeps its row; opening it is where it fails.
  ASSERT_TRUE(QFile::remove(normal + "NORM140504_100000.mp4"));
  EXPECT_EQ(f.playlist.RowCount(), 4);
  EXPECT_EQ(f.playlist.PathAt(2), normal + "NORM140504_100000.mp4");
  // From row 1, Next goes to row 2, the file just removed. It hands out the path without looking
  // at the disk.
  f.playlist.SetCurrentIndex(1);
  EXPECT_EQ(f.playlist.Next().path, normal + "NORM140504_100000.mp4");
}

// Key values are date * 1000000 + time, and digits that were not reached count as 0. A lone first
// date digit 1 therefore gives the date 100000, which sorts between the names without a key and
// those of 2014.
TEST(Playlist, NamesOutsideTheCameraPatternSortByTheirPartialKey) {
  vxtest::TempDir tmp;
  Fixture f;
  const QString normal = tmp.path() + "/NORMAL/";
  // Each name's key: the digits read up to its first non-digit.
  const std::vector<std::pair<QString, int64_t>> keys = {
      {"clip.mp4", 0},                              // "." at position 4
      {".mp4", 0},                                  // shorter than 5
      {QString::fromUtf8("ドライブ_0503.mp4"), 0},  // "_" at position 4
      {"NORM14_party.mp4", 100000LL * 1000000},     // date digit 1, then "y" at 11
      {QString::fromUtf8("ドライブ140503_090000.mp4"), 140503LL * 1000000 + 90000},
      {"NORM140503_100000.mp4", 140503LL * 1000000 + 100000},
      {"NORM140503-100000.mp4", 140503LL * 1000000 + 100000},  // position 10 is not read
  };
  for (const auto& k : keys) Touch(normal + k.first);
  // The expectation starts in the folder's reading order and is then sorted stably, because
  // several names share a key: three have 0, and the last two in the table have the same date and
  // time.
  std::vector<QString> expected;
  for (const QString& n : ReadOrder(normal))
    if (n != "." && n != "..") expected.push_back(n);
  // Both return statements must yield the same type for the lambda's result to be deduced, hence
  // the int64_t around -1. A name missing from the table would sort first.
  const auto keyOf = [&](const QString& n) {
    for (const auto& k : keys)
      if (k.first == n) return k.second;
    return int64_t(-1);
  };
  std::stable_sort(expected.begin(), expected.end(),
                   [&](const QString& a, const QString& b) { return keyOf(a) < keyOf(b); });
  f.playlist.SetSourceRoot(tmp.path() + "/");
  ASSERT_TRUE(f.playlist.ShowCategory(RecordingCategory::kNormal));
  EXPECT_EQ(Names(f.view.Rows()), expected);
}

// A subfolder that cannot be opened is passed over, and the search goes on with its neighbours.
TEST(Playlist, UnreadableFolderListsWhatCanBeRead) {
  vxtest::TempDir tmp;
  Fixture f;
  const QString normal = tmp.path() + "/NORMAL/";
  Touch(normal + "NORM140503_100000.mp4");
  Touch(normal + "locked/NORM140503_090000.mp4");
  Touch(normal + "open/NORM140503_080000.mp4");
  // Mode 0 bars reading and entering the folder, but root can override that. The scan below
  // therefore runs with the override given up, and the test is skipped where this is not possible.
  ASSERT_EQ(chmod((normal + "locked").toLocal8Bit().constData(), 0), 0);
  {
    vxtest::ScopedFileAccessOverrideOff asUser;
    if (!asUser.active()) GTEST_SKIP() << "cannot give up root's file access override";
    f.playlist.SetSourceRoot(tmp.path() + "/");
    ASSERT_TRUE(f.playlist.ShowCategory(RecordingCategory::kNormal));
  }
  chmod((normal + "locked").toLocal8Bit().constData(), 0755);
  EXPECT_EQ(Names(f.view.Rows()),
            (std::vector<QString>{"NORM140503_080000.mp4", "NORM140503_100000.mp4"}));
  // A missing category folder: an empty list, no failure.
  Fixture g;
  g.playlist.SetSourceRoot(tmp.path() + "/nothing-here/");
  // A folder that is named in the description but absent on disk still counts as shown, unlike a
  // category the description does not name, for which the call returns false.
  EXPECT_TRUE(g.playlist.ShowCategory(RecordingCategory::kNormal));
  EXPECT_EQ(g.playlist.RowCount(), 0);
}

// Following folder links could list files from outside the category or never come to an end.
TEST(Playlist, LinkedFoldersAreNotEntered) {
  vxtest::TempDir tmp;
  Fixture f;
  const QString normal = tmp.path() + "/NORMAL/";
  Touch(normal + "NORM140503_100000.mp4");
  Touch(tmp.path() + "/elsewhere/NORM140503_110000.mp4");
  // The target is relative to the link's own folder, so "loop" leads to the parent of NORMAL.
  // Entering it would meet NORMAL and the same link again.
  ASSERT_EQ(symlink("..", (normal + "loop").toLocal8Bit().constData()), 0);
  ASSERT_EQ(symlink((tmp.path() + "/elsewhere").toLocal8Bit().constData(),
                    (normal + "away").toLocal8Bit().constData()),
            0);
  // A linked file is listed like the file it names; a dangling link is not.
  ASSERT_EQ(symlink((tmp.path() + "/elsewhere/NORM140503_110000.mp4").toLocal8Bit().constData(),
                    (normal + "NORM140503_120000.mp4").toLocal8Bit().constData()),
            0);
  ASSERT_EQ(
      symlink("/nonexistent/x.mp4", (normal + "NORM140503_130000.mp4").toLocal8Bit().constData()),
      0);
  f.playlist.SetSourceRoot(tmp.path() + "/");
  ASSERT_TRUE(f.playlist.ShowCategory(RecordingCategory::kNormal));
  // The linked file appears under the link's name, 120000, not under the 110000 of its target.
  // That name would show up only if the "away" folder had been entered.
  EXPECT_EQ(Names(f.view.Rows()),
            (std::vector<QString>{"NORM140503_100000.mp4", "NORM140503_120000.mp4"}));
  EXPECT_EQ(f.playlist.CountCounter(), 2);
}

// Checks order and completeness at a size where an error in the counting or sorting would be hard
// to miss.
TEST(Playlist, TenThousandFilesInOneFolder) {
  vxtest::TempDir tmp;
  Fixture f;
  const QString normal = tmp.path() + "/NORMAL/";
  QDir().mkpath(normal);
  std::vector<int> seconds(10000);
  for (int i = 0; i < 10000; ++i) seconds[size_t(i)] = i;
  // Creates the files out of key order, so the rows cannot come out sorted by mere luck. The fixed
  // seed makes a run repeatable.
  std::shuffle(seconds.begin(), seconds.end(), std::mt19937(7));
  for (int s : seconds) {
    // Maps each number to its own name in rising key order, with the hour kept at 00 and each 3600
    // numbers moving to the next day. 9999 gives day 1 + 2 = 3 and rest 2799, so
    // NORM140503_004639.mp4.
    const int day = 1 + s / 3600, rest = s % 3600;
    Touch(normal + QString::asprintf("NORM1405%02d_00%02d%02d.mp4", day, rest / 60, rest % 60));
  }
  f.playlist.SetSourceRoot(tmp.path() + "/");
  ASSERT_TRUE(f.playlist.ShowCategory(RecordingCategory::kNormal));
  ASSERT_EQ(f.playlist.RowCount(), 10000);
  for (int i = 0; i < 10000; ++i) {
    const int day = 1 + i / 3600, rest = i % 3600;
    ASSERT_EQ(f.view.Rows()[size_t(i)].name,
              QString::asprintf("NORM1405%02d_00%02d%02d.mp4", day, rest / 60, rest % 60));
  }
}

// The expected date depends on the file system, so the test first asks RecordingTime which source
// it used and then checks the column against that.
TEST(Playlist, DateColumnComesFromTheBirthTimeWhereKept) {
  vxtest::TempDir tmp;
  Fixture f;
  const QString file = tmp.path() + "/NORMAL/NORM140503_100000.mp4";
  Touch(file);
  // Modification time 2014-05-03 12:00 UTC.
  const timespec times[2] = {{1399118400, 0}, {1399118400, 0}};
  // This sets the access and modification times only; a birth time, where kept, stays at the
  // moment of creation. That lets the two sources be told apart by their dates.
  ASSERT_EQ(utimensat(AT_FDCWD, file.toLocal8Bit().constData(), times, 0), 0);
  // Fixed to UTC before the rows are built, because the date column is local time: in a zone 13
  // hours ahead, noon on the 3rd would already be the 4th.
  ScopedTz tz("UTC0");
  recordings::DateSource source{};
  const auto t = recordings::RecordingTime(file, &source);
  ASSERT_TRUE(t.has_value());
  f.playlist.SetSourceRoot(tmp.path() + "/");
  ASSERT_TRUE(f.playlist.ShowCategory(RecordingCategory::kNormal));
  ASSERT_EQ(f.playlist.RowCount(), 1);
  if (source == recordings::DateSource::kBirthTime) {
    std::printf("[ note ] this file system keeps birth times: the date is the file's creation\n");
    // Created just now, not in 2014.
    EXPECT_EQ(f.view.Rows()[0].date, recordings::FormatRecordingDate(std::time(nullptr)));
    EXPECT_NE(f.view.Rows()[0].date, "2014/05/03");
  } else {
    std::printf("[ note ] no birth times here: the date is the modification time\n");
    EXPECT_EQ(f.view.Rows()[0].date, "2014/05/03");
  }
  // A file that cannot be found gives no value rather than a date of zero.
  EXPECT_FALSE(recordings::RecordingTime(tmp.path() + "/absent.mp4").has_value());
}

// One long sequence in which each step starts from the index the step before left behind, so steps
// cannot be moved or removed on their own. The log is cleared wherever the exact calls of a step
// are checked.
TEST(PlaylistSelection, IndexRulesOfThePlaybackCommands) {
  vxtest::TempDir tmp;
  Fixture f;
  for (int i = 0; i < 3; ++i)
    Touch(tmp.path() + QString::asprintf("/NORMAL/NORM14050%d_100000.mp4", i + 1));
  f.playlist.SetSourceRoot(tmp.path() + "/");
  // Play with an empty list does nothing.
  EXPECT_FALSE(f.playlist.Play().Opens());
  // The index stays at -1, its value for no current recording.
  EXPECT_EQ(f.playlist.CurrentIndex(), -1);
  f.playlist.ShowCategory(RecordingCategory::kNormal);
  const QString p0 = f.playlist.PathAt(0), p1 = f.playlist.PathAt(1), p2 = f.playlist.PathAt(2);

  // Play with no selection: row 0 made the mark, hot item and selection.
  f.view.log.clear();
  auto s = f.playlist.Play();
  EXPECT_EQ(s.row, 0);
  EXPECT_EQ(s.path, p0);
  EXPECT_EQ(f.view.log, (std::vector<std::string>{"mark 0", "hot 0", "select 0"}));
  // Play sets the current path as well as the index. Next, Previous and AdvanceAtEnd move the
  // index only, so the two can name different rows.
  EXPECT_EQ(f.playlist.CurrentPath(), p0);

  // Play with a selected row opens that row.
  f.view.selected = 2;
  // The row comes from the view's selection, not from the current index, which is still 0 here.
  s = f.playlist.Play();
  EXPECT_EQ(s.row, 2);
  EXPECT_EQ(f.playlist.CurrentIndex(), 2);

  // Next on the last row stops; the current path is kept.
  s = f.playlist.Next();
  // stop tells the caller to end playback, which sets this result apart from one that merely opens
  // nothing, as Previous gives on row 0.
  EXPECT_TRUE(s.stop);
  EXPECT_FALSE(s.Opens());
  EXPECT_EQ(f.playlist.CurrentIndex(), 2);

  // The end of the last recording wraps to row 0.
  f.view.log.clear();
  s = f.playlist.AdvanceAtEnd();
  EXPECT_EQ(s.row, 0);
  EXPECT_EQ(s.path, p0);
  EXPECT_EQ(f.view.log, (std::vector<std::string>{"select 0", "visible 0"}));
  EXPECT_EQ(f.playlist.CurrentPath(), p2);  // next/previous/advance leave it

  // Previous on row 0 does nothing.
  f.view.log.clear();
  s = f.playlist.Previous();
  EXPECT_FALSE(s.Opens());
  EXPECT_FALSE(s.stop);
  EXPECT_EQ(f.playlist.CurrentIndex(), 0);
  EXPECT_TRUE(f.view.log.empty());

  // Next selects, then scrolls into view; Previous comes back.
  s = f.playlist.Next();
  EXPECT_EQ(s.row, 1);
  EXPECT_EQ(s.path, p1);
  EXPECT_EQ(f.view.log, (std::vector<std::string>{"select 1", "visible 1"}));
  // Back from row 1 to row 0, the lowest row Previous can reach.
  s = f.playlist.Previous();
  EXPECT_EQ(s.row, 0);

  // Double-click: current path and index; hot item and selection after the open.
  f.view.log.clear();
  s = f.playlist.DoubleClick(2);
  EXPECT_EQ(s.path, p2);
  EXPECT_EQ(f.playlist.CurrentIndex(), 2);
  EXPECT_TRUE(f.view.log.empty());
  // Hot item and selection are applied only once the caller reports the open, so a double-click by
  // itself leaves the view untouched.
  f.playlist.Opened(2);
  EXPECT_EQ(f.view.log, (std::vector<std::string>{"hot 2", "select 2"}));
  // A double-click beside the rows opens nothing and keeps the index.
  s = f.playlist.DoubleClick(7);
  EXPECT_FALSE(s.Opens());
  EXPECT_EQ(f.playlist.CurrentIndex(), 2);

  // A rebuild keeps the current index; a stop sets it to -1.
  f.playlist.ForgetShownCategory();
  // The category was forgotten just before, because asking for the tab already shown returns false
  // without a rebuild.
  f.playlist.ShowCategory(RecordingCategory::kNormal);
  EXPECT_EQ(f.playlist.CurrentIndex(), 2);
  f.playlist.SetCurrentIndex(-1);
  // From -1 the next row is -1 + 1 = 0, so Next and AdvanceAtEnd both begin at the top after a
  // stop.
  s = f.playlist.Next();
  EXPECT_EQ(s.row, 0);
  f.playlist.SetCurrentIndex(-1);
  s = f.playlist.AdvanceAtEnd();
  EXPECT_EQ(s.row, 0);
}

// The demo card as make-demo-card writes it, read with the default skin's
// application description: the lists the player shows on it.
TEST(Playlist, DemoCardWithTheDefaultDescription) {
  vxtest::TempDir tmp;
  const QString card = tmp.file("card");
  // The quotes keep paths with spaces in one piece for the shell. The tool must end with status 0,
  // or the lists below would have nothing to be compared with.
  ASSERT_EQ(std::system(QString("'%1/make-demo-card' '%2' --jobs 4 --fps 5 >/dev/null 2>&1")
                            .arg(vxtest::BinDir(), card)
                            .toLocal8Bit()
                            .constData()),
            0);
  QFile xml(vxtest::SourceDir() + "/skin/default/Application_k7qx.xml");
  ASSERT_TRUE(xml.open(QIODevice::ReadOnly));
  const QByteArray text = xml.readAll();
  skin::ApplicationDescription app;
  ASSERT_TRUE(app.LoadText(text.constData(), nullptr, "/opt/bin"));
  // The view comes before the playlist, as in Fixture, so that it is still there while the
  // playlist is destroyed.
  RecordingView view;
  Playlist playlist(app, view);
  view.Attach(playlist.Model());
  // What the card holds, ordered by the names' dates and times (the demo
  // card's names all follow the camera's pattern).
  const auto expected = [&](const QStringList& folders) {
    std::vector<QString> names;
    for (const QString& f : folders)
      for (const QString& n : QDir(card + "/" + f).entryList({"*.mp4"}, QDir::Files))
        names.push_back(n);
    // Joins the six date digits at position 4 and the six time digits at position 11, skipping the
    // separator: NORM140503_083015 gives "140503083015". As the widths are fixed, comparing the
    // text is the same as comparing the numbers.
    std::stable_sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
      return a.mid(4, 6) + a.mid(11, 6) < b.mid(4, 6) + b.mid(11, 6);
    });
    return names;
  };
  ASSERT_TRUE(playlist.ShowCard(card + "/"));
  const auto normal = expected({"NORMAL"});
  // With fewer than two rows the comparison of order would prove nothing.
  ASSERT_GE(normal.size(), 2u);
  EXPECT_EQ(Names(view.Rows()), normal);
  for (const PlaylistRow& r : view.Rows()) {
    // Whole KB with the remainder dropped, the unit FormatRecordingSize takes.
    const qint64 kb = QFileInfo(r.path).size() / 1024;
    EXPECT_EQ(r.size, recordings::FormatRecordingSize(kb)) << r.name.toStdString();
    EXPECT_EQ(r.date, recordings::FormatRecordingDate(*recordings::RecordingTime(r.path)));
    EXPECT_EQ(r.path, card + "/NORMAL/" + r.name);
  }
  // The event folders are read one after the other by the helper and then sorted together, which
  // mirrors the merged tab.
  ASSERT_TRUE(playlist.ShowCategory(RecordingCategory::kEvent));
  const auto event = expected({"EVENT", "EVENT_N"});
  ASSERT_GE(event.size(), 2u);
  EXPECT_EQ(Names(view.Rows()), event);
}

// The name column is for display and may lose bytes; the path column must not, as files are opened
// by it.
TEST(Playlist, NamesOfAnyBytesAreShownWithReplacementsAndOpenByTheirBytes) {
  vxtest::TempDir tmp;
  Fixture f;
  const QByteArray normal = QFile::encodeName(tmp.path()) + "/NORMAL";
  // A folder and a file whose names are not UTF-8, and one that is.
  const QByteArray folder = normal + "/\xe9t\xe9";
  // Qt creates only NORMAL, the part before the last slash. The folder itself is made with mkdir
  // so that its raw bytes reach the file system unchanged.
  ASSERT_TRUE(QDir().mkpath(QString::fromUtf8(folder.left(folder.lastIndexOf('/')))));
  ASSERT_EQ(::mkdir(folder.constData(), 0755), 0);
  const QByteArray names[] = {folder + "/NORM140503_120000\xff\xfe.mp4",
                              normal + "/NORM140503_130000_caf\xc3\xa9.mp4"};
  for (const QByteArray& n : names) {
    FILE* file = std::fopen(n.constData(), "wb");
    ASSERT_NE(file, nullptr) << n.toHex().constData();
    // The file's content is its own path, so there is something to read back further down.
    std::fputs(n.constData(), file);
    std::fclose(file);
  }
  f.playlist.SetSourceRoot(tmp.path() + "/");
  ASSERT_TRUE(f.playlist.ShowCategory(RecordingCategory::kNormal));
  ASSERT_EQ(f.view.Rows().size(), 2u);
  // The bytes FF and FE never occur in valid UTF-8. Each is shown as one replacement character,
  // U+FFFD, which is EF BF BD in UTF-8. This row comes first because 12:00 sorts before 13:00,
  // though the file lies one folder deeper.
  EXPECT_EQ(f.view.Rows()[0].name,
            QString::fromUtf8("NORM140503_120000\xef\xbf\xbd\xef\xbf\xbd.mp4"));
  EXPECT_EQ(f.view.Rows()[1].name, QString::fromUtf8("NORM140503_130000_caf\xc3\xa9.mp4"));
  for (int row = 0; row < 2; ++row) {
    // The path gives back the name's own bytes: the file opens by it.
    const QByteArray bytes = platform::PathBytes(f.playlist.PathAt(row));
    // Holds for row 0 as well, whose folder and file name were both undecodable.
    EXPECT_EQ(bytes, names[row]);
    FILE* file = std::fopen(bytes.constData(), "rb");
    ASSERT_NE(file, nullptr);
    char head[8] = {};
    EXPECT_EQ(std::fread(head, 1, 4, file), 4u);
    std::fclose(file);
  }
  // The date column is read from the file by its bytes too.
  EXPECT_FALSE(f.view.Rows()[0].date.isEmpty());
  EXPECT_TRUE(recordings::RecordingTime(f.playlist.PathAt(0)).has_value());
}
