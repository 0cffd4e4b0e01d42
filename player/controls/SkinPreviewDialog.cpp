/*
 * Shows a skin in a real dialog filled with sample data, and finds out which layout modes a skin
 * text uses. The dialog keeps the caller's text pointer without copying it, and parses the text
 * separately to register the controls it names. Realise runs the steps in order: load the skin,
 * create the window, select the mode, then fill the controls. The filling comes last because it
 * works on the live controls.
 */
#include "player/controls/SkinPreviewDialog.h"

#include <tinyxml2.h>

#include <QLinearGradient>
#include <QPainter>
#include <cstdlib>
#include <cstring>

#include "player/controls/VxGSensorGraph.h"
#include "player/controls/VxListCtrl.h"
#include "player/controls/VxSlider.h"
#include "player/controls/VxText.h"
#include "player/controls/VxVideoView.h"

namespace controls {

namespace {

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

}  // namespace

// Walks the whole element tree with an explicit stack. The visiting order is irrelevant, because
// the set sorts the modes and drops duplicates.
std::set<int> SkinTextModes(const char* text) {
  std::set<int> modes;
  tinyxml2::XMLDocument doc;
  // Null text leaves the document empty, so the walk finds nothing and the result is {0}.
  if (text) doc.Parse(text, std::strlen(text));
  const tinyxml2::XMLElement* root = doc.FirstChildElement();
  std::vector<const tinyxml2::XMLElement*> stack;
  if (root) stack.push_back(root);
  while (!stack.empty()) {
    const tinyxml2::XMLElement* e = stack.back();
    stack.pop_back();
    if (std::strcmp(e->Name(), "bgimg") == 0 && e->Attribute("mode"))
      modes.insert(e->IntAttribute("mode"));
    // A <mode> element that is empty or holds no number counts as mode 0.
    if (std::strcmp(e->Name(), "mode") == 0)
      modes.insert(e->GetText() ? std::atoi(e->GetText()) : 0);
    for (const tinyxml2::XMLElement* c = e->FirstChildElement(); c; c = c->NextSiblingElement())
      stack.push_back(c);
  }
  // Negative modes are dropped before the empty test: {-1, 2} becomes {2}, and {-1} alone ends as
  // {0}.
  std::erase_if(modes, [](int m) { return m < 0; });
  if (modes.empty()) modes.insert(0);
  return modes;
}

SkinPreviewDialog::SkinPreviewDialog(const char* text, QWidget* parent)
    : VxDialog(0, parent), text_(text) {}

void SkinPreviewDialog::RegisterSkinControls() {
  tinyxml2::XMLDocument doc;
  doc.Parse(text_, std::strlen(text_));
  const tinyxml2::XMLElement* root = doc.FirstChildElement();
  const tinyxml2::XMLElement* list = root ? root->FirstChildElement("controls") : nullptr;
  // The number advances only for entries that are registered. If the second of three controls has
  // an unknown type, the other two get 2000 and 2001.
  int number = 2000;
  for (const tinyxml2::XMLElement* c = list ? list->FirstChildElement() : nullptr; c;
       c = c->NextSiblingElement()) {
    const char* id = c->Attribute("id");
    const int type = skin::SkinControlTypeFromName(c->Attribute("type"));
    if (id && type >= 0) Skin()->RegisterControl(skin::SkinKey(id), type, number++);
  }
}

bool SkinPreviewDialog::Realise(skin::SkinFontDefaults fonts, int mode, QSize size) {
  if (!text_ || !LoadSkin(text_, std::move(fonts)) || !Create()) return false;
  // The default QSize() is -1 by -1 and therefore empty, which keeps the size the window already
  // has.
  if (!size.isEmpty()) resize(size);
  SetLayoutMode(mode);
  skin::SkinDescription* s = Skin();
  // The state of each control for this mode is set before ApplyMode, so that the call works with
  // the new states.
  for (int i = 0; i < s->ControlCount(); ++i)
    s->SetModeState(s->ControlAt(i)->key, mode, true, true);
  s->ApplyMode(mode);
  FillSamples();
  return true;
}

void SkinPreviewDialog::FillSamples() {
  skin::SkinDescription* s = Skin();
  for (int i = 0; i < s->ControlCount(); ++i) {
    const skin::SkinControlEntry* e = s->ControlAt(i);
    VxControl* c = SkinControl(e->key);
    if (!c) continue;
    const QString key = e->key.Text();
    if (auto* t = qobject_cast<VxText*>(c)) {
      // A text that the skin already filled keeps its own wording.
      if (t->WindowText().isEmpty()) t->SetText(skin::SampleCaptionFor(key));
    } else if (auto* l = qobject_cast<VxListCtrl*>(c)) {
      const auto& rows = skin::SampleListRows();
      for (size_t r = 0; r < rows.size(); ++r) {
        // The later columns use the row InsertItem returned, which need not be the index asked
        // for.
        const int row = l->InsertItem(int(r), rows[r].value(0));
        for (int col = 1; col < rows[r].size(); ++col) l->SetItemText(row, col, rows[r][col]);
      }
      l->SetSelectedItem(skin::kSampleSelectedRow);
    } else if (auto* sl = qobject_cast<VxSlider*>(c)) {
      sl->SetPos(skin::SampleSliderPosition(sl->Min(), sl->Max()));
    } else if (auto* g = qobject_cast<VxGSensorGraph*>(c)) {
      // The graph is handed a pointer, so the samples are a member of the dialog and not a local
      // of this method.
      g->SetSamples(&samples_);
      g->SetTime(skin::kSampleGraphTime);
    } else if (auto* v = qobject_cast<VxVideoView*>(c)) {
      // The label is the last dot-separated part of the key in capitals: "a.b.cam" gives "CAM".
      v->PresentPicture(SamplePicture(key.section(u'.', -1).toUpper(), QSize(640, 360)));
    }
  }
}

}  // namespace controls
