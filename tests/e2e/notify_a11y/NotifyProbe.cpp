// Shows one catalogue message through the notice dialog of the default pack,
// as the player does, and reports the dialog's result as its exit code and
// on standard output. For end-to-end tests that answer the dialog the way a
// user (or a screen reader) would.
//   notify-probe PACK KEY FORM
#include <QApplication>
#include <QFileInfo>
#include <cstdio>

#include "player/device/ShowMessage.h"
#include "player/skin/ApplicationDescription.h"
#include "player/skin/ImageCache.h"
#include "player/skin/SkinPack.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  app.setApplicationName(QStringLiteral("notify-probe"));
  if (argc != 4) return 100;
  skin::SkinPack pack;
  if (!pack.LoadFile(QString::fromLocal8Bit(argv[1]))) return 101;
  skin::ApplicationDescription desc;
  if (!desc.Load(&pack, QFileInfo(QString::fromLocal8Bit(argv[1])).absolutePath())) return 102;
  skin::ImageCache::Instance().AddPackImages(&pack);
  const int result =
      device::ShowMessageByKey(desc, skin::SkinKey(argv[2]), std::atoi(argv[3]), nullptr, -1);
  std::printf("result %d\n", result);
  std::fflush(stdout);
  return result < 0 ? 103 : result;
}
