/*
 * Draws one skin of a pack into an image in memory, without creating its windows. RenderPreview
 * finds the skin's text, has RegisterAll enter the controls into the description, and only then
 * loads that text into it. It paints the background layers, keeps a copy of the result, and then
 * paints each control on a small picture of its own that starts from that copy and is placed on
 * the canvas. When the skin cannot be found or loaded, it returns a null image and sets the error
 * text.
 */
#include "tools/vxpack/Preview.h"

#include <tinyxml2.h>

#include <QPainter>
#include <cstring>

#include "player/skin/ApplicationDescription.h"
#include "player/skin/ImageCache.h"
#include "player/skin/SkinDescription.h"
#include "player/skin/SkinPack.h"
#include "player/skin/SkinPainting.h"
#include "player/skin/SkinSamples.h"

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
  // Text without a root or controls element registers nothing; the Load call that follows in
  // RenderPreview reports the failure.
  if (!controls) return;
  for (const tinyxml2::XMLElement* c = controls->FirstChildElement(); c;
       c = c->NextSiblingElement()) {
    const char* id = c->Attribute("id");
    const int type = SkinControlTypeFromName(c->Attribute("type"));
    // Entries without an id or with an unknown type, which comes back negative, are passed over.
    if (id && type >= 0) skin->RegisterControl(SkinKey(id), type, 0);
  }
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
  // Mode 0 uses the skin's own size, and the screen size only if that is empty. The other modes
  // always fill the screen size.
  if (o.mode != 0 || size.isEmpty()) size = o.screen;

  QImage canvas(size, QImage::Format_ARGB32_Premultiplied);
  canvas.fill(Qt::black);  // a mode without background layers is black
  {
    // The inner block ends this painter before the canvas is copied and the second painter opened;
    // an image can have only one active painter.
    QPainter p(&canvas);
    const auto layers = skin.BackgroundLayers(o.mode);
    // Layers are painted in list order, so later ones cover earlier ones.
    for (ImageLayer* layer : layers) {
      if (layers.size() > 1) layer->Reset();
      layer->Prepare(&p, size);
      layer->Draw(size, &p);
    }
  }
  // Taken before any control is drawn, so no control's backdrop contains another control.
  const QImage background = canvas.copy();

  // Pictures first (the map page, then the video surfaces), then the controls
  // in key order, as the windows stack them.
  std::vector<SkinControlEntry*> order;
  // Each pass picks one group and keeps the order within it: text, video, map, button becomes map,
  // video, text, button. Entries without a record count as type -1, land in the last pass and are
  // skipped below.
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
    // A control without geometry for this mode is not part of that layout.
    if (!g) continue;
    skin::PixelRect r =
        skin::ResolveGeometry(g->x, g->y, g->w, g->h, size.width(), size.height(), g->flags);
    if (o.mode == 1 && rec->Type() == kKindVideo) {
      // The main window computes its surfaces' maximised places: a 16:9 box
      // centred above the 144 pixels kept for the bars; one picture at a time.
      if (e->key.Text() != u"main.video.front") continue;
      // On 1920x1080 the full width gives h = 1080, and 1080 + 144 is too tall, so h = 936 and w =
      // 1664. The place is then x = 128 and y = 0 / 2 + 49 = 49. On 1080x1920 the width decides: h
      // = 607, x = 0, y = 1169 / 2 + 49 = 633.
      const int W = size.width(), H = size.height();
      int w = W, h = w * 9 / 16;
      if (h + 144 > H) {
        h = H - 144;
        w = h * 16 / 9;
      }
      r = {W >= w ? (W - w) / 2 : 0, H >= h ? (H - h - 144) / 2 + 49 : 0, std::min(w, W),
           std::min(h, H)};
    }
    // An empty place would give an image that cannot be painted on, and the upper limit keeps a
    // wild geometry from allocating a huge one.
    if (r.w <= 0 || r.h <= 0 || r.w > 16384 || r.h > 16384) continue;
    const QRect place(r.x, r.y, r.w, r.h);
    const QSize csize(r.w, r.h);
    // Each control draws over a copy of exactly the background beneath it.
    const QImage backdrop = background.copy(place);
    // Shares its pixels with the backdrop until the painter first writes; then it gets its own
    // copy, and the backdrop stays clean for the paint calls that need it.
    QImage surface = backdrop;
    QPainter p(&surface);
    const QRect client(QPoint(0, 0), csize);
    const QString key = e->key.Text();
    // The same painting the live controls do, with the samples they show in
    // the skin viewer.
    if (auto* img = rec->PropsAs<SkinImageProps>()) {
      skin::PaintImageLayer(img->picture.get(), p, csize, &backdrop);
    } else if (auto* t = rec->PropsAs<SkinTextProps>()) {
      if (t->caption) {
        QString caption = t->caption->Caption();
        // A caption from the skin itself always wins; the sample only fills an empty one.
        if (o.sampleTexts && caption.isEmpty()) caption = skin::SampleCaptionFor(key);
        skin::PaintTextItem(t->caption.get(), caption, p, csize);
      }
    } else if (auto* b = rec->PropsAs<SkinButtonProps>()) {
      // A button without a picture for the requested state shows its normal state. The state is
      // used as an index, so callers must pass a valid one.
      const int state = b->states[size_t(o.buttonState)] ? o.buttonState : skin::kStateNormal;
      skin::PaintButtonState(*b, state, p, csize, &backdrop);
    } else if (auto* s = rec->PropsAs<SkinSliderProps>()) {
      skin::SliderGeometry g = skin::SliderGeometryFromSkin(*s);
      g.position = skin::SampleSliderPosition(g.min, g.max);
      QSize last;
      skin::PaintSlider(*s, g, p, csize, &last);
    } else if (auto* l = rec->PropsAs<SkinListProps>()) {
      const QFont font = skin::ListRowFont(*l, p.device());
      const std::vector<int32_t> widths = skin::ListColumnWidths(*l);
      // At least 1, so that rows always move down.
      const int h = std::max(1, l->rowHeight);
      const auto& rows = skin::SampleListRows();
      // Stops at the first row that would start below the control. With a height of 50 and rows of
      // 20, rows start at 0, 20 and 40, and the last is cut off.
      for (int r = 0; r * h < csize.height() && r < int(rows.size()); ++r) {
        const QStringList& row = rows[size_t(r)];
        skin::PaintListRow(*l, p, font, QRect(0, r * h, csize.width(), h), widths, row.constData(),
                           int(row.size()), r == skin::kSampleSelectedRow);
      }
    } else if (rec->PropsAs<SkinVideoProps>()) {
      p.fillRect(client, QColor(4, 6, 8));
      p.setPen(QColor(70, 80, 92));
      p.setFont(CreateSkinFont(QStringLiteral("Noto Sans CJK JP"), 9, false, false, false, false,
                               &surface));
      // The label is the last part of the key: main.video.front shows FRONT.
      p.drawText(client, Qt::AlignCenter, key.section(u'.', -1).toUpper());
    } else if (rec->PropsAs<SkinMapProps>()) {
      p.fillRect(client, QColor(200, 205, 198));
      p.setPen(QColor(120, 125, 118));
      p.drawText(client, Qt::AlignCenter, QStringLiteral("MAP"));
    } else if (auto* gs = rec->PropsAs<SkinGSensorProps>()) {
      const skin::SampleGSensorSamples samples;
      skin::GSensorPager pager;
      // The page goes first, as the cursor is drawn on top of it.
      skin::DrawGSensorPage(*gs, p, csize, &backdrop, samples, pager, 0);
      skin::DrawGSensorCursor(*gs, p, skin::kSampleGraphTime);
    }
    p.end();
    // The surface already holds the background, so its pixels replace the canvas and are not
    // blended a second time. Where two controls overlap, the later one therefore covers the
    // earlier one completely, even in its transparent parts.
    out.setCompositionMode(QPainter::CompositionMode_Source);
    out.drawImage(place.topLeft(), surface);
  }
  out.end();
  // Drops the alpha channel, so the result is opaque.
  return canvas.convertToFormat(QImage::Format_RGB32);
}
