// skinview: a dialog skin of a pack, live.
//   skinview PACK SKIN [MODE] [--size WxH] [--screenshot FILE] [--list-modes]
// Every control the skin names is shown in the layout mode (default 0) with
// sample contents: captions the program would fill, playlist rows, a minute of
// G-sensor samples, sliders at 40 % and pictures in the video views. Layout
// modes other than 0 fill the screen (or --size), as the player's maximised
// layouts do. --screenshot FILE writes what the window shows as a PNG and
// exits; --list-modes prints the skin's layout modes.

#include <tinyxml2.h>

#include <QApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <cstring>
#include <set>

#include "player/controls/VxDialog.h"
#include "player/controls/VxGSensorGraph.h"
#include "player/controls/VxListCtrl.h"
#include "player/controls/VxSlider.h"
#include "player/controls/VxText.h"
#include "player/controls/VxVideoView.h"
#include "player/skin/ApplicationDescription.h"
#include "player/skin/ImageCache.h"
#include "player/skin/SkinPack.h"
#include "player/skin/SkinSamples.h"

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

// The layout modes a skin text uses (background layers and control geometries).
std::set<int> SkinModes(const char* text) {
  std::set<int> modes;
  tinyxml2::XMLDocument doc;
  doc.Parse(text, std::strlen(text));
  const tinyxml2::XMLElement* root = doc.FirstChildElement();
  if (!root) return modes;
  std::vector<const tinyxml2::XMLElement*> stack{root};
  while (!stack.empty()) {
    const tinyxml2::XMLElement* e = stack.back();
    stack.pop_back();
    if (std::strcmp(e->Name(), "bgimg") == 0 && e->Attribute("mode"))
      modes.insert(e->IntAttribute("mode"));
    if (std::strcmp(e->Name(), "mode") == 0)
      modes.insert(e->GetText() ? std::atoi(e->GetText()) : 0);
    for (const tinyxml2::XMLElement* c = e->FirstChildElement(); c; c = c->NextSiblingElement())
      stack.push_back(c);
  }
  std::erase_if(modes, [](int m) { return m < 0; });
  if (modes.empty()) modes.insert(0);
  return modes;
}

// A dialog that registers every control its skin names, with the kind of its
// type and a number of its own, as a real dialog registers its keys.
class SkinViewDialog : public controls::VxDialog {
 public:
  SkinViewDialog(const char* text) : VxDialog(0), text_(text) {}

 protected:
  void RegisterSkinControls() override {
    tinyxml2::XMLDocument doc;
    doc.Parse(text_, std::strlen(text_));
    const tinyxml2::XMLElement* root = doc.FirstChildElement();
    const tinyxml2::XMLElement* list = root ? root->FirstChildElement("controls") : nullptr;
    int number = 2000;
    for (const tinyxml2::XMLElement* c = list ? list->FirstChildElement() : nullptr; c;
         c = c->NextSiblingElement()) {
      const char* id = c->Attribute("id");
      const int type = skin::SkinControlTypeFromName(c->Attribute("type"));
      if (id && type >= 0) Skin()->RegisterControl(skin::SkinKey(id), type, number++);
    }
  }

 private:
  const char* text_;
};

QImage SamplePicture(const QString& label, QSize size) {
  QImage img(size, QImage::Format_RGB32);
  QPainter p(&img);
  QLinearGradient g(0, 0, 0, size.height());
  g.setColorAt(0, QColor(92, 128, 170));
  g.setColorAt(0.55, QColor(176, 196, 214));
  g.setColorAt(0.56, QColor(70, 74, 78));
  g.setColorAt(1, QColor(40, 42, 46));
  p.fillRect(img.rect(), g);
  p.setPen(QPen(QColor(230, 230, 210), 3));
  const int w = size.width(), h = size.height();
  p.drawLine(w / 2, int(h * 0.56), w / 2 - w / 8, h);
  p.drawLine(w / 2, int(h * 0.56), w / 2 + w / 8, h);
  p.setPen(Qt::white);
  QFont f(QStringLiteral("Liberation Sans"));
  f.setPixelSize(std::max(10, h / 10));
  p.setFont(f);
  p.drawText(img.rect().adjusted(8, 6, -8, -6), Qt::AlignLeft | Qt::AlignTop, label);
  return img;
}

void FillSamples(SkinViewDialog& dlg, const skin::GSensorSamples& samples) {
  skin::SkinDescription* s = dlg.Skin();
  for (int i = 0; i < s->ControlCount(); ++i) {
    const skin::SkinControlEntry* e = s->ControlAt(i);
    controls::VxControl* c = dlg.SkinControl(e->key);
    if (!c) continue;
    const QString key = e->key.Text();
    if (auto* t = qobject_cast<controls::VxText*>(c)) {
      if (t->WindowText().isEmpty()) t->SetText(skin::SampleCaptionFor(key));
    } else if (auto* l = qobject_cast<controls::VxListCtrl*>(c)) {
      const auto& rows = skin::SampleListRows();
      for (size_t r = 0; r < rows.size(); ++r) {
        const int row = l->InsertItem(int(r), rows[r].value(0));
        for (int col = 1; col < rows[r].size(); ++col) l->SetItemText(row, col, rows[r][col]);
      }
      l->SetSelectedItem(skin::kSampleSelectedRow);
    } else if (auto* sl = qobject_cast<controls::VxSlider*>(c)) {
      sl->SetPos(skin::SampleSliderPosition(sl->Min(), sl->Max()));
    } else if (auto* g = qobject_cast<controls::VxGSensorGraph*>(c)) {
      g->SetSamples(&samples);
      g->SetTime(skin::kSampleGraphTime);
    } else if (auto* v = qobject_cast<controls::VxVideoView*>(c)) {
      v->PresentPicture(SamplePicture(key.section(u'.', -1).toUpper(), QSize(640, 360)));
    }
  }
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
  const std::set<int> modes = SkinModes(text);
  if (listModes) {
    for (int m : modes) std::printf("%d\n", m);
    return 0;
  }

  SkinViewDialog dlg(text);
  dlg.LoadSkin(text, skin::SkinFontDefaults{appDesc.DefaultFontFace(), appDesc.DefaultFontSize()});
  dlg.Create();
  if (mode != 0) {
    // The maximised layouts fill the screen.
    QSize full = size;
    if (full.isEmpty() && QGuiApplication::primaryScreen())
      full = QGuiApplication::primaryScreen()->size();
    dlg.setGeometry(QRect(QPoint(0, 0), full));
  } else if (!size.isEmpty()) {
    dlg.resize(size);
  }
  dlg.SetLayoutMode(mode);
  skin::SkinDescription* s = dlg.Skin();
  for (int i = 0; i < s->ControlCount(); ++i)
    s->SetModeState(s->ControlAt(i)->key, mode, true, true);
  s->ApplyMode(mode);
  const skin::SampleGSensorSamples samples;
  FillSamples(dlg, samples);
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
