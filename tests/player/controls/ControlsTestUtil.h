#pragma once
// Fixtures of the control tests: solid test pictures in the image cache (built
// with the skin tests' picture builders), a dialog that registers the keys a
// test skin names, events sent the way the window system delivers them, and
// pixel look-ups.

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QMouseEvent>
#include <QPixmap>
#include <string>
#include <vector>

#include "player/controls/VxDialog.h"
#include "tests/player/skin/SkinTestUtil.h"

namespace ctltest {

// Puts solid pictures into the process cache by way of a pack.
inline void AddSolids(const std::vector<std::pair<std::string, std::pair<QSize, QColor>>>& list) {
  std::vector<std::pair<std::string, QImage>> pictures;
  for (const auto& [key, v] : list)
    pictures.emplace_back(key, skin::skintest::Solid(v.first.width(), v.first.height(), v.second));
  skin::skintest::AddAllToCache(pictures);
}

// A dialog that registers the given (key, kind, number) entries.
class TestDialog : public controls::VxDialog {
 public:
  struct Reg {
    const char* key;
    int kind;
    int number;
  };
  TestDialog(std::vector<Reg> regs, int templateNumber = 0, QWidget* parent = nullptr)
      : VxDialog(templateNumber, parent), regs_(std::move(regs)) {}
  std::vector<int> commands;
  std::vector<std::pair<controls::VxSlider*, int>> sliderNotes;
  bool initCalled = false;

 protected:
  void RegisterSkinControls() override {
    for (const Reg& r : regs_) Skin()->RegisterControl(skin::SkinKey(r.key), r.kind, r.number);
  }
  void OnCommand(int number) override {
    commands.push_back(number);
    VxDialog::OnCommand(number);
  }
  void OnSliderNotify(controls::VxSlider* s, int pos) override { sliderNotes.emplace_back(s, pos); }

 private:
  std::vector<Reg> regs_;
};

// Sends a mouse event to `w` at a local point (propagated to parents when the
// widget ignores it, as the window system's events are).
inline bool SendMouse(QWidget* w, QEvent::Type type, QPoint local, Qt::MouseButton button,
                      Qt::MouseButtons buttons) {
  QMouseEvent ev(type, QPointF(local), QPointF(w->mapToGlobal(local)), button, buttons,
                 Qt::NoModifier);
  QApplication::sendEvent(w, &ev);
  return ev.isAccepted();
}
inline void Press(QWidget* w, QPoint p) {
  SendMouse(w, QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
}
inline void Move(QWidget* w, QPoint p, bool held = true) {
  SendMouse(w, QEvent::MouseMove, p, Qt::NoButton, held ? Qt::LeftButton : Qt::NoButton);
}
inline void Release(QWidget* w, QPoint p) {
  SendMouse(w, QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
}

// What the widget paints now (one paint of it and its children).
inline QImage Shot(QWidget* w) { return w->grab().toImage().convertToFormat(QImage::Format_RGB32); }
inline QRgb Px(const QImage& img, int x, int y) { return img.pixel(x, y) & 0xFFFFFFu; }
inline QRgb Rgb(QColor c) { return c.rgb() & 0xFFFFFFu; }

}  // namespace ctltest
