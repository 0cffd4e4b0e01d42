// The pack the build ships: it loads, its description is complete, and every
// skin gives each key its dialog registers a record of the matching type.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <algorithm>

#include "player/playback/PlaybackEngine.h"
#include "player/playback/SliderTables.h"
#include "player/skin/ApplicationDescription.h"
#include "player/skin/ImageCache.h"
#include "player/skin/SkinDescription.h"
#include "player/skin/SkinPack.h"
#include "tests/support/TestSupport.h"

namespace skin {

namespace {

// The kind is passed unchanged to RegisterControl() and later compared with the Type() of the
// record the skin supplies, so both must use the same numbering.
struct Reg {
  const char* key;
  int kind;
};

// The order of the dialogs matters, because tests also pick them by index: 0 must stay MAIN and 2
// must stay PASSCHANGE. The table is built on the first call and shared afterwards, so callers
// that want to extend it take a copy.
const std::vector<std::pair<const char*, std::vector<Reg>>>& Dialogs() {
  static const std::vector<std::pair<const char*, std::vector<Reg>>> d = {
      {"MAIN",
       {{"main.image.title", 0},      {"main.image.subtitle", 0},  {"main.button.setting", 2},
        {"main.button.gsensor", 2},   {"main.button.password", 2}, {"main.button.capture", 2},
        {"main.button.about", 2},     {"main.button.verdo", 2},    {"main.button.route", 2},
        {"main.button.min", 2},       {"main.button.max", 2},      {"main.button.real", 2},
        {"main.button.nor", 2},       {"main.button.exit", 2},     {"main.button.prev", 2},
        {"main.button.play", 2},      {"main.button.stop", 2},     {"main.button.next", 2},
        {"main.button.rew", 2},       {"main.button.ff", 2},       {"main.button.fps", 2},
        {"main.button.open", 2},      {"main.button.save", 2},     {"main.button.tabnormal", 2},
        {"main.button.tabevent", 2},  {"main.button.pwrusr", 2},   {"main.video.front", 5},
        {"main.button.finf", 2},      {"main.button.finr", 2},     {"main.button.finm", 2},
        {"main.slider.time", 3},      {"main.image.speed0", 0},    {"main.image.speed1", 0},
        {"main.slider.speed", 3},     {"main.image.bright", 0},    {"main.slider.bright", 3},
        {"main.button.volume", 2},    {"main.slider.volume", 3},   {"main.image.file", 0},
        {"main.text.file", 1},        {"main.text.curtime", 1},    {"main.text.duration", 1},
        {"main.listbox.filelist", 4}, {"main.video.rear", 5},      {"main.button.rinf", 2},
        {"main.button.rinr", 2},      {"main.button.rinm", 2},     {"main.web.map", 6},
        {"main.button.frchange", 2},  {"main.button.speedunit", 2}}},
      {"GSENSOR", {{"gsensor.button.exit", 2}, {"gsensor.text.title", 1}, {"gsensor.graph", 7}}},
      {"PASSCHANGE",
       {{"initset.text.title", 1},
        {"initset.button.chkstart", 2},
        {"initset.text.subtitlestart", 1},
        {"initset.text.curpass", 1},
        {"initset.text.newpass", 1},
        {"initset.text.newpasscheck", 1},
        {"initset.button.chkfile", 2},
        {"initset.text.subtitlefile", 1},
        {"initset.text.curfilepass", 1},
        {"initset.text.newfilepass", 1},
        {"initset.text.newfilepasscheck", 1},
        {"initset.button.ok", 2},
        {"initset.button.cancel", 2}}},
      {"NOTIFY",
       {{"notify.text.title", 1},
        {"notify.text.comment", 1},
        {"notify.text.cencomment", 1},
        {"notify.button.ok", 2},
        {"notify.button.selok", 2},
        {"notify.button.selcancel", 2},
        {"notify.button.selyes", 2},
        {"notify.button.selno", 2}}},
      {"SELDRIVE",
       {{"seldrive.text.title", 1},
        {"seldrive.text.vavud", 1},
        {"seldrive.button.ok", 2},
        {"seldrive.button.browse", 2},
        {"seldrive.button.cancel", 2}}},
      {"ABOUT", {{"about.text.title", 1}, {"about.text.viewerver", 1}, {"about.button.ok", 2}}},
  };
  return d;
}

// Every test runs on both packs the build ships: the default (Japanese) one
// and the English one written from it.
class DefaultPack : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pack_.LoadFile(QStringLiteral(VX_BIN_DIR) + u'/' + QLatin1String(GetParam())));
    ASSERT_TRUE(app_.Load(&pack_, QStringLiteral("/opt/torvane/bin")));
    ImageCache::Instance().AddPackImages(&pack_);
  }
  SkinPack pack_;
  ApplicationDescription app_;
};

TEST_P(DefaultPack, ApplicationDescription) {
  EXPECT_FALSE(app_.Brand().isEmpty());
  EXPECT_GE(app_.Models().size(), 1);
  EXPECT_EQ(app_.DefaultFontFace(), QStringLiteral("Arial"));
  EXPECT_GT(app_.DefaultFontSize(), 0);
  EXPECT_EQ(app_.Extensions(),
            QStringList({"mp4", "MP4", "mkv", "MKV", "avi", "AVI", "mov", "MOV"}));
  EXPECT_EQ(app_.MapPagePath(), QStringLiteral("/opt/torvane/bin/web/map.html"));
  EXPECT_EQ(app_.ConfigPath(), QStringLiteral("SETTING/HX_Setting.cfg"));
  EXPECT_EQ(app_.TimePath(), QStringLiteral("SETTING/TimeSet.txt"));
  const char* folders[] = {"NORMAL", "EVENT", "EVENT_N", "MANUAL", "MOTION"};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(app_.CategoryFolder(i), QString::fromUtf8(folders[i]));
  // Every message the player looks up has both texts, so it is shown.
  for (const char* key :
       {"error-no-srcfilter",     "error-no-vidfilter",       "error-remove-disk",
        "error-invalid-stream",   "error-no-internet",        "error-no-selectfile",
        "error-copy-file",        "question-dedicate-disk",   "error-read-recording",
        "reason-no-space",        "reason-permission-denied", "question-want-quit",
        "question-want-settime",  "error-no-validpass",       "error-no-passsize",
        "question-verdo-program", "question-verdo-install",   "question-verdo-cancel",
        "error-verdo-program",    "error-verdo-path",         "reason-no-decoder"}) {
    const MessageText* m = app_.FindMessage(SkinKey(key));
    ASSERT_NE(m, nullptr) << key;
    EXPECT_TRUE(m->IsPresent()) << key;
  }
}

TEST_P(DefaultPack, EverySkinGivesEveryRegisteredKey) {
  std::vector<std::pair<const char*, std::vector<Reg>>> dialogs = Dialogs();
  dialogs.push_back({"INITSET", {}});
  for (const auto& [name, regs] : dialogs) {
    const char* text = app_.FindSkinText(SkinKey(name));
    ASSERT_NE(text, nullptr) << name;
    SkinDescription skin(SkinFontDefaults{app_.DefaultFontFace(), app_.DefaultFontSize()});
    // INITSET registers the keys of PASSCHANGE (one dialog class, two skins).
    const auto& use = regs.empty() ? Dialogs()[2].second : regs;
    for (const Reg& r : use) ASSERT_TRUE(skin.RegisterControl(SkinKey(r.key), r.kind, 1)) << r.key;
    ASSERT_TRUE(skin.Load(text)) << name;
    EXPECT_GT(skin.Geometry().w, 0) << name;
    EXPECT_FALSE(skin.BackgroundLayers(0).empty()) << name;
    if (regs.empty()) continue;  // the login skin shows only what the login needs
    for (const Reg& r : use) {
      const SkinControlEntry* e = skin.FindControl(SkinKey(r.key));
      ASSERT_NE(e->record, nullptr) << name << " " << r.key;
      EXPECT_EQ(e->record->Type(), r.kind) << r.key;
      EXPECT_FALSE(e->record->Modes().empty()) << r.key;
      if (const auto* b = e->record->PropsAs<SkinButtonProps>()) {
        for (int s :
             {skin::kStateNormal, skin::kStateHover, skin::kStatePushed, skin::kStateDisabled})
          EXPECT_NE(b->states[size_t(s)], nullptr) << r.key << " state " << s;
        if (b->kind == skin::kButtonCheck) {
          EXPECT_NE(b->states[skin::kStateChecked], nullptr) << r.key;
        }
      }
      if (const auto* s = e->record->PropsAs<SkinSliderProps>()) {
        EXPECT_TRUE(s->trackGiven) << r.key;
        for (int p : {skin::kPartBTrack, skin::kPartTrack, skin::kPartThumb})
          EXPECT_NE(s->parts[size_t(p)], nullptr) << r.key;
      }
      if (const auto* i = e->record->PropsAs<SkinImageProps>()) {
        EXPECT_NE(i->picture, nullptr) << r.key;
      }
    }
  }
}

TEST_P(DefaultPack, MainLayoutsAgreeWithTheWindowsFixedPlaces) {
  const char* text = app_.FindSkinText(SkinKey("MAIN"));
  SkinDescription skin;
  for (const Reg& r : Dialogs()[0].second) skin.RegisterControl(SkinKey(r.key), r.kind, 1);
  ASSERT_TRUE(skin.Load(text));
  EXPECT_EQ(skin.Geometry().w, 1024);
  EXPECT_EQ(skin.Geometry().h, 640);
  auto rect0 = [&](const char* key) {
    const ModeGeometry* g = skin.FindControl(SkinKey(key))->record->Mode(0);
    if (!g) return QRect();
    const skin::PixelRect r = skin::ResolveGeometry(g->x, g->y, g->w, g->h, 1024, 640, g->flags);
    return QRect(r.x, r.y, r.w, r.h);
  };
  // The tooltip areas of the two pictures and the playlist.
  EXPECT_EQ(rect0("main.video.front"), QRect(QPoint(14, 91), QPoint(653, 450)));
  EXPECT_EQ(rect0("main.video.rear"), QRect(QPoint(667, 258), QPoint(986, 497)));
  // The playlist starts at its tooltip area and reaches below it: it holds
  // six rows of its 22-pixel row height, not five.
  const QRect list = rect0("main.listbox.filelist");
  EXPECT_EQ(list.topLeft(), QPoint(668, 109));
  EXPECT_GE(list.right(), 986);
  EXPECT_GE(list.height() / 22, 6);
  // It leaves room for the file name line above the rear picture.
  EXPECT_LE(list.bottom(), rect0("main.text.file").top());
  EXPECT_LE(rect0("main.text.file").bottom(), rect0("main.video.rear").top());
  // The time read-out's digits are drawn over the current-time text.
  EXPECT_TRUE(rect0("main.text.curtime").contains(QRect(526, 479, 55, 11)));
  // Every control of mode 0 fits the window; the one of mode 1 on any screen.
  for (const QSize screen : {QSize(1280, 720), QSize(1920, 1080), QSize(2560, 1440)}) {
    for (int i = 0; i < skin.ControlCount(); ++i) {
      const SkinControlEntry* e = skin.ControlAt(i);
      if (!e->record) continue;
      const QRect window0(0, 0, 1024, 640);
      const QRect r0 = rect0(e->key.Text().toUtf8().constData());
      if (!r0.isNull()) {
        EXPECT_TRUE(window0.contains(r0)) << e->key.Text().toStdString();
      }
      const ModeGeometry* g = e->record->Mode(1);
      if (!g) continue;
      const skin::PixelRect r =
          skin::ResolveGeometry(g->x, g->y, g->w, g->h, screen.width(), screen.height(), g->flags);
      EXPECT_TRUE(QRect(QPoint(0, 0), screen).contains(QRect(r.x, r.y, r.w, r.h)))
          << e->key.Text().toStdString() << " on " << screen.width() << "x" << screen.height();
    }
  }
  // Restore is offered only maximised; maximise and real size only in the normal layout.
  EXPECT_EQ(skin.FindControl(SkinKey("main.button.nor"))->record->Mode(0), nullptr);
  EXPECT_NE(skin.FindControl(SkinKey("main.button.nor"))->record->Mode(1), nullptr);
  EXPECT_EQ(skin.FindControl(SkinKey("main.button.max"))->record->Mode(1), nullptr);
  EXPECT_EQ(skin.FindControl(SkinKey("main.button.real"))->record->Mode(1), nullptr);
  EXPECT_FALSE(skin.BackgroundLayers(1).empty());
}

// The three sliders of the main window give exactly the positions the engine
// has meanings for: no travel that changes nothing, no meaning out of reach.
TEST_P(DefaultPack, SlidersSpanTheEnginesTables) {
  SkinDescription skin;
  for (const Reg& r : Dialogs()[0].second) skin.RegisterControl(SkinKey(r.key), r.kind, 1);
  ASSERT_TRUE(skin.Load(app_.FindSkinText(SkinKey("MAIN"))));
  auto slider = [&](const char* key) -> const SkinSliderProps& {
    const SkinSliderProps* p = skin.FindControl(SkinKey(key))->record->PropsAs<SkinSliderProps>();
    EXPECT_TRUE(p && p->trackGiven) << key;
    static const SkinSliderProps none;
    return p ? *p : none;
  };

  // Volume: silent at the bottom, full volume at the top and only there.
  const SkinSliderProps& volume = slider("main.slider.volume");
  EXPECT_EQ(volume.min, 0);
  EXPECT_EQ(playback::VolumeLevel(volume.min), 0u);
  EXPECT_EQ(volume.max, playback::kVolumeFullPosition);
  EXPECT_EQ(playback::VolumeLevel(volume.max), playback::kVolumeFullLevel);
  EXPECT_LT(playback::VolumeLevel(volume.max - 1), playback::kVolumeFullLevel);
  for (int p = volume.min + 1; p <= volume.max; ++p)
    EXPECT_GT(playback::VolumeLevel(p), playback::VolumeLevel(p - 1)) << "position " << p;
  // The reset sets 50, which the slider clamps to its top: full volume, as
  // the output is at every open.
  EXPECT_EQ(playback::VolumeLevel(std::clamp(50, volume.min, volume.max)),
            playback::kVolumeFullLevel);
  EXPECT_EQ(volume.position, volume.max);

  // Speed: every position is a row of the rate table, the middle one 1.0x.
  const SkinSliderProps& speed = slider("main.slider.speed");
  EXPECT_EQ(speed.min, playback::kRateFirstPosition);
  EXPECT_EQ(speed.max, playback::kRateLastPosition);
  EXPECT_EQ(speed.position, playback::kRateNormalPosition);
  EXPECT_EQ(playback::RateForPosition(speed.position), 1.0f);
  EXPECT_LT(playback::RateForPosition(speed.min), 1.0f);
  EXPECT_GT(playback::RateForPosition(speed.max), 1.0f);

  // Brightness: darker and brighter by the same reach, unchanged in the
  // middle where the reset puts it, every position inside the engine's clamp.
  const SkinSliderProps& bright = slider("main.slider.bright");
  EXPECT_LT(bright.min, 0);
  EXPECT_EQ(bright.min, -bright.max);
  EXPECT_LE(bright.max, playback::kBrightnessLimit);
  EXPECT_EQ(bright.position, 0);
  EXPECT_EQ(std::clamp(0, bright.min, bright.max), 0);
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, DefaultPack,
                         ::testing::Values("VXUDE.PACK", "VXUDE_en.PACK"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return std::string(info.index == 0 ? "Japanese" : "English");
                         });

// Runs a separate program, because the folder searched is that of the running executable and the
// test's own folder cannot be emptied. The probe is copied to a temporary folder and run twice,
// without and then with a pack beside it.
TEST(SkinPackBesideTheProgram, LoadFindsThePackInTheProgramsFolder) {
  vxtest::TempDir dir;
  const QString probe = dir.file(QStringLiteral("probe"));
  ASSERT_TRUE(QFile::copy(QStringLiteral(VX_PROBE), probe));
  QProcess p;
  p.start(probe, {});
  ASSERT_TRUE(p.waitForFinished(20000));
  // This first run shows that the later success comes from the copied pack and not from one found
  // elsewhere.
  EXPECT_EQ(p.exitCode(), 1);  // no pack there yet
  ASSERT_TRUE(QFile::copy(QStringLiteral(VX_BIN_DIR) + QStringLiteral("/VXUDE.PACK"),
                          dir.file("VXUDE.PACK")));
  // The same process object can be started again because the first run has finished.
  p.start(probe, {});
  ASSERT_TRUE(p.waitForFinished(20000));
  EXPECT_EQ(p.exitCode(), 0);
  // The probe prints the brand, a bar and the full map path. For a temporary folder /tmp/ab the
  // path part is /tmp/ab/web/map.html, which proves that the program folder was taken from the
  // executable's location. Trimming removes the line end.
  EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()).trimmed(),
            QStringLiteral("VOZeriv|") + dir.path() + QStringLiteral("/web/map.html"));
}

}  // namespace

}  // namespace skin
