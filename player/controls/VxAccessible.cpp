/*
 * Gives Qt's accessibility layer an interface for each skinned control. Factory picks a wrapper
 * from the control's dynamic type, and the wrappers keep no copy of the control's state but ask it
 * on every query. A list has a second level: ListAccessible makes a RowAccessible per row on
 * request, registers it with Qt and keeps the id, so a row index gives the same interface as long
 * as the list's wrapper lives.
 */
#include "player/controls/VxAccessible.h"

#include <QtGui/qaccessible.h>

#include <QAccessibleWidget>
#include <map>
#include <mutex>

#include "player/controls/VxButton.h"
#include "player/controls/VxListCtrl.h"
#include "player/controls/VxSlider.h"

namespace controls {

namespace {

// The unchecked cast in Control() holds because Factory builds these wrappers only around a
// VxControl; the subclasses' casts rest on the same dispatch.
class ControlAccessible : public QAccessibleWidget {
 public:
  explicit ControlAccessible(VxControl* c) : QAccessibleWidget(c, c->AccessibleRole()) {}
  VxControl* Control() const { return static_cast<VxControl*>(widget()); }

  // Asked again each time instead of keeping the role given to the constructor: a button reports
  // Button until its skin record is bound, and CheckBox afterwards if the record says so.
  QAccessible::Role role() const override { return Control()->AccessibleRole(); }
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name) return Control()->AccessibleName();
    if (t == QAccessible::Description) {
      // The tooltip, then what the control's owner adds about its state now
      // (the time slider's marked range).
      const QString tip = Control()->toolTip(), more = Control()->accessibleDescription();
      return more.isEmpty() ? tip : tip.isEmpty() ? more : tip + u'\n' + more;
    }
    return QAccessibleWidget::text(t);
  }
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    Control()->AccessibleState(&s);
    return s;
  }
};

class ButtonAccessible : public ControlAccessible {
 public:
  using ControlAccessible::ControlAccessible;
  VxButton* Button() const { return static_cast<VxButton*>(widget()); }
  QStringList actionNames() const override {
    QStringList names{pressAction()};
    if (Button()->Kind() == skin::kButtonCheck) names << toggleAction();
    return names;
  }
  // Both action names end in the same Click(), which flips the checked flag and reports the click
  // as a mouse release does.
  void doAction(const QString& name) override {
    if (!Button()->isEnabled()) return;
    if (name == pressAction() || name == toggleAction()) Button()->Click();
  }
};

class SliderAccessible : public ControlAccessible, public QAccessibleValueInterface {
 public:
  using ControlAccessible::ControlAccessible;
  VxSlider* Slider() const { return static_cast<VxSlider*>(widget()); }
  void* interface_cast(QAccessible::InterfaceType t) override {
    // The result travels as void*, so it must first be cast to the value interface. That is the
    // second base and lies at another address than the start of the object.
    if (t == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
    return ControlAccessible::interface_cast(t);
  }
  QVariant currentValue() const override { return Slider()->Pos(); }
  void setCurrentValue(const QVariant& v) override { Slider()->SetPos(v.toInt()); }
  QVariant maximumValue() const override { return Slider()->Max(); }
  QVariant minimumValue() const override { return Slider()->Min(); }
  QVariant minimumStepSize() const override { return 1; }
};

class ListAccessible;

// One row of a skinned list.
class RowAccessible : public QAccessibleInterface {
 public:
  RowAccessible(VxListCtrl* list, int row) : list_(list), row_(row) {}
  // A row is only an index into a list that can shrink or be destroyed. QPointer turns null with
  // the list, and when 10 rows are left the wrapper for row 10 is no longer valid.
  bool isValid() const override { return list_ && row_ < list_->ItemCount(); }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return list_ ? list_->window()->windowHandle() : nullptr; }
  QAccessibleInterface* parent() const override {
    return list_ ? QAccessible::queryAccessibleInterface(list_) : nullptr;
  }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QString text(QAccessible::Text t) const override {
    if (!isValid()) return QString();
    if (t == QAccessible::Description) return list_->RowDescription(row_);
    if (t != QAccessible::Name) return QString();
    QStringList parts;
    // A list without columns still has its column 0 read. Empty cells are skipped, so "a", "" and
    // "b" give "a b" with a single space.
    for (int c = 0; c < std::max(1, list_->ColumnCount()); ++c) {
      const QString s = list_->ItemText(row_, c);
      if (!s.isEmpty()) parts << s;
    }
    return parts.join(u' ');
  }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override {
    if (!isValid()) return QRect();
    const QRect r = list_->RowRect(row_);
    return QRect(list_->mapToGlobal(r.topLeft()), r.size());
  }
  QAccessible::Role role() const override { return QAccessible::ListItem; }
  QAccessible::State state() const override {
    QAccessible::State s;
    s.selectable = true;
    s.selected = isValid() && list_->SelectedItem() == row_;
    s.focusable = true;
    s.focused = s.selected && list_->hasFocus();
    const int top = list_ ? list_->TopIndex() : 0;
    // With top row 10 and 5 rows per page, rows 10 to 15 count as visible and row 16 does not: the
    // row after the last full one is included.
    s.invisible = !list_ || row_ < top || row_ > top + list_->CountPerPage();
    s.offscreen = s.invisible;
    return s;
  }

 private:
  QPointer<VxListCtrl> list_;
  int row_;
};

class ListAccessible : public ControlAccessible {
 public:
  using ControlAccessible::ControlAccessible;
  ~ListAccessible() override {
    // Qt holds the registered row interfaces by id, and they would outlive the list's wrapper if
    // they were not deleted here.
    for (auto& [row, id] : rows_) QAccessible::deleteAccessibleInterface(id);
  }
  VxListCtrl* List() const { return static_cast<VxListCtrl*>(widget()); }
  int childCount() const override { return List()->ItemCount(); }
  QAccessibleInterface* child(int index) const override {
    if (index < 0 || index >= List()->ItemCount()) return nullptr;
    // Rows get their interfaces when asked for, so a list of 100 000 rows
    // costs nothing until someone walks it.
    auto it = rows_.find(index);
    if (it == rows_.end()) {
      auto* row = new RowAccessible(List(), index);
      it = rows_.emplace(index, QAccessible::registerAccessibleInterface(row)).first;
    }
    return QAccessible::accessibleInterface(it->second);
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    for (const auto& [row, id] : rows_)
      if (QAccessible::accessibleInterface(id) == child) return row;
    return -1;
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    const int row = List()->RowAt(List()->mapFromGlobal(QPoint(x, y)));
    return row >= 0 ? child(row) : nullptr;
  }

 private:
  mutable std::map<int, QAccessible::Id> rows_;
};

// Qt tries an object's own class name first and then those of its base classes, so a control class
// declared outside this namespace is still recognised through its base. The specific casts come
// before the plain wrapper because each of these controls is also a VxControl.
QAccessibleInterface* Factory(const QString& className, QObject* object) {
  auto* control = qobject_cast<VxControl*>(object);
  if (!control || !className.startsWith(u"controls::")) return nullptr;
  if (auto* b = qobject_cast<VxButton*>(control)) return new ButtonAccessible(b);
  if (auto* s = qobject_cast<VxSlider*>(control)) return new SliderAccessible(s);
  if (auto* l = qobject_cast<VxListCtrl*>(control)) return new ListAccessible(l);
  return new ControlAccessible(control);
}

}  // namespace

void InstallControlAccessibility() {
  static std::once_flag once;
  std::call_once(once, [] { QAccessible::installFactory(&Factory); });
}

}  // namespace controls
