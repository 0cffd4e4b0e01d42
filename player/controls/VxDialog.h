#pragma once
// The skinned dialog every window of the player is built on: a frameless
// QDialog placed, captioned and painted from its skin description, draggable
// by any part of it that is not a working control, and carrying skinned
// controls drawn over copies of exactly the background beneath them.
//
// Life of a dialog:
//   1. Construct with the template number (104, 131, 132, 133, 136, 155) and
//      the parent; the template's numbered child controls are created.
//   2. LoadSkin(text): an empty SkinDescription, RegisterSkinControls (the
//      derived dialog's keys), then the description's Load; true whatever the
//      load gave (false only for a null text). Without a skin, owners do not
//      show the dialog.
//   3. Before the window first shows (exec, show, or Create for a modeless
//      window), OnInitDialog runs once: placement, caption, and the controls
//      attached in key order, each with layout mode 0 applied. Layout mode 0
//      with no flags set hides the controls; each dialog then shows the ones
//      its form needs (ShowSkinControl, or SetModeState + ApplyMode).
//   4. The first paint composes the background over black from the layers of
//      the current layout mode, saves it and hands it to every control.
//      Later paints copy the saved background; it is composed again only
//      after SetLayoutMode to another mode, MarkBackgroundStale or a resize.
//
// Placement: (x, y, w, h) from the skin. With a parent window, a negative x
// becomes (parent width − w)/2, a negative y (parent height − h)/2, and x, y
// are taken from the parent's top-left on screen; without one, a negative x
// or y centres on the primary screen.
//
// Reports from controls: a button click calls OnCommand(number) and emits
// Command (OnCommand by default ends the dialog with 1 for number 1 and 2 for
// number 2); a slider notification (posted by the slider) calls
// OnSliderNotify and emits SliderNotified; a list double click calls
// OnListDoubleClick and emits ListDoubleClicked.
//
// User-interface thread only. The dialog owns its description, which owns the
// control records; the controls are the dialog's children.

#include <QDialog>
#include <QImage>
#include <QPoint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "player/skin/SkinDescription.h"

namespace controls {

class VxControl;
class VxSlider;
class VxListCtrl;

class VxDialog : public QDialog {
  Q_OBJECT
 public:
  explicit VxDialog(int templateNumber, QWidget* parent = nullptr);
  ~VxDialog() override;

  int TemplateNumber() const { return template_; }

  // See above. `fonts` are the application description's default font.
  bool LoadSkin(const char* skinText, skin::SkinFontDefaults fonts = {});
  skin::SkinDescription* Skin() const { return skin_.get(); }

  // Modeless creation: initialises the window (OnInitDialog) without showing
  // it. False without a skin.
  bool Create();
  bool Initialised() const { return initialised_; }

  // A new layout mode marks the background stale and repaints the whole
  // dialog; the current mode does nothing. Controls are moved separately
  // (SkinDescription::SetModeState and ApplyMode).
  void SetLayoutMode(int mode);
  int LayoutMode() const { return mode_; }
  void SetDraggable(bool on) { draggable_ = on; }
  bool Draggable() const { return draggable_; }
  // The next paint composes the background again (and transfers it).
  void MarkBackgroundStale();
  bool BackgroundStale() const { return stale_; }
  const QImage& SavedBackground() const { return saved_; }
  // Background compositions so far (benchmarks and tests count them).
  int CompositionCount() const { return compositions_; }

  // The child with that control number (template or skinned), or none.
  QWidget* Control(int number) const;
  // The skinned control of a key, or none when the skin lacks it.
  VxControl* SkinControl(const skin::SkinKey& key) const;
  template <class T>
  T* SkinControlAs(const skin::SkinKey& key) const {
    return qobject_cast<T*>(SkinControl(key));
  }
  // Shows (and enables) or hides one control in the current layout mode.
  bool ShowSkinControl(const skin::SkinKey& key, bool shown, bool enabled = true);
  // The skinned controls in key order.
  const std::vector<VxControl*>& SkinControls() const { return controls_; }

  void setVisible(bool visible) override;
  // Runs the dialog modally (initialising it first). A dialog that ended
  // itself during its initialisation (EndDialog) returns that result without
  // showing.
  int exec() override;
  // Ends the dialog with `result`; during initialisation, before the window
  // is shown, the modal run then returns it at once.
  void EndDialog(int result);

 signals:
  void Command(int number);
  void SliderNotified(controls::VxSlider* slider, int position);
  void ListDoubleClicked(controls::VxListCtrl* list, int row);

 protected:
  // Registers the dialog's keys (RegisterBindings); empty here.
  virtual void RegisterSkinControls() {}
  // Registers every row of a dialog's table with Skin()->RegisterControl,
  // in order (a key already registered keeps its first row).
  void RegisterBindings(std::span<const skin::ControlBinding> bindings);
  // Placement, caption and controls (above). Derived dialogs call it first.
  // False without a skin (the window stays as its template made it).
  virtual bool OnInitDialog();
  virtual void OnCommand(int number);
  virtual void OnSliderNotify(VxSlider* slider, int position) {}
  virtual void OnListDoubleClick(VxListCtrl* list, int row) {}

  bool event(QEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  bool EnsureInitialised();
  void Place();
  void AttachControls();
  void Compose();

  int template_;
  std::unique_ptr<skin::SkinDescription> skin_;
  int mode_ = 0;
  bool stale_ = true;
  bool draggable_ = true;
  bool initialised_ = false;
  QImage saved_;
  int compositions_ = 0;
  QSize composedSize_;
  std::vector<VxControl*> controls_;
  std::optional<int> endedEarly_;
  bool dragging_ = false;
  QPoint dragOffset_;
};

// Creates the skinned control class of a skin control type (0 … 7), or none
// for an unknown type. The map type (6) makes a plain skinned placeholder:
// the browser control lives in its own library, and the window that shows a
// map fills the placeholder with it (the main window's OnInitDialog).
VxControl* CreateSkinControl(int type, QWidget* parent, int controlNumber);

}  // namespace controls
