// The player's list of a card, timed in the main window itself (offscreen,
// the shipped skin): from asking for the card's listing to the list drawn
// with its rows, then (with thumbnails) until every row holds its picture.
//
//   bench_listing CARD CACHE on|off
//
// `on` lists with the rows' thumbnails, made into (or read back from) the
// thumbnail cache below CACHE (XDG_CACHE_HOME); `off` with the player's
// setting ListThumbnails=0. Prints one line:
//   "list MS cpu MS rows N filled MS held H decodes D"
// (filled, held and decodes 0 for `off`): the listing's time, the user-
// interface thread's own processor time in it (what other work on a shared
// machine does not inflate), the rows, the
// time until every row held its picture (from the same start), how many
// rows hold one and how many pictures had to be decoded rather than read
// from the cache.
#include <time.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/ProgramFolder.h"
#include "platform/SettingsStore.h"
#include "player/app/PlayerStartup.h"
#include "player/controls/VxListCtrl.h"
#include "player/mainwnd/TorvaneDlg.h"
#include "player/skin/ApplicationDescription.h"

namespace {

double ThreadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 || (std::strcmp(argv[3], "on") != 0 && std::strcmp(argv[3], "off") != 0)) {
    std::fprintf(stderr, "usage: bench_listing CARD CACHE on|off\n");
    return 2;
  }
  const bool thumbnails = std::strcmp(argv[3], "on") == 0;
  qputenv("XDG_CACHE_HOME", argv[2]);
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QString card = QString::fromLocal8Bit(argv[1]);
  QDir().mkpath(QString::fromLocal8Bit(argv[2]));
  platform::SettingsStore settings(QString::fromLocal8Bit(argv[2]) + QStringLiteral("/bench.ini"));
  settings.WriteString(QStringLiteral("K7_QX_DATA"), QStringLiteral("ListThumbnails"),
                       thumbnails ? QStringLiteral("1") : QStringLiteral("0"));
  skin::ApplicationDescription description;
  const char* main = nullptr;
  if (app::LoadPlayerResources(platform::ProgramFolder(), &description, &main) !=
      app::ResourceResult::kOk) {
    std::fprintf(stderr, "the player's resources do not load\n");
    return 1;
  }
  mainwnd::CTorvaneDlg dlg(description, &settings, nullptr);
  if (!dlg.LoadSkin(main, {description.DefaultFontFace(), description.DefaultFontSize()})) return 1;
  dlg.show();
  QApplication::processEvents();
  auto* list = dlg.SkinControlAs<controls::VxListCtrl>(skin::SkinKey("main.listbox.filelist"));
  if (!list) return 1;

  QElapsedTimer t;
  const double cpu0 = ThreadCpuMs();
  t.start();
  // A card's root is named with its separator, as the drive list gives it.
  if (!dlg.ShowCard(card.endsWith(u'/') ? card : card + u'/')) {
    std::fprintf(stderr, "%s is no card\n", argv[1]);
    return 1;
  }
  list->repaint();
  const double listed = double(t.nsecsElapsed()) / 1e6;
  const double cpu = ThreadCpuMs() - cpu0;
  const int rows = dlg.Playlist().RowCount();
  double filled = 0;
  if (thumbnails) {
    while (dlg.ThumbnailsHeld() < rows || !dlg.ThumbnailsIdle()) {
      if (t.elapsed() > 600000) {
        std::fprintf(stderr, "the thumbnails did not come within 10 minutes\n");
        return 1;
      }
      QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    filled = double(t.nsecsElapsed()) / 1e6;
  }
  std::printf("list %.3f cpu %.3f rows %d filled %.1f held %d decodes %d\n", listed, cpu, rows,
              filled, dlg.ThumbnailsHeld(), dlg.ThumbnailDecodes());
  return 0;
}
