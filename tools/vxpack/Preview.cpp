#include "tools/vxpack/Preview.h"

#include <tinyxml2.h>

#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <cstring>

#include "player/skin/ApplicationDescription.h"
#include "player/skin/ImageCache.h"
#include "player/skin/SkinDescription.h"
#include "player/skin/SkinPack.h"

using skin::ApplicationDescription;
using skin::CreateSkinFont;
using skin::ImageCache;
using skin::ImageLayer;
using skin::kKindMap;
using skin::kKindVideo;
using skin::ModeGeometry;
using skin::SkinButtonProps;
using skin::SkinControlEntry;
using skin::SkinControlTypeFromName;
using skin::SkinDescription;
using skin::SkinFontDefaults;
using skin::SkinGSensorProps;
using skin::SkinImageProps;
using skin::SkinKey;
using skin::SkinListProps;
using skin::SkinMapProps;
using skin::SkinPack;
using skin::SkinSliderProps;
using skin::SkinTextProps;
using skin::SkinVideoProps;
using skin::VxContainer;

namespace {

// The preview registers every control the skin names, with the kind that
// matches its type, as the dialog would.
void RegisterAll(const char* text, SkinDescription* skin) {
  tinyxml2::XMLDocument doc;
  doc.Parse(text, std::strlen(text));
  const tinyxml2::XMLElement* root = doc.FirstChildElement();
  const tinyxml2::XMLElement* controls = root ? root->FirstChildElement("controls") : nullptr;
  if (!controls) return;
  for (const tinyxml2::XMLElement* c = controls->FirstChildElement(); c;
       c = c->NextSiblingElement()) {
    const char* id = c->Attribute("id");
    const int type = SkinControlTypeFromName(c->Attribute("type"));
    if (id && type >= 0) skin->RegisterControl(SkinKey(id), type, 0);
  }
}

QColor Rgb(uint32_t c) {
  return QColor(int((c >> 16) & 0xFF), int((c >> 8) & 0xFF), int(c & 0xFF));
}

// The texts the program puts into its empty captions, so the look can be judged.
QString SampleFor(const QString& key) {
  if (key.endsWith(u".curtime")) return QStringLiteral("00:01:23/");
  if (key.endsWith(u".duration")) return QStringLiteral("00:03:00");
  if (key.endsWith(u".file")) return QStringLiteral("20240512_083015_E.mp4");
  if (key.endsWith(u".viewerver"))
    return QStringLiteral("日付 : 2014年 09月 01日\\nバージョン : v4.5.0");
  if (key.endsWith(u".comment"))
    return QStringLiteral(
        "録画ファイルを開けませんでした。\\nファイルが壊れていないかご確認ください。");
  if (key.endsWith(u".cencomment")) return QStringLiteral("分析プログラムを起動しますか？");
  if (key.endsWith(u".title")) return QStringLiteral("お知らせ");
  return QString();
}

void DrawSlider(SkinSliderProps& s, QPainter& p, const QSize& size) {
  for (auto& bg : s.backgrounds) {
    bg->Prepare(&p, size);
    bg->Draw(size, &p);
  }
  if (auto& tics = s.parts[skin::kPartTics]) {
    tics->Prepare(&p, size, nullptr, true);
    tics->Draw(size, &p);
  }
  const QRect track(s.marginLeft, s.marginTop, size.width() - s.marginLeft - s.marginRight,
                    size.height() - s.marginTop - s.marginBottom);
  const skin::PixelRect t{track.x(), track.y(), track.width(), track.height()};
  if (auto& b = s.parts[skin::kPartBTrack]) {
    b->SetDestination(t, 0x11);
    b->Prepare(&p, size, nullptr, true);
    b->Draw(size, &p, &track);
  }
  const int range = s.max - s.min;
  // The preview shows sliders at 40 % of their range.
  const int pos = s.min + range * 2 / 5;
  int u = 0, v = 0;
  if (range > 0) {
    u = int(int64_t(pos - s.min) * track.width() / range);
    v = int(int64_t(pos - s.min) * track.height() / range);
  }
  if (auto& tr = s.parts[skin::kPartTrack]) {
    tr->SetDestination(t, 0x11);
    tr->Prepare(&p, size, nullptr, true);
    if (s.vertical) {
      const QRect part(0, 0, track.width(), v), dst(track.x(), track.y(), track.width(), v);
      tr->Draw(size, &p, &dst, &part);
    } else {
      const QRect part(0, 0, u, track.height()), dst(track.x(), track.y(), u, track.height());
      tr->Draw(size, &p, &dst, &part);
    }
  }
  if (auto& th = s.parts[skin::kPartThumb]) {
    const skin::PixelRect d = th->Destination();
    QRect thumb(d.x, d.y, d.w, d.h);
    thumb.translate(s.vertical ? 0 : u, s.vertical ? v : 0);
    th->Prepare(&p, size, nullptr, true);
    th->Draw(size, &p, &thumb);
  }
}

void DrawList(const SkinListProps& l, QPainter& p, const QSize& size) {
  const char* const rows[][3] = {{"20240512_083015_N.mp4", "08:30", "1:00"},
                                 {"20240512_083115_N.mp4", "08:31", "1:00"},
                                 {"20240512_083215_E.mp4", "08:32", "0:20"},
                                 {"20240512_091002_N.mp4", "09:10", "1:00"},
                                 {"20240512_091102_N.mp4", "09:11", "0:45"}};
  const bool b = l.format & skin::kFmtBold;
  p.setFont(
      CreateSkinFont(l.face, l.size, b, l.format & skin::kFmtItalic, false, false, p.device()));
  int flags = Qt::TextSingleLine | Qt::AlignVCenter;
  if (l.format & skin::kFmtCenter)
    flags |= Qt::AlignHCenter;
  else if (l.format & skin::kFmtRight)
    flags |= Qt::AlignRight;
  const int h = std::max(1, l.rowHeight);
  for (int r = 0; r * h < size.height() && r < 5; ++r) {
    p.setPen(Rgb(r == 1 ? l.selectionColor : l.color));
    int start = 2;
    for (size_t c = 0; c < l.columns.size() && c < 3; ++c) {
      const int w = l.ColumnWidth(int(c));
      p.drawText(QRect(start, r * h, std::max(0, w - 2), h), flags, QString::fromUtf8(rows[r][c]));
      start += w + 2;
    }
  }
}

void DrawGraph(SkinGSensorProps& g, QPainter& p, const QSize& size, const QImage& backdrop) {
  if (g.background) {
    g.background->Prepare(&p, size, &backdrop);
    g.background->Draw(size, &p);
  }
  const int x0 = g.startpos, x1 = g.endpos, top = g.top, heigh = g.heigh;
  const int y0 = top + heigh / 2;
  p.setRenderHint(QPainter::Antialiasing);
  for (int axis = 0; axis < 3; ++axis) {
    const auto& line = g.lines[size_t(axis)];
    p.setPen(QPen(Rgb(line.color), line.thick));
    QPainterPath path;
    for (int s = 0; s <= 600; ++s) {
      const double t = s * 100.0;
      const double v = axis == 2 ? 64 + 10 * std::sin(t / 4000.0)
                                 : 40 * std::sin(t / (3000.0 + axis * 1700)) * (axis ? 0.6 : 1);
      const QPointF pt(x0 + t * (x1 - x0) / 60000.0, y0 - v * heigh / 256.0);
      if (s == 0)
        path.moveTo(pt);
      else
        path.lineTo(pt);
    }
    p.drawPath(path);
  }
  const auto& cursor = g.lines[SkinGSensorProps::kTime];
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setPen(QPen(Rgb(cursor.color), cursor.thick));
  const int x = x0 + 22000 * (x1 - x0) / 60000;
  p.drawLine(x, top, x, top + heigh);
}

}  // namespace

QImage RenderPreview(const SkinPack& pack, const QString& packFolder, const PreviewOptions& o,
                     QString* error) {
  ApplicationDescription app;
  if (!app.Load(&pack, packFolder)) {
    *error = QStringLiteral("the pack's application description does not load");
    return QImage();
  }
  ImageCache::Instance().AddPackImages(&pack);
  const char* text = app.FindSkinText(SkinKey(o.skinName));
  if (!text) {
    *error = QStringLiteral("the application description names no skin %1").arg(o.skinName);
    return QImage();
  }
  SkinDescription skin(SkinFontDefaults{app.DefaultFontFace(), app.DefaultFontSize()});
  RegisterAll(text, &skin);
  if (!skin.Load(text)) {
    *error = QStringLiteral("skin %1 lacks its property or controls element").arg(o.skinName);
    return QImage();
  }
  QSize size(skin.Geometry().w, skin.Geometry().h);
  if (o.mode != 0 || size.isEmpty()) size = o.screen;

  QImage canvas(size, QImage::Format_ARGB32_Premultiplied);
  canvas.fill(Qt::black);  // a mode without background layers is black
  {
    QPainter p(&canvas);
    const auto layers = skin.BackgroundLayers(o.mode);
    for (ImageLayer* layer : layers) {
      if (layers.size() > 1) layer->Reset();
      layer->Prepare(&p, size);
      layer->Draw(size, &p);
    }
  }
  const QImage background = canvas.copy();

  // Pictures first (the map page, then the video surfaces), then the controls
  // in key order, as the windows stack them.
  std::vector<SkinControlEntry*> order;
  for (int pass = 0; pass < 3; ++pass)
    for (int i = 0; i < skin.ControlCount(); ++i) {
      SkinControlEntry* e = skin.ControlAt(i);
      const int type = e->record ? e->record->Type() : -1;
      const int wanted = type == kKindMap ? 0 : type == kKindVideo ? 1 : 2;
      if (wanted == pass) order.push_back(e);
    }
  QPainter out(&canvas);
  for (SkinControlEntry* e : order) {
    VxContainer* rec = e->record.get();
    const ModeGeometry* g = rec ? rec->Mode(o.mode) : nullptr;
    if (!g) continue;
    skin::PixelRect r =
        skin::ResolveGeometry(g->x, g->y, g->w, g->h, size.width(), size.height(), g->flags);
    if (o.mode == 1 && rec->Type() == kKindVideo) {
      // The main window computes its surfaces' maximised places: a 16:9 box
      // centred above the 144 pixels kept for the bars; one picture at a time.
      if (e->key.Text() != u"main.video.front") continue;
      const int W = size.width(), H = size.height();
      int w = W, h = w * 9 / 16;
      if (h + 144 > H) {
        h = H - 144;
        w = h * 16 / 9;
      }
      r = {W >= w ? (W - w) / 2 : 0, H >= h ? (H - h - 144) / 2 + 49 : 0, std::min(w, W),
           std::min(h, H)};
    }
    if (r.w <= 0 || r.h <= 0 || r.w > 16384 || r.h > 16384) continue;
    const QRect place(r.x, r.y, r.w, r.h);
    const QSize csize(r.w, r.h);
    // Each control draws over a copy of exactly the background beneath it.
    const QImage backdrop = background.copy(place);
    QImage surface = backdrop;
    QPainter p(&surface);
    const QRect client(QPoint(0, 0), csize);
    const QString key = e->key.Text();
    if (auto* img = rec->PropsAs<SkinImageProps>()) {
      if (img->picture) {
        img->picture->Prepare(&p, csize, &backdrop);
        img->picture->Draw(csize, &p);
      }
    } else if (auto* t = rec->PropsAs<SkinTextProps>()) {
      if (t->caption) {
        if (o.sampleTexts && t->caption->Caption().isEmpty())
          t->caption->SetCaption(SampleFor(key));
        t->caption->Draw(client, &p);
      }
    } else if (auto* b = rec->PropsAs<SkinButtonProps>()) {
      auto& pic = b->states[size_t(o.buttonState)] ? b->states[size_t(o.buttonState)]
                                                   : b->states[skin::kStateNormal];
      if (pic) {
        pic->Prepare(&p, csize, &backdrop);
        pic->Draw(csize, &p);
      }
      if (b->caption) b->caption->Draw(client, &p);
    } else if (auto* s = rec->PropsAs<SkinSliderProps>()) {
      DrawSlider(*s, p, csize);
    } else if (auto* l = rec->PropsAs<SkinListProps>()) {
      DrawList(*l, p, csize);
    } else if (rec->PropsAs<SkinVideoProps>()) {
      p.fillRect(client, QColor(4, 6, 8));
      p.setPen(QColor(70, 80, 92));
      p.setFont(CreateSkinFont(QStringLiteral("Noto Sans CJK JP"), 9, false, false, false, false,
                               &surface));
      p.drawText(client, Qt::AlignCenter, key.section(u'.', -1).toUpper());
    } else if (rec->PropsAs<SkinMapProps>()) {
      p.fillRect(client, QColor(200, 205, 198));
      p.setPen(QColor(120, 125, 118));
      p.drawText(client, Qt::AlignCenter, QStringLiteral("MAP"));
    } else if (auto* gs = rec->PropsAs<SkinGSensorProps>()) {
      DrawGraph(*gs, p, csize, backdrop);
    }
    p.end();
    out.setCompositionMode(QPainter::CompositionMode_Source);
    out.drawImage(place.topLeft(), surface);
  }
  out.end();
  return canvas.convertToFormat(QImage::Format_RGB32);
}
