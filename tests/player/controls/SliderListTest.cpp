// The skinned slider (drag arithmetic, posted notifications, SetPos, SetRange,
// grab offset) and the skinned list (columns, row colours, 100 000 rows,
// double click).
#include <QAccessible>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QStringListModel>
#include <QTest>
#include <QToolTip>
#include <map>

#include "player/controls/VxListCtrl.h"
#include "player/controls/VxSlider.h"
#include "tests/player/controls/ControlsTestUtil.h"

using namespace controls;
using ctltest::Px;
using ctltest::Rgb;
using ctltest::TestDialog;

namespace {

// Loads a small skin with one slider and one list into a test dialog, drives both controls with
// synthetic mouse and key input or direct calls, and checks their state and their painted pixels.
// The fixture builds a new dialog for each test, so positions, rows and selection never carry
// over. Slider changes are read along a second path: the control posts a note, the dialog records
// it, and Notes() runs the event loop before collecting. The colours all differ, so a single pixel
// tells which layer was drawn there.
const QColor kBg(0, 0, 120), kText(255, 0, 0), kSel(0, 255, 0), kThumb(250, 250, 250),
    kFill(0, 160, 255), kBTrack(90, 90, 90);

// The slider is 220 wide with 10-pixel side margins: its track runs 200
// pixels from x = 10. The thumb (10 x 20) sits centred on the track start.
const char* kSkin = R"(<skin><property><geometry x="0" y="0" w="400" h="300"/>
  <bgimgs><bgimg mode="0"><image>bg.png</image></bgimg></bgimgs></property><controls>
  <control type="slider" id="s.slider.a"><mode x="20" y="20" w="220" h="20">0</mode>
    <track min="0" max="100" page="10" mleft="10" mright="10">0</track>
    <skins><skin type="btrack">btrack.png</skin><skin type="track">fill.png</skin>
           <skin type="thumb" x="5" y="0" w="10" h="20">thumb.png</skin></skins></control>
  <control type="list" id="s.listbox.files"><mode x="20" y="60" w="300" h="200">0</mode>
    <columns height="20" color="255,0,0" selcolor="0,255,0" size="10" format="left|vcenter">
      <column index="0" width="120"/><column index="2" width="60"/></columns></control>
</controls></skin>)";

class SliderListTest : public ::testing::Test {
 protected:
  // Runs once for the whole suite, before the first SetUp loads the skin that names these
  // pictures. Each is one solid colour, so stretching a 4 x 4 picture over a track or thumb leaves
  // the expected pixel values unchanged.
  static void SetUpTestSuite() {
    ctltest::AddSolids({{"bg.png", {QSize(400, 300), kBg}},
                        {"btrack.png", {QSize(4, 4), kBTrack}},
                        {"fill.png", {QSize(4, 4), kFill}},
                        {"thumb.png", {QSize(4, 4), kThumb}}});
  }
  void SetUp() override {
    dlg_ = std::make_unique<TestDialog>(std::vector<TestDialog::Reg>{
        {"s.slider.a", skin::kKindSlider, 1021}, {"s.listbox.files", skin::kKindList, 1046}});
    dlg_->LoadSkin(kSkin);
    dlg_->Create();
    dlg_->ShowSkinControl(skin::SkinKey("s.slider.a"), true);
    dlg_->ShowSkinControl(skin::SkinKey("s.listbox.files"), true);
    dlg_->show();
    ctltest::Shot(dlg_.get());
    slider_ = dlg_->SkinControlAs<VxSlider>(skin::SkinKey("s.slider.a"));
    list_ = dlg_->SkinControlAs<VxListCtrl>(skin::SkinKey("s.listbox.files"));
    ASSERT_TRUE(slider_ && list_);
  }
  // Delivers pending posted events first, then returns the recorded positions in order and empties
  // the record, so each call reports only what arrived since the last one. It also checks that
  // every note came from the slider under test.
  std::vector<int> Notes() {
    QCoreApplication::processEvents();
    std::vector<int> out;
    for (auto& [s, pos] : dlg_->sliderNotes) {
      EXPECT_EQ(s, slider_);
      out.push_back(pos);
    }
    dlg_->sliderNotes.clear();
    return out;
  }
  std::unique_ptr<TestDialog> dlg_;
  // Both pointers are borrowed from the controls of dlg_ and are not deleted here.
  VxSlider* slider_ = nullptr;
  VxListCtrl* list_ = nullptr;
};

TEST_F(SliderListTest, PressAndDragPostThePositionOnceAfterTheMouseHandling) {
  QSignalSpy spy(dlg_.get(), &VxDialog::SliderNotified);
  ctltest::Press(slider_, QPoint(110, 10));
  // (110 - 10) of 200 track pixels over a range of 0 to 100 gives 50.
  EXPECT_EQ(slider_->Pos(), 50);
  // Posted, not sent: nothing arrived during the slider's own handling.
  EXPECT_TRUE(dlg_->sliderNotes.empty());
  EXPECT_EQ(Notes(), std::vector<int>{50});
  ASSERT_EQ(spy.count(), 1);
  EXPECT_EQ(spy[0][1].toInt(), 50);

  ctltest::Move(slider_, QPoint(400, 10));
  ctltest::Move(slider_, QPoint(450, 10));
  ctltest::Move(slider_, QPoint(300, 10));
  // All three moves lie past the track's end at x = 210 and clamp to 100, so the position changes
  // once and one note is expected, not three.
  EXPECT_EQ(Notes(), std::vector<int>{100});
  ctltest::Move(slider_, QPoint(-30, 10));
  EXPECT_EQ(Notes(), std::vector<int>{0});
  ctltest::Release(slider_, QPoint(-30, 10));
  ctltest::Move(slider_, QPoint(150, 10), false);  // not dragging: ignored
  EXPECT_TRUE(Notes().empty());
  EXPECT_EQ(slider_->Pos(), 0);
}

TEST_F(SliderListTest, DrawsFilledTrackAndThumbAtThePosition) {
  slider_->SetPos(50);
  const QImage s = ctltest::Shot(slider_);
  EXPECT_EQ(Px(s, 50, 10), Rgb(kFill));     // filled part: x 10 … 110
  EXPECT_EQ(Px(s, 150, 10), Rgb(kBTrack));  // the rest of the track
  EXPECT_EQ(Px(s, 5, 10), Rgb(kBg));        // margin: background copy
  // x = 108 also lies within the filled part, so this shows that the thumb is painted over the
  // fill.
  EXPECT_EQ(Px(s, 108, 10), Rgb(kThumb));   // thumb at 5 + 100 … 115
  EXPECT_EQ(slider_->ThumbRect(), QRect(105, 0, 10, 20));
}

TEST_F(SliderListTest, GrabOffsetKeepsTheThumbUnderThePointerUntilRelease) {
  slider_->SetPos(50);
  ctltest::Shot(slider_);
  ctltest::Press(slider_, QPoint(108, 10));  // inside the thumb 105 … 115
  // The offset is the thumb's centre minus the pointer: 110 - 108 = 2.
  EXPECT_EQ(slider_->GrabOffset(), 105 + 5 - 108);
  // The position follows the raw pointer, without the offset: (108 - 10) / 200 of 100 is 49.
  EXPECT_EQ(slider_->Pos(), 49);
  ctltest::Shot(slider_);
  // Position 49 alone puts the thumb at 5 + 98 = 103; the offset of 2 brings it back to 105, where
  // it was grabbed. Release drops the offset, and the thumb settles at 103.
  EXPECT_EQ(slider_->ThumbRect().x(), 5 + 98 + 2);
  ctltest::Release(slider_, QPoint(108, 10));
  EXPECT_EQ(slider_->GrabOffset(), 0);
  ctltest::Shot(slider_);
  EXPECT_EQ(slider_->ThumbRect().x(), 5 + 98);
}

TEST_F(SliderListTest, SetPosClampsWithoutNotificationAndSetRangeKeepsThePosition) {
  slider_->SetPos(150);
  EXPECT_EQ(slider_->Pos(), 100);
  slider_->SetPos(-5);
  EXPECT_EQ(slider_->Pos(), 0);
  slider_->SetPos(80);
  slider_->SetRange(40);
  EXPECT_EQ(slider_->Min(), 0);
  EXPECT_EQ(slider_->Max(), 40);
  // A smaller range leaves the old position standing above the new maximum; only the next SetPos
  // clamps it, here from 80 to 40.
  EXPECT_EQ(slider_->Pos(), 80);
  slider_->SetPos(80);
  EXPECT_EQ(slider_->Pos(), 40);
  EXPECT_TRUE(Notes().empty());
  // A long time slider: a range of hours in milliseconds does not overflow.
  slider_->SetRange(3 * 3600 * 1000);
  // The far end of the track is 200 pixels along, and 200 * 10,800,000 = 2,160,000,000 is just
  // above the largest 32-bit signed int, so scaling needs a wider type.
  ctltest::Press(slider_, QPoint(210, 10));
  EXPECT_EQ(slider_->Pos(), 3 * 3600 * 1000);
  ctltest::Release(slider_, QPoint(210, 10));
}

TEST_F(SliderListTest, KeysMoveTheSliderAndNotify) {
  // Focused by the program, the slider leaves the keys to the window.
  slider_->setFocus(Qt::OtherFocusReason);
  QTest::keyClick(slider_, Qt::Key_End);
  EXPECT_TRUE(Notes().empty());
  // Reached by Tab, its ring shows and the keys move it.
  slider_->clearFocus();
  slider_->setFocus(Qt::TabFocusReason);
  QTest::keyClick(slider_, Qt::Key_End);
  QTest::keyClick(slider_, Qt::Key_Left);
  QTest::keyClick(slider_, Qt::Key_PageUp);
  EXPECT_EQ(Notes(), (std::vector<int>{100, 99, 89}));
}

// The list moves its selection by the keys only while its ring shows: after
// a click (which takes no focus) the arrows are the window's.
TEST_F(SliderListTest, ListKeysOnlyWhileItsRingShows) {
  ASSERT_TRUE(QTest::qWaitForWindowActive(dlg_.get()));
  for (int i = 0; i < 5; ++i) list_->InsertItem(i, QStringLiteral("file %1").arg(i));
  ctltest::SendMouse(list_, QEvent::MouseButtonPress, QPoint(10, 25), Qt::LeftButton,
                     Qt::LeftButton);
  EXPECT_EQ(list_->SelectedItem(), 1);
  EXPECT_FALSE(list_->FocusRingVisible());
  QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
  QCoreApplication::sendEvent(list_, &down);
  EXPECT_FALSE(down.isAccepted());
  EXPECT_EQ(list_->SelectedItem(), 1);
  slider_->setFocus(Qt::OtherFocusReason);
  list_->setFocus(Qt::TabFocusReason);
  QKeyEvent again(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
  QCoreApplication::sendEvent(list_, &again);
  EXPECT_TRUE(again.isAccepted());
  EXPECT_EQ(list_->SelectedItem(), 2);
}

TEST_F(SliderListTest, MarksAreTicksWithTipsAndAPressOnOneGoesToItsPosition) {
  const QColor red(230, 60, 50), green(80, 200, 110);
  // Track x 10 … 210 for 0 … 100: mark 25 at x 60, mark 80 at x 170.
  slider_->SetMarks({{80, QStringLiteral("late"), green}, {25, QStringLiteral("early"), red}});
  ASSERT_EQ(slider_->Marks().size(), 2u);
  EXPECT_EQ(slider_->Marks()[0].position, 25);  // kept in order
  EXPECT_EQ(slider_->MarkPixel(25), 60);
  EXPECT_EQ(slider_->MarkPixel(80), 170);
  slider_->SetPos(0);
  const QImage s = ctltest::Shot(slider_);
  EXPECT_EQ(Px(s, 60, 10), Rgb(red));
  EXPECT_EQ(Px(s, 170, 10), Rgb(green));
  EXPECT_EQ(Px(s, 100, 10), Rgb(kBTrack));  // between the ticks, the track

  struct Hit {
    int x, mark;
  };
  for (const Hit& h :
       {Hit{60, 0}, Hit{64, 0}, Hit{56, 0}, Hit{65, -1}, Hit{55, -1}, Hit{172, 1}, Hit{120, -1}}) {
    SCOPED_TRACE(h.x);
    EXPECT_EQ(slider_->MarkAt(QPoint(h.x, 10)), h.mark);
  }
  EXPECT_EQ(slider_->NextMark(0, true), 0);
  EXPECT_EQ(slider_->NextMark(25, true), 1);
  EXPECT_EQ(slider_->NextMark(80, true), -1);
  EXPECT_EQ(slider_->NextMark(80, false), 0);
  EXPECT_EQ(slider_->NextMark(25, false), -1);

  // A press by a tick goes to its mark exactly (a drag there would give 26),
  // notifies once and does not start a drag.
  ctltest::Press(slider_, QPoint(63, 10));
  EXPECT_EQ(slider_->Pos(), 25);
  EXPECT_FALSE(slider_->IsDragging());
  ctltest::Release(slider_, QPoint(63, 10));
  EXPECT_EQ(Notes(), std::vector<int>{25});
  // The pointer over a tick shows its tip; away from the ticks, none.
  ctltest::Move(slider_, QPoint(171, 10), false);
  EXPECT_EQ(QToolTip::text(), QStringLiteral("late"));
  ctltest::Move(slider_, QPoint(64, 10), false);
  EXPECT_EQ(QToolTip::text(), QStringLiteral("early"));
  ctltest::Move(slider_, QPoint(120, 10), false);
  // The tip fades out.
  EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 3000));
  EXPECT_TRUE(Notes().empty());
  // On the thumb (now 55 … 65 around the mark) a press drags as before.
  ctltest::Shot(slider_);
  ctltest::Press(slider_, QPoint(61, 10));
  EXPECT_TRUE(slider_->IsDragging());
  ctltest::Release(slider_, QPoint(61, 10));
  Notes();
  // No marks: a press there is a plain drag again.
  slider_->SetMarks({});
  ctltest::Press(slider_, QPoint(170, 10));
  EXPECT_EQ(slider_->Pos(), 80);
  EXPECT_TRUE(slider_->IsDragging());
  ctltest::Release(slider_, QPoint(170, 10));
}

TEST_F(SliderListTest, ListColumnsComeFromTheSkinEntries) {
  // Entries for indices 0 and 2: two columns, the second without a width.
  ASSERT_EQ(list_->ColumnCount(), 2);
  EXPECT_EQ(list_->ColumnWidth(0), 120);
  // The width of 60 belongs to index 2, which neither column has.
  EXPECT_EQ(list_->ColumnWidth(1), 0);
  EXPECT_EQ(list_->ColumnTitle(0), u"ITEM");
  EXPECT_EQ(list_->RowHeight(), 20);
}

TEST_F(SliderListTest, SelectedRowChangesItsTextColourNotItsBackground) {
  for (int i = 0; i < 3; ++i) list_->InsertItem(i, QStringLiteral("WWWWWWWW %1").arg(i));
  list_->SetSelectedItem(1);
  const QImage img = ctltest::Shot(list_);
  auto count = [&](int row, QRgb want) {
    int n = 0;
    for (int y = row * 20; y < row * 20 + 20; ++y)
      for (int x = 0; x < 120; ++x)
        if (Px(img, x, y) == want) ++n;
    return n;
  };
  // Counts by a colour predicate because smoothed glyph edges blend the text colour with the
  // background; blue is left out of both predicates, as the background supplies it.
  auto tinted = [&](int row, auto pred) {
    int n = 0;
    for (int y = row * 20; y < row * 20 + 20; ++y)
      for (int x = 0; x < 120; ++x)
        if (pred(QColor(img.pixel(x, y)))) ++n;
    return n;
  };
  auto reddish = [](QColor c) { return c.red() > 150 && c.green() < 60; };
  auto greenish = [](QColor c) { return c.green() > 150 && c.red() < 60; };
  EXPECT_GT(tinted(0, reddish), 20);
  EXPECT_EQ(tinted(0, greenish), 0);
  EXPECT_GT(tinted(1, greenish), 20);
  EXPECT_EQ(tinted(1, reddish), 0);
  // Between the glyphs the rows show the background copy, selected or not.
  EXPECT_GT(count(1, Rgb(kBg)), 20 * 120 / 2);
  // Inside the selected row (y 20 to 39), at the right edge of its column; the next point lies
  // below the last row, which ends at y 59.
  EXPECT_EQ(Px(img, 118, 21), Rgb(kBg));
  EXPECT_EQ(Px(img, 200, 70), Rgb(kBg));
}

TEST_F(SliderListTest, HundredThousandRowsPaintOnlyTheVisibleOnes) {
  list_->SetRedraw(false);
  list_->Reserve(100000);
  for (int i = 0; i < 100000; ++i) {
    const int row = list_->InsertItem(i, QStringLiteral("row %1").arg(i));
    list_->SetItemText(row, 1, QStringLiteral("x"));
  }
  list_->SetRedraw(true);
  ctltest::Shot(list_);
  EXPECT_LE(list_->LastPaintedRows(), list_->CountPerPage() + 1);
  // A list 200 high with rows of 20 shows 10; the paint limit above allows one more.
  EXPECT_EQ(list_->CountPerPage(), 10);
  list_->SetSelectedItem(54321);
  list_->EnsureVisible(54321);
  // Scrolling down stops as soon as the row is the last on the page: top 54312, so 54321 is the
  // tenth row, at y 180 to 199. Scrolling back up makes the wanted row the top one.
  EXPECT_EQ(list_->TopIndex(), 54321 - 10 + 1);
  ctltest::Shot(list_);
  EXPECT_LE(list_->LastPaintedRows(), 11);
  EXPECT_EQ(list_->RowAt(QPoint(10, 9 * 20 + 5)), 54321);
  list_->EnsureVisible(5);
  EXPECT_EQ(list_->TopIndex(), 5);
}

TEST_F(SliderListTest, DoubleClickReportsTheRow) {
  for (int i = 0; i < 5; ++i) list_->InsertItem(i, QStringLiteral("file %1").arg(i));
  QSignalSpy spy(dlg_.get(), &VxDialog::ListDoubleClicked);
  ctltest::SendMouse(list_, QEvent::MouseButtonPress, QPoint(10, 45), Qt::LeftButton,
                     Qt::LeftButton);
  // y = 45 falls in row 2, which covers 40 to 59.
  EXPECT_EQ(list_->SelectedItem(), 2);
  ctltest::SendMouse(list_, QEvent::MouseButtonDblClick, QPoint(10, 45), Qt::LeftButton,
                     Qt::LeftButton);
  ASSERT_EQ(spy.count(), 1);
  EXPECT_EQ(spy[0][1].toInt(), 2);
  // Below the last row: no row, no report.
  ctltest::SendMouse(list_, QEvent::MouseButtonDblClick, QPoint(10, 150), Qt::LeftButton,
                     Qt::LeftButton);
  EXPECT_EQ(spy.count(), 1);
  list_->DeleteItem(0);
  // Deleting a row above the selection moves its index down by one, so the same item, "file 2",
  // stays selected.
  EXPECT_EQ(list_->SelectedItem(), 1);
  EXPECT_EQ(list_->ItemText(1, 0), u"file 2");
}

// A row's tooltip and accessible description come from the list's owner:
// the tooltip of the row under the pointer, the list's own one elsewhere.
TEST_F(SliderListTest, RowsCarryTheirOwnToolTipAndDescription) {
  for (int i = 0; i < 3; ++i) list_->InsertItem(i, QStringLiteral("file %1").arg(i));
  list_->setToolTip(QStringLiteral("プレイリスト"));
  QStringList asked;
  list_->SetRowToolTip([&asked](int row) {
    asked << QStringLiteral("tip %1").arg(row);
    return QStringLiteral("tip of %1").arg(row);
  });
  list_->SetRowDescription([](int row) { return QStringLiteral("described %1").arg(row); });
  EXPECT_EQ(list_->RowToolTip(2), "tip of 2");
  EXPECT_EQ(list_->RowToolTip(3), "");  // no such row: the owner is not asked
  EXPECT_EQ(asked, QStringList({"tip 2"}));

  // The help event over row 1 shows that row's tooltip.
  QHelpEvent over(QEvent::ToolTip, QPoint(10, 25), list_->mapToGlobal(QPoint(10, 25)));
  QCoreApplication::sendEvent(list_, &over);
  EXPECT_TRUE(over.isAccepted());
  EXPECT_EQ(QToolTip::text(), "tip of 1");
  QToolTip::hideText();
  // Below the rows: the list's own tooltip.
  QHelpEvent below(QEvent::ToolTip, QPoint(10, 150), list_->mapToGlobal(QPoint(10, 150)));
  QCoreApplication::sendEvent(list_, &below);
  EXPECT_EQ(QToolTip::text(), "プレイリスト");
  QToolTip::hideText();

  // Screen readers get the row's description beside its name.
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(list_);
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(a->childCount(), 3);
  EXPECT_EQ(a->child(1)->text(QAccessible::Name), "file 1");
  EXPECT_EQ(a->child(1)->text(QAccessible::Description), "described 1");
}

// A name wider than its column ends in an ellipsis when the skin asks for one.
TEST_F(SliderListTest, LongNamesEndInAnEllipsisWhenTheSkinSaysSo) {
  auto dlg = std::make_unique<TestDialog>(
      std::vector<TestDialog::Reg>{{"s.listbox.files", skin::kKindList, 1046}});
  QString skin = QString::fromUtf8(kSkin).replace("format=\"left|vcenter\"",
                                                  "format=\"left|vcenter|wordellipsis\"");
  const QByteArray text = skin.toUtf8();
  dlg->LoadSkin(text.constData());
  dlg->Create();
  dlg->ShowSkinControl(skin::SkinKey("s.listbox.files"), true);
  dlg->show();
  auto* list = dlg->SkinControlAs<VxListCtrl>(skin::SkinKey("s.listbox.files"));
  ASSERT_NE(list, nullptr);
  const QString name = QStringLiteral("EVNT140503_090000_copied_from_the_card_for_the_insurer.mp4");
  list->InsertItem(0, name);
  list_->InsertItem(0, name);
  // Both cut at the column's width; the ellipsis draws its dots in the
  // column's last pixels, where the plain cut shows only a glyph's slice.
  const QImage cut = ctltest::Shot(list_), elided = ctltest::Shot(list);
  int differ = 0;
  for (int y = 0; y < 20; ++y)
    for (int x = 80; x < 120; ++x) differ += cut.pixel(x, y) != elided.pixel(x, y);
  EXPECT_GT(differ, 10);
  // Nothing is drawn past the column in either.
  for (int y = 0; y < 20; ++y) EXPECT_EQ(Px(elided, 121, y), Px(elided, 200, y)) << y;
}

// A list given a model draws and reports the model's rows: the same picture
// as the same texts in its own rows, the selection kept on its row as the
// model changes, and the row operations left to the model's owner.
TEST_F(SliderListTest, ListDrawsTheRowsOfTheModelItIsGiven) {
  const QStringList names = {"file 0", "file 1", "file 2", "file 3"};
  for (int i = 0; i < names.size(); ++i) list_->InsertItem(i, names[i]);
  list_->SetSelectedItem(2);
  const QImage own = ctltest::Shot(list_);

  QStringListModel model(names);
  list_->SetModel(&model);
  EXPECT_EQ(list_->Model(), &model);
  EXPECT_EQ(list_->SelectedItem(), -1) << "a new model starts without a selection";
  list_->SetSelectedItem(2);
  EXPECT_EQ(list_->ItemCount(), 4);
  EXPECT_EQ(list_->ItemText(3, 0), u"file 3");
  EXPECT_EQ(ctltest::Shot(list_), own);

  // The owner changes the rows; the list's own operations do not.
  EXPECT_EQ(list_->InsertItem(0, QStringLiteral("x")), -1);
  EXPECT_FALSE(list_->SetItemText(0, 0, QStringLiteral("x")));
  EXPECT_FALSE(list_->DeleteItem(0));
  EXPECT_EQ(list_->ItemCount(), 4);
  model.insertRows(0, 2);
  EXPECT_EQ(list_->SelectedItem(), 4);
  model.removeRows(0, 3);
  EXPECT_EQ(list_->SelectedItem(), 1);
  EXPECT_EQ(list_->ItemText(1, 0), u"file 2");
  model.removeRows(1, 1);
  EXPECT_EQ(list_->SelectedItem(), -1) << "the selected row went";
  list_->SetSelectedItem(0);
  model.setStringList({"a"});
  EXPECT_EQ(list_->SelectedItem(), -1);
  EXPECT_EQ(list_->ItemText(0, 0), u"a");

  // Back to its own rows, which were kept.
  list_->SetModel(nullptr);
  EXPECT_EQ(list_->Model(), nullptr);
  EXPECT_EQ(list_->ItemText(3, 0), u"file 3");
}

TEST_F(SliderListTest, ARowShowsItsPictureOnceItArrivesLeftOfTheNameWithTheColumnsInPlace) {
  for (int i = 0; i < 3; ++i) {
    list_->InsertItem(i, QStringLiteral("WWWW %1").arg(i));
    list_->SetItemText(i, 1, QStringLiteral("MM"));
  }
  // A 16:9 picture, yellow with a blue right half: drawn 18 high (the row
  // less a pixel above and below), so 32 wide, from the row's left edge.
  QImage picture(160, 90, QImage::Format_RGB32);
  picture.fill(QColor(255, 255, 0));
  for (int y = 0; y < 90; ++y)
    for (int x = 80; x < 160; ++x) picture.setPixel(x, y, qRgb(0, 0, 255));
  std::map<int, QImage> made;
  list_->SetRowPicture([&](int row) {
    auto it = made.find(row);
    return it == made.end() ? QImage() : it->second;
  });
  const QImage pending = ctltest::Shot(list_);

  made[1] = picture;
  list_->RowPictureChanged(1);
  const QImage shown = ctltest::Shot(list_);

  auto count = [](const QImage& img, QRect area, auto pred) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
      for (int x = area.left(); x <= area.right(); ++x)
        if (pred(QColor(img.pixel(x, y)))) ++n;
    return n;
  };
  auto yellow = [](QColor c) { return c.red() > 200 && c.green() > 200 && c.blue() < 60; };
  auto blue = [](QColor c) { return c.blue() > 200 && c.red() < 60 && c.green() < 60; };
  auto red = [](QColor c) { return c.red() > 150 && c.green() < 60 && c.blue() < 60; };
  const QRect row1(0, 20, 300, 20);
  // Nothing of the picture before it is made, in any row.
  EXPECT_EQ(count(pending, pending.rect(), yellow), 0);
  // Then row 1 only, proportions kept: yellow left half, blue right half.
  EXPECT_GE(count(shown, QRect(1, 22, 14, 16), yellow), 14 * 16 - 4);
  EXPECT_GE(count(shown, QRect(17, 22, 14, 16), blue), 14 * 16 - 4);
  EXPECT_EQ(count(shown, QRect(0, 0, 300, 20), yellow), 0);
  EXPECT_EQ(count(shown, QRect(0, 40, 300, 20), yellow), 0);
  EXPECT_EQ(Px(shown, 34, 21), Rgb(kBg)) << "nothing drawn beyond the picture's width";
  // The name moved right of the picture; without one it starts at the edge.
  EXPECT_GT(count(pending, QRect(0, 20, 30, 20), red), 10);
  EXPECT_EQ(count(shown, QRect(0, 20, 33, 20), red), 0);
  EXPECT_GT(count(shown, QRect(34, 20, 86, 20), red), 10);
  // The second column stays where it was.
  EXPECT_EQ(shown.copy(120, 0, 180, 60), pending.copy(120, 0, 180, 60));
  EXPECT_EQ(shown.copy(row1.adjusted(0, -20, 0, -20)), pending.copy(row1.adjusted(0, -20, 0, -20)));

  // A null picture (one that could not be made) draws the row as without one.
  made[1] = QImage();
  list_->RowPictureChanged(1);
  EXPECT_EQ(ctltest::Shot(list_), pending);
}

// Beside its picture a long name gives up its start, not its end: two
// recordings of one drive, named alike but for their time, stay told apart.
TEST_F(SliderListTest, ANameBesideItsPictureKeepsItsEnd) {
  const QStringList names = {"NORM140503_103000.mp4", "NORM140503_103030.mp4"};
  for (int i = 0; i < 2; ++i) list_->InsertItem(i, names[i]);
  QImage picture(160, 90, QImage::Format_RGB32);
  picture.fill(QColor(255, 255, 0));
  const QImage plain = ctltest::Shot(list_);
  list_->SetRowPicture([&](int) { return picture; });
  const QImage shown = ctltest::Shot(list_);
  // The names' rooms right of the pictures (x 34 to the first column's end).
  const QImage first = shown.copy(34, 0, 120 - 34, 20), second = shown.copy(34, 20, 120 - 34, 20);
  EXPECT_NE(first, second) << "the two names look the same beside their pictures";
  // Nothing of a name spills into the second column.
  EXPECT_EQ(shown.copy(122, 0, 178, 40), plain.copy(122, 0, 178, 40));
}

TEST_F(SliderListTest, AModelDestroyedWhileShownLeavesTheListOnItsOwnRows) {
  list_->InsertItem(0, QStringLiteral("own"));
  {
    QStringListModel model({"a", "b"});
    list_->SetModel(&model);
    EXPECT_EQ(list_->ItemCount(), 2);
  }
  EXPECT_EQ(list_->Model(), nullptr);
  EXPECT_EQ(list_->ItemCount(), 1);
  ctltest::Shot(list_);  // paints without touching the gone model
}

}  // namespace
