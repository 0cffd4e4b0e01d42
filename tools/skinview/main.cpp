// skinview: a dialog skin of a pack, live.
//   skinview PACK SKIN [MODE] [--size WxH] [--screenshot FILE] [--list-modes]
// Every control the skin names is shown in the layout mode (default 0) with
// sample contents: captions the program would fill, playlist rows, a minute of
// G-sensor samples, sliders at 40 % and pictures in the video views. Layout
// modes other than 0 fill the screen (or --size), as the player's maximised
// layouts do. --screenshot FILE writes what the window shows as a PNG and
// exits; --list-modes prints the skin's layout modes.

#include <QApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <cstdio>

#include "player/controls/SkinPreviewDialog.h"
#include "player/controls/VxControl.h"
#include "player/skin/ApplicationDescription.h"
#include "player/skin/ImageCache.h"
#include "player/skin/SkinPack.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: skinview PACK SKIN [MODE] [--size WxH] [--screenshot FILE] "
               "[--list-modes]\n");
  return 2;
}

int Fail(const QString& message) {
  std::fprintf(stderr, "skinview: %s\n", qPrintable(message));
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QStringList args = app.arguments().mid(1);
  QString screenshot;
  QSize size;
  bool listModes = false;
  QStringList positional;
  for (int i = 0; i < args.size(); ++i) {
    const QString& a = args[i];
    if (a == u"--screenshot" && i + 1 < args.size()) {
      screenshot = args[++i];
    } else if (a == u"--size" && i + 1 < args.size()) {
      const QStringList wh = args[++i].split(u'x');
      if (wh.size() != 2) return Usage();
      size = QSize(wh[0].toInt(), wh[1].toInt());
      if (size.isEmpty()) return Usage();
    } else if (a == u"--list-modes") {
      listModes = true;
    } else if (a.startsWith(u"--")) {
      return Usage();
    } else {
      positional << a;
    }
  }
  if (positional.size() < 2 || positional.size() > 3) return Usage();
  int mode = 0;
  if (positional.size() == 3) {
    bool ok = false;
    mode = positional[2].toInt(&ok);
    if (!ok || mode < 0) return Usage();
  }

  skin::SkinPack pack;
  if (!pack.LoadFile(positional[0]))
    return Fail(QStringLiteral("cannot read the pack %1").arg(positional[0]));
  skin::ApplicationDescription appDesc;
  if (!appDesc.Load(&pack, QFileInfo(positional[0]).absolutePath()))
    return Fail(QStringLiteral("the pack's application description does not load"));
  skin::ImageCache::Instance().AddPackImages(&pack);
  const char* text = appDesc.FindSkinText(skin::SkinKey(positional[1]));
  if (!text || !*text) return Fail(QStringLiteral("the pack has no skin %1").arg(positional[1]));
  const std::set<int> modes = controls::SkinTextModes(text);
  if (listModes) {
    for (int m : modes) std::printf("%d\n", m);
    return 0;
  }

  controls::SkinPreviewDialog dlg(text);
  QSize full = size;
  if (mode != 0 && full.isEmpty() && QGuiApplication::primaryScreen())
    full = QGuiApplication::primaryScreen()->size();  // the maximised layouts fill the screen
  if (!dlg.Realise(skin::SkinFontDefaults{appDesc.DefaultFontFace(), appDesc.DefaultFontSize()},
                   mode, full))
    return Fail(QStringLiteral("the skin cannot be shown"));
  if (mode != 0) dlg.move(0, 0);
  dlg.setAttribute(Qt::WA_DontShowOnScreen, false);
  dlg.show();

  if (screenshot.isEmpty()) return app.exec();

  // Let the window appear, take its first paints (the graph draws its page on
  // the first and its cursor on the second), then take the picture.
  int result = 1;
  QTimer::singleShot(400, &dlg, [&] {
    for (controls::VxControl* c : dlg.SkinControls()) c->repaint();
    QImage shot;
    QScreen* screen = dlg.windowHandle() ? dlg.windowHandle()->screen() : nullptr;
    if (QGuiApplication::platformName() == u"xcb" && screen)
      shot = screen->grabWindow(dlg.winId()).toImage();
    if (shot.isNull()) shot = dlg.grab().toImage();
    if (!shot.isNull() && shot.save(screenshot, "PNG")) {
      std::printf("%s: %dx%d\n", qPrintable(screenshot), shot.width(), shot.height());
      result = 0;
    } else {
      std::fprintf(stderr, "skinview: cannot write %s\n", qPrintable(screenshot));
    }
    app.quit();
  });
  app.exec();
  return result;
}
