/*
 * Turns skin XML into a description and checks the dialog properties, the records of the
 * registered controls and the calls ApplyMode makes on live controls. Ids have to be registered
 * before Load, which creates records for registered ids; a control can then be adopted by its
 * record, and SetModeState sets flags that the next ApplyMode uses up. The SkinDescriptionTest
 * cases read one large skin that mixes valid and faulty elements, while the ApplyModeTest cases
 * use a small one and compare the shared log of their recording controls. Both fixtures build a
 * new description for each test, so changes do not carry over.
 */
#include <gtest/gtest.h>

#include <QStringList>

#include "player/skin/SkinDescription.h"
#include "tests/player/skin/SkinTestUtil.h"

namespace skin {

namespace {

// A control that records what the layout did to it.
class RecordingControl : public ISkinControl {
 public:
  // The log belongs to the caller and is shared by several controls, so its entries show the order
  // of calls across controls as well as within one. `parent` is the size against which right and
  // bottom positions are resolved.
  explicit RecordingControl(QStringList* log, QString name, QSize parent = {1024, 640})
      : log_(log), name_(std::move(name)), parent_(parent) {}
  QRect Geometry() const override { return geometry_; }
  QSize ParentClientSize() const override { return parent_; }
  // Stores the rectangle so that the next ApplyMode can compare against it. The suffix appears
  // only when a repaint is requested, so an expected line without it also checks that the flag was
  // false.
  void Move(const QRect& g, bool repaint) override {
    geometry_ = g;
    Log(QStringLiteral("move %1,%2 %3x%4%5")
            .arg(g.x())
            .arg(g.y())
            .arg(g.width())
            .arg(g.height())
            .arg(repaint ? " repaint" : ""));
  }
  void Show() override {
    visible_ = true;
    Log("show");
  }
  void Hide() override {
    visible_ = false;
    Log("hide");
  }
  void Enable(bool on) override {
    enabled_ = on;
    Log(on ? "enable" : "disable");
  }
  // Changes no state; the log entry is the only trace of a repaint.
  void Repaint() override { Log("repaint"); }
  bool IsVisible() const override { return visible_; }
  bool IsEnabled() const override { return enabled_; }

  QRect geometry_;
  // A new control is hidden, enabled and has an empty rectangle. This start decides what the first
  // ApplyMode logs, for example the initial moves.
  bool visible_ = false;
  bool enabled_ = true;

 private:
  // Each entry starts with the control's name and a space, which lets tests pick out the entries
  // of one control.
  void Log(const QString& what) { log_->append(name_ + u' ' + what); }
  QStringList* log_;
  QString name_;
  QSize parent_;
};

// Faulty parts sit between valid ones to show how far each error reaches: a missing picture,
// negative modes, an unknown or absent type, an absent id or mode, a page larger than its range,
// an unregistered id and a repeated id. The type attribute selects the kind of control, not the
// element name, so <button type="button"> works like <control type="button">.
const char* const kSkin = R"(<?xml version="1.0" encoding="UTF-8"?>
<dialog>
  <title>root title</title>
  <bgimgs><bgimg mode="0"><image color="1,2,3"/></bgimg></bgimgs>
  <property>
    <title>メイン</title>
    <geometry x="10" y="20" w="1024" h="640"/>
    <bgimgs>
      <bgimg mode="0"><image color="4,5,6"/><image>no-such-picture.png</image></bgimg>
      <bgimg mode="1"><image color="7,8,9" geobase="right|bottom" x="100" y="50" w="100" h="50"/></bgimg>
      <bgimg mode="-1"><image color="1,1,1"/></bgimg>
    </bgimgs>
  </property>
  <controls>
    <control type="button" id="main.button.exit" mode="check">
      <mode geobase="right" x="40">0</mode>
      <mode geobase="right|bottom" x="40" y="40" w="30" h="30">1</mode>
      <text font="Liberation Sans" size="9" color="200,210,220" format="center|vcenter">終了</text>
      <skins>
        <skin type="normal" color="10,10,10"/>
        <skin type="hover"/>
        <skin type="pressed"/>
        <skin type="pushed"/>
      </skins>
    </control>
    <button type="button" id="main.button.about"><mode x="1" y="2" w="3" h="4">0</mode></button>
    <control type="text" id="main.text.file"><mode>0</mode><text>caption</text></control>
    <control type="slider" id="main.slider.time" mode="vertical">
      <mode w="200" h="20">0</mode>
      <track min="0" max="10" page="20" mleft="5">3</track>
    </control>
    <control type="slider" id="main.slider.volume">
      <mode w="200" h="20">0</mode>
      <track min="-5" max="50" page="5" mleft="-4" mtop="2" mright="3" mbottom="1">20</track>
      <skins><skin type="btrack" color="1,2,3"/><skin type="thumb" x="0" y="2" w="8" h="16" color="9,9,9"/></skins>
      <bgimg color="5,5,5"/><bgimg color="6,6,6"/>
    </control>
    <control type="slider" id="main.slider.speed">
      <mode>0</mode>
      <skins><skin type="track"/><skin type="knob"/></skins>
      <bgimg color="5,5,5"/>
    </control>
    <control type="list" id="main.listbox.filelist">
      <mode x="668" y="109" w="318" h="111">0</mode>
      <columns height="18" font="Noto Sans CJK JP" size="9" color="180,190,200" format="left|vcenter" selcolor="255,200,0">
        <column index="0" width="200"/><column index="2" width="60"/><column/>
      </columns>
    </control>
    <control type="gsensor" id="gsensor.graph">
      <mode w="620" h="160">0</mode>
      <bgimg color="20,20,20"/>
      <line color="255,0,0" thick="2">x</line>
      <line>w</line>
      <line color="0,255,0" startpos="10" top="20">time</line>
    </control>
    <control type="map" id="main.web.map"><mode x="1" y="1" w="10" h="10">0</mode></control>
    <control type="video" id="main.video.front"><mode x="14" y="91" w="640" h="360">0</mode><mode x="99">-2</mode></control>
    <control type="unknown" id="main.button.play"><mode>0</mode></control>
    <control id="main.button.stop"><mode>0</mode></control>
    <control type="button"><mode>0</mode></control>
    <control type="button" id="main.button.next"/>
    <control type="image" id="main.image.unregistered"><mode>0</mode></control>
    <control type="image" id="main.image.title"><mode x="1">0</mode><image color="1,2,3"/></control>
    <control type="image" id="main.image.title"><mode x="2">0</mode><image>missing.png</image></control>
  </controls>
</dialog>)";

class SkinDescriptionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Ids with the kind and number that their records must later report. main.image.unregistered
    // is left out on purpose of this table, so that Load meets an id it does not know.
    const struct {
      const char* key;
      int kind, number;
    } regs[] = {{"main.button.exit", 2, 1012},      {"main.button.about", 2, 1004},
                {"main.text.file", 1, 1023},        {"main.slider.time", 3, 1021},
                {"main.slider.volume", 3, 1036},    {"main.slider.speed", 3, 1027},
                {"main.listbox.filelist", 4, 1046}, {"gsensor.graph", 7, 1301},
                {"main.web.map", 6, 1007},          {"main.video.front", 5, 1006},
                {"main.button.play", 2, 1038},      {"main.button.stop", 2, 1039},
                {"main.button.next", 2, 1040},      {"main.image.title", 0, 1000}};
    // A failed ASSERT here also keeps gtest from running the test body, which would otherwise work
    // on a half-registered skin.
    for (const auto& r : regs) ASSERT_TRUE(skin_.RegisterControl(SkinKey(r.key), r.kind, r.number));
    ASSERT_TRUE(skin_.Load(kSkin));
  }
  // Returns null both for an id that was not registered and for a registered one whose element
  // gave no record. Tests that must tell the two apart call FindControl themselves. The record
  // stays owned by skin_.
  const VxContainer* Record(const char* key) {
    const SkinControlEntry* e = skin_.FindControl(SkinKey(key));
    return e ? e->record.get() : nullptr;
  }
  // The font given here is what a text falls back to when its element names none.
  SkinDescription skin_{SkinFontDefaults{QStringLiteral("Arial"), 11}};
};

TEST_F(SkinDescriptionTest, DialogProperties) {
  EXPECT_EQ(skin_.Title(), QStringLiteral("メイン"));  // property wins over the root
  EXPECT_EQ(skin_.Geometry(), (skin::PixelRect{10, 20, 1024, 640}));
  // Background layers of both places are kept, in document order; the layer
  // naming a missing picture and the negative mode are dropped.
  const auto mode0 = skin_.BackgroundLayers(0);
  // The root's layer 1,2,3 comes first, then 4,5,6 from the property element. Colours without
  // alpha become opaque, so 1,2,3 reads as 0xFF010203.
  ASSERT_EQ(mode0.size(), 2u);
  EXPECT_EQ(mode0[0]->Color(), 0xFF010203u);
  EXPECT_EQ(mode0[1]->Color(), 0xFF040506u);
  const auto mode1 = skin_.BackgroundLayers(1);
  ASSERT_EQ(mode1.size(), 1u);
  EXPECT_EQ(mode1[0]->Flags(), 0x44);
  // For right|bottom the offsets count back from the far edges: 1920 - 100 = 1820 and 1080 - 50 =
  // 1030.
  EXPECT_EQ(mode1[0]->Resolve({1920, 1080}), QRect(1820, 1030, 100, 50));
  EXPECT_TRUE(skin_.BackgroundLayers(-1).empty());
}

// A second registration of a known id is refused and leaves the first in force, as kind 2 and
// number 1012 further down confirm. An empty id is refused too.
TEST_F(SkinDescriptionTest, RegistrationRules) {
  EXPECT_FALSE(skin_.RegisterControl(SkinKey("main.button.exit"), 2, 1));
  EXPECT_FALSE(skin_.RegisterControl(SkinKey(""), 2, 1));
  EXPECT_EQ(skin_.FindControl(SkinKey("main.image.unregistered")), nullptr);
  EXPECT_EQ(Record("main.button.play"), nullptr);  // unknown type
  EXPECT_EQ(Record("main.button.stop"), nullptr);  // no type
  EXPECT_EQ(Record("main.button.next"), nullptr);  // no mode
  // The registration outlives an unusable element: the entry is still found, with a null record.
  ASSERT_NE(skin_.FindControl(SkinKey("main.button.next")), nullptr);
  // Registry entries come in key order, whatever the order of the skin or the registration.
  ASSERT_EQ(skin_.ControlCount(), 14);
  EXPECT_EQ(skin_.ControlAt(0)->key.Text(), QStringLiteral("gsensor.graph"));
  EXPECT_EQ(skin_.ControlAt(1)->key.Text(), QStringLiteral("main.button.about"));
  EXPECT_EQ(skin_.ControlAt(2)->key.Text(), QStringLiteral("main.button.exit"));
  EXPECT_EQ(skin_.ControlAt(14), nullptr);
  EXPECT_EQ(skin_.ControlAt(-1), nullptr);
  const VxContainer* exit = Record("main.button.exit");
  ASSERT_NE(exit, nullptr);
  EXPECT_EQ(exit->Kind(), 2);
  EXPECT_EQ(exit->ControlNumber(), 1012);
  // A later element with the same id replaces the earlier one.
  const VxContainer* title = Record("main.image.title");
  ASSERT_NE(title, nullptr);
  // x is 2 from the second element, not 1 from the first. A missing picture does not discard the
  // control, it only leaves the picture null.
  EXPECT_EQ(title->Mode(0)->x, 2);
  EXPECT_EQ(title->PropsAs<SkinImageProps>()->picture, nullptr);  // its picture is missing
}

TEST_F(SkinDescriptionTest, ModeGeometries) {
  const VxContainer* exit = Record("main.button.exit");
  ASSERT_NE(exit, nullptr);
  ASSERT_NE(exit->Mode(0), nullptr);
  // The low digit holds the horizontal base and the high digit the vertical one, with 4 for right
  // or bottom. Naming just "right" leaves the vertical digit at 1, while no geobase at all gives 0
  // for both.
  EXPECT_EQ(exit->Mode(0)->flags, 0x14);
  EXPECT_EQ(exit->Mode(0)->x, 40);
  // Attributes that are absent from the mode element read as 0.
  EXPECT_EQ(exit->Mode(0)->w, 0);
  EXPECT_EQ(exit->Mode(1)->flags, 0x44);
  const VxContainer* about = Record("main.button.about");
  EXPECT_EQ(about->Mode(0)->flags, 0);  // no geobase
  const VxContainer* video = Record("main.video.front");
  EXPECT_EQ(video->Modes().size(), 1u);  // the negative mode is ignored
}

TEST_F(SkinDescriptionTest, ButtonProperties) {
  // PropsAs is asked for the type that matches the control's kind; the null check guards the reads
  // that follow.
  const auto* b = Record("main.button.exit")->PropsAs<SkinButtonProps>();
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->kind, skin::kButtonCheck);
  ASSERT_NE(b->caption, nullptr);
  EXPECT_EQ(b->caption->Caption(), QStringLiteral("終了"));
  EXPECT_EQ(b->caption->Face(), QStringLiteral("Liberation Sans"));
  EXPECT_EQ(b->caption->Size(), 9);
  // The decimal parts 200, 210, 220 are C8, D2, DC in hex, with opaque alpha in front.
  EXPECT_EQ(b->caption->Color(), 0xFFC8D2DCu);
  EXPECT_EQ(b->caption->Format(), skin::kFmtCenter | skin::kFmtVCenter);
  // "pressed" is not a state: reading stops there, so "pushed" is never read.
  ASSERT_NE(b->states[skin::kStateNormal], nullptr);
  EXPECT_EQ(b->states[skin::kStateNormal]->Color(), 0xFF0A0A0Au);
  // The hover element has no attributes besides its type and still produces a state, so a non-null
  // state does not mean that a colour was given.
  ASSERT_NE(b->states[skin::kStateHover], nullptr);
  EXPECT_EQ(b->states[skin::kStatePushed], nullptr);
  const auto* about = Record("main.button.about")->PropsAs<SkinButtonProps>();
  EXPECT_EQ(about->kind, skin::kButtonPush);
  EXPECT_EQ(about->caption, nullptr);
}

// The text element has neither font, size nor colour. Face and size come from the defaults handed
// to the constructor, and the colour falls back to opaque white.
TEST_F(SkinDescriptionTest, TextUsesTheDescriptionsDefaultFont) {
  const auto* t = Record("main.text.file")->PropsAs<SkinTextProps>();
  ASSERT_NE(t->caption, nullptr);
  EXPECT_EQ(t->caption->Caption(), QStringLiteral("caption"));
  EXPECT_EQ(t->caption->Face(), QStringLiteral("Arial"));
  EXPECT_EQ(t->caption->Size(), 11);
  EXPECT_EQ(t->caption->Color(), 0xFFFFFFFFu);
}

TEST_F(SkinDescriptionTest, SliderProperties) {
  const auto* bad = Record("main.slider.time")->PropsAs<SkinSliderProps>();
  EXPECT_TRUE(bad->vertical);
  EXPECT_FALSE(bad->trackGiven);  // page 20 over a range of 10: ignored as a whole
  // Nothing of a rejected track is kept: max is the default 100 instead of 10, and the left margin
  // is 0 although the element says 5.
  EXPECT_EQ(bad->max, 100);
  EXPECT_EQ(bad->marginLeft, 0);
  const auto* v = Record("main.slider.volume")->PropsAs<SkinSliderProps>();
  EXPECT_FALSE(v->vertical);
  // Here the range is 50 - (-5) = 55, so a page of 5 fits and the track is accepted. A negative
  // margin is corrected on its own and does not reject the rest.
  EXPECT_TRUE(v->trackGiven);
  EXPECT_EQ(v->min, -5);
  EXPECT_EQ(v->max, 50);
  EXPECT_EQ(v->page, 5);
  EXPECT_EQ(v->position, 20);
  EXPECT_EQ(v->marginLeft, 0);  // negative margins become 0
  EXPECT_EQ(v->marginTop, 2);
  EXPECT_EQ(v->marginRight, 3);
  EXPECT_EQ(v->marginBottom, 1);
  EXPECT_NE(v->parts[skin::kPartBTrack], nullptr);
  EXPECT_NE(v->parts[skin::kPartThumb], nullptr);
  EXPECT_EQ(v->parts[skin::kPartThumb]->Destination(), (skin::PixelRect{0, 2, 8, 16}));
  // btrack and track are separate parts, so giving the first leaves the second null.
  EXPECT_EQ(v->parts[skin::kPartTrack], nullptr);
  EXPECT_EQ(v->backgrounds.size(), 2u);
  // An invalid part ends the reading at once: no background pictures either.
  const auto* s = Record("main.slider.speed")->PropsAs<SkinSliderProps>();
  // The track part came before the invalid knob and is kept; the bgimg element that follows is
  // what gets lost.
  EXPECT_NE(s->parts[skin::kPartTrack], nullptr);
  EXPECT_TRUE(s->backgrounds.empty());
}

TEST_F(SkinDescriptionTest, ListAndGraphProperties) {
  const auto* l = Record("main.listbox.filelist")->PropsAs<SkinListProps>();
  EXPECT_EQ(l->rowHeight, 18);
  EXPECT_EQ(l->face, QStringLiteral("Noto Sans CJK JP"));
  EXPECT_EQ(l->size, 9);
  EXPECT_EQ(l->color, 0xFFB4BEC8u);
  EXPECT_EQ(l->selectionColor, 0xFFFFC800u);
  EXPECT_EQ(l->format, skin::kFmtLeft | skin::kFmtVCenter);
  ASSERT_EQ(l->columns.size(), 3u);
  EXPECT_EQ(l->ColumnWidth(0), 200);
  // Widths are looked up by the index attribute, not by position. No column has index 1, so it
  // gives 0, while index 2 finds 60 in the second element.
  EXPECT_EQ(l->ColumnWidth(1), 0);
  EXPECT_EQ(l->ColumnWidth(2), 60);
  // A column without attributes still takes a place in the list, with -1 for both index and width.
  EXPECT_EQ(l->columns[2], std::make_pair(-1, -1));

  const auto* g = Record("gsensor.graph")->PropsAs<SkinGSensorProps>();
  ASSERT_NE(g->background, nullptr);
  EXPECT_EQ(g->lines[SkinGSensorProps::kX].color, 0xFFFF0000u);
  EXPECT_EQ(g->lines[SkinGSensorProps::kX].thick, 2);
  // The line named w does not fill the y slot, and it does not stop the reading either: the time
  // line after it is still taken. This differs from slider parts and button states.
  EXPECT_FALSE(g->lines[SkinGSensorProps::kY].given);
  EXPECT_EQ(g->lines[SkinGSensorProps::kTime].color, 0xFF00FF00u);
  EXPECT_TRUE(g->windowGiven);
  EXPECT_EQ(g->startpos, 10);
  EXPECT_EQ(g->endpos, 620);  // the width of the mode-0 geometry
  EXPECT_EQ(g->top, 20);
  // Without a value of its own the height comes from the mode-0 geometry as well. It is the full
  // 160, not reduced by the top of 20.
  EXPECT_EQ(g->heigh, 160);
}

TEST(SkinDescription, MissingPartsFailAfterWhatWasRead) {
  SkinDescription a;
  EXPECT_FALSE(a.Load(nullptr));
  EXPECT_FALSE(a.Load("not xml"));
  SkinDescription b;
  // The property element is missing, so Load fails, but the root title read before that stays.
  EXPECT_FALSE(b.Load("<d><title>only root</title><controls/></d>"));
  EXPECT_EQ(b.Title(), QStringLiteral("only root"));
  SkinDescription c;
  // This time the controls element is missing. No title was given anywhere, so the default one
  // remains.
  EXPECT_FALSE(c.Load("<d><property/></d>"));
  EXPECT_EQ(c.Title(), QStringLiteral("MOSKEN Application"));
  SkinDescription d;
  // An extent of zero discards the geometry as a whole, x and y included, yet Load still succeeds.
  // The case below gets the same result from a missing h.
  EXPECT_TRUE(d.Load("<d><property><geometry x='1' y='2' w='0' h='5'/></property><controls/></d>"));
  EXPECT_EQ(d.Geometry(), (skin::PixelRect{0, 0, 0, 0}));
  SkinDescription e;
  EXPECT_TRUE(e.Load("<d><property><geometry x='1' y='2' w='5'/></property><controls/></d>"));
  EXPECT_EQ(e.Geometry(), (skin::PixelRect{0, 0, 0, 0}));
}

// Three controls cover the main paths: a button with geometry for modes 0 and 1, a map and an
// image with mode 0 alone. Their ids sort as button, map, only0, which is also the order of the
// log entries.
class ApplyModeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    skin_.RegisterControl(SkinKey("a.button"), 2, 1);
    skin_.RegisterControl(SkinKey("a.map"), 6, 2);
    skin_.RegisterControl(SkinKey("a.only0"), 0, 3);
    ASSERT_TRUE(skin_.Load(R"(<d><property/><controls>
      <c type="button" id="a.button"><mode x="10" y="20" w="30" h="40">0</mode>
        <mode geobase="right|bottom" x="100" y="50" w="80" h="40">1</mode></c>
      <c type="map" id="a.map"><mode x="1" y="2" w="300" h="200">0</mode></c>
      <c type="image" id="a.only0"><mode x="5" y="5" w="5" h="5">0</mode></c>
    </controls></d>)"));
    Attach("a.button");
    Attach("a.map");
    Attach("a.only0");
  }
  // Must run after Load, because it reaches through the record that Load creates. The record takes
  // ownership of the control.
  void Attach(const char* key) {
    auto control =
        std::make_unique<RecordingControl>(&log_, QString::fromUtf8(key), QSize(1920, 1080));
    // The plain pointer is taken before the move, which leaves `control` empty. It stays usable as
    // long as the record keeps the control.
    controls_[key] = control.get();
    skin_.FindControl(SkinKey(key))->record->AdoptControl(std::move(control));
  }
  // Empties the log as it returns it, so each comparison sees just the calls made since the
  // previous Take.
  QStringList Take() {
    QStringList l = log_;
    log_.clear();
    return l;
  }
  SkinDescription skin_;
  QStringList log_;
  std::map<std::string, RecordingControl*> controls_;
};

TEST_F(ApplyModeTest, ShownFlagsChooseWhatIsVisible) {
  // Only mode 1 gets its flags set: mode 0 hides the button, mode 1 shows it.
  ASSERT_TRUE(skin_.SetModeState(SkinKey("a.button"), 1, true, true));
  // Flags can be set only for a mode the control has a geometry for; this id has mode 0 alone. An
  // unknown id fails the same way.
  EXPECT_FALSE(skin_.SetModeState(SkinKey("a.only0"), 1, true, true));  // no mode-1 geometry
  EXPECT_FALSE(skin_.SetModeState(SkinKey("nothing"), 0, true, true));
  skin_.ApplyMode(0);
  // No flags are set for mode 0, so the button and the image are placed and then hidden and
  // disabled. The map is not hidden but moved to an empty rectangle and repainted.
  EXPECT_EQ(Take(), QStringList({"a.button move 10,20 30x40", "a.button hide", "a.button disable",
                                 "a.map move 1,2 300x200", "a.map move 0,0 0x0", "a.map repaint",
                                 "a.only0 move 5,5 5x5", "a.only0 hide", "a.only0 disable"}));
  EXPECT_FALSE(controls_["a.button"]->IsVisible());
  skin_.ApplyMode(1);
  // The button lands at 1920 - 100 = 1820 and 1080 - 50 = 1030, and is enabled before it is shown.
  // Controls without a mode-1 geometry get a shorter treatment: the map shrinks with no repaint,
  // the image is hidden with no disable.
  EXPECT_EQ(Take(),
            QStringList({"a.button move 1820,1030 80x40", "a.button enable", "a.button show",
                         "a.button repaint", "a.map move 0,0 0x0", "a.only0 hide"}));
  EXPECT_TRUE(controls_["a.button"]->IsVisible());
  EXPECT_TRUE(controls_["a.button"]->IsEnabled());
}

TEST_F(ApplyModeTest, FlagsAreConsumedByEachApplication) {
  skin_.SetModeState(SkinKey("a.button"), 0, true, true);
  skin_.SetModeState(SkinKey("a.map"), 0, true, true);
  skin_.ApplyMode(0);
  EXPECT_TRUE(controls_["a.button"]->IsVisible());
  // With its shown flag set the map keeps the rectangle of its mode instead of shrinking.
  EXPECT_EQ(controls_["a.map"]->Geometry(), QRect(1, 2, 300, 200));
  Take();
  // The same mode again without setting the flags: hidden, the map shrinks.
  skin_.ApplyMode(0);
  // No move to the mode's rectangle appears because the controls are already there. Hide and
  // disable are sent regardless of the current state, as a.only0 shows, which was hidden and
  // disabled before.
  EXPECT_EQ(Take(), QStringList({"a.button hide", "a.button disable", "a.map move 0,0 0x0",
                                 "a.map repaint", "a.only0 hide", "a.only0 disable"}));
  EXPECT_FALSE(controls_["a.button"]->IsVisible());
  EXPECT_EQ(controls_["a.map"]->Geometry(), QRect(0, 0, 0, 0));
}

TEST_F(ApplyModeTest, RepaintsOnlyWhenSomethingChanged) {
  skin_.SetModeState(SkinKey("a.button"), 0, true, false);
  skin_.ApplyMode(0);
  EXPECT_FALSE(controls_["a.button"]->IsEnabled());
  Take();
  // Shown, same place, same enabled state: nothing to do.
  skin_.SetModeState(SkinKey("a.button"), 0, true, false);
  skin_.ApplyMode(0);
  // The map and the image have no flags and still write entries, so just the button's name is
  // looked for.
  EXPECT_FALSE(Take().join(u'|').contains(QStringLiteral("a.button")));
  // Enabling counts as a change and repaints.
  skin_.SetModeState(SkinKey("a.button"), 0, true, true);
  skin_.ApplyMode(0);
  const QStringList l = Take().filter(QStringLiteral("a.button"));
  // The button was already visible and in place, so neither a show nor a move precedes the
  // repaint.
  EXPECT_EQ(l, QStringList({"a.button enable", "a.button repaint"}));
}

TEST_F(ApplyModeTest, NegativeModeDoesNothing) {
  skin_.ApplyMode(-1);
  // Not even the hiding of controls without flags takes place, which any other mode tried here
  // triggers.
  EXPECT_TRUE(Take().isEmpty());
}

}  // namespace

}  // namespace skin
