// What assistive technology reads from the skinned controls: roles, names,
// states, the slider's value, the list's rows, the press action; and the tab
// order of a dialog.
#include <QAccessible>
#include <QTest>

#include "player/controls/VxButton.h"
#include "player/controls/VxListCtrl.h"
#include "player/controls/VxSlider.h"
#include "player/controls/VxText.h"
#include "tests/player/controls/ControlsTestUtil.h"

using namespace controls;
using ctltest::TestDialog;

namespace {

// The ids sort in the order mic, ok, files, volume, which the tab order test relies on. The mic
// button has no caption, so a tooltip has to supply its name, and its check mode is what makes it
// checkable.
const char* kSkin = R"(<skin><property><geometry x="0" y="0" w="300" h="200"/></property><controls>
  <control type="text" id="a.text.title"><mode x="0" y="0" w="200" h="20">0</mode>
    <text>お知らせ</text></control>
  <control type="button" id="a.button.ok"><mode x="10" y="150" w="60" h="30">0</mode>
    <text>OK</text></control>
  <control type="button" id="a.button.mic" mode="check"><mode x="80" y="150" w="60" h="30">0</mode></control>
  <control type="slider" id="a.slider.volume"><mode x="10" y="30" w="200" h="20">0</mode>
    <track min="0" max="10" page="1">5</track></control>
  <control type="list" id="a.listbox.files"><mode x="10" y="60" w="200" h="80">0</mode>
    <columns height="20"><column index="0" width="100"/><column index="1" width="60"/></columns></control>
</controls></skin>)";

class AccessibilityTest : public ::testing::Test {
 protected:
  // Runs before each test with a fresh dialog, so states changed by one test do not reach the
  // next. Controls stay hidden after Create until they are shown one by one. The window must be
  // active before the test body, since focus and Tab depend on it; a failed wait here skips the
  // body.
  void SetUp() override {
    dlg_ = std::make_unique<TestDialog>(
        std::vector<TestDialog::Reg>{{"a.text.title", skin::kKindText, 1100},
                                     {"a.button.ok", skin::kKindButton, 1},
                                     {"a.button.mic", skin::kKindButton, 1105},
                                     {"a.slider.volume", skin::kKindSlider, 1036},
                                     {"a.listbox.files", skin::kKindList, 1046}});
    dlg_->LoadSkin(kSkin);
    dlg_->Create();
    for (const char* k :
         {"a.text.title", "a.button.ok", "a.button.mic", "a.slider.volume", "a.listbox.files"})
      dlg_->ShowSkinControl(skin::SkinKey(k), true);
    dlg_->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dlg_.get()));
  }
  // Qt keeps one interface per object and owns it, so repeated calls return the same pointer and
  // callers must not delete it.
  QAccessibleInterface* Of(const char* key) {
    return QAccessible::queryAccessibleInterface(dlg_->SkinControl(skin::SkinKey(key)));
  }
  std::unique_ptr<TestDialog> dlg_;
};

TEST_F(AccessibilityTest, RolesNamesAndStates) {
  QAccessibleInterface* title = Of("a.text.title");
  ASSERT_TRUE(title);
  EXPECT_EQ(title->role(), QAccessible::StaticText);
  EXPECT_EQ(title->text(QAccessible::Name), u"お知らせ");

  QAccessibleInterface* ok = Of("a.button.ok");
  EXPECT_EQ(ok->role(), QAccessible::Button);
  EXPECT_EQ(ok->text(QAccessible::Name), u"OK");
  EXPECT_FALSE(ok->state().disabled);
  // The interface was fetched before this change and is asked again after it: state() has to
  // report the control as it is now, not as it was at query time.
  dlg_->SkinControl(skin::SkinKey("a.button.ok"))->setEnabled(false);
  EXPECT_TRUE(ok->state().disabled);

  // A picture button without caption is named by its tooltip.
  auto* mic = dlg_->SkinControlAs<VxButton>(skin::SkinKey("a.button.mic"));
  mic->setToolTip(QStringLiteral("マイク"));
  QAccessibleInterface* micA = Of("a.button.mic");
  EXPECT_EQ(micA->role(), QAccessible::CheckBox);
  EXPECT_EQ(micA->text(QAccessible::Name), u"マイク");
  EXPECT_TRUE(micA->state().checkable);
  EXPECT_FALSE(micA->state().checked);
  mic->SetChecked(true);
  EXPECT_TRUE(micA->state().checked);
}

TEST_F(AccessibilityTest, PressActionClicksTheButton) {
  QAccessibleInterface* ok = Of("a.button.ok");
  ASSERT_TRUE(ok->actionInterface());
  EXPECT_TRUE(
      ok->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
  // The press ends in OnCommand, where TestDialog records control number 1. The list is checked at
  // once, so the command has to arrive before doAction returns.
  ok->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(dlg_->commands, std::vector<int>{1});
}

TEST_F(AccessibilityTest, SliderValueAndListRows) {
  QAccessibleInterface* s = Of("a.slider.volume");
  EXPECT_EQ(s->role(), QAccessible::Slider);
  ASSERT_TRUE(s->valueInterface());
  EXPECT_EQ(s->valueInterface()->currentValue().toInt(), 5);
  EXPECT_EQ(s->valueInterface()->maximumValue().toInt(), 10);

  auto* list = dlg_->SkinControlAs<VxListCtrl>(skin::SkinKey("a.listbox.files"));
  for (int i = 0; i < 3; ++i) {
    list->InsertItem(i, QStringLiteral("file%1.mp4").arg(i));
    list->SetItemText(i, 1, QStringLiteral("08:3%1").arg(i));
  }
  list->SetSelectedItem(2);
  QAccessibleInterface* l = Of("a.listbox.files");
  EXPECT_EQ(l->role(), QAccessible::List);
  // Stops the test when the count is wrong, as child(2) below needs a third row.
  ASSERT_EQ(l->childCount(), 3);
  QAccessibleInterface* row = l->child(2);
  ASSERT_TRUE(row);
  EXPECT_EQ(row->role(), QAccessible::ListItem);
  // A row's name joins its column texts with a space: row 2 has file2.mp4 in column 0 and 08:32 in
  // column 1.
  EXPECT_EQ(row->text(QAccessible::Name), u"file2.mp4 08:32");
  EXPECT_TRUE(row->state().selected);
  EXPECT_FALSE(l->child(0)->state().selected);
  EXPECT_EQ(l->indexOfChild(row), 2);
  EXPECT_EQ(row->parent(), l);
}

TEST_F(AccessibilityTest, TabOrderFollowsTheKeys) {
  // Focusable controls in key order (mic, ok, files, volume), from ok round.
  dlg_->SkinControl(skin::SkinKey("a.button.ok"))->setFocus();
  std::vector<int> order;
  for (int i = 0; i < 4; ++i) {
    // Read before Tab is sent, so the first entry is the starting control.
    order.push_back(qobject_cast<VxControl*>(QApplication::focusWidget())->ControlNumber());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  }
  // Focus starts on ok (1), passes files (1046) and volume (1036), then wraps round to mic (1105),
  // the first key. The title is text and is not among the stops.
  EXPECT_EQ(order, (std::vector<int>{1, 1046, 1036, 1105}));
}

}  // namespace
