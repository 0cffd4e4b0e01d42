// The notice dialog's forms and results, showing a message by key, the drive
// selection and the about box, with the default pack's skins.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QTest>
#include <QTimer>
#include <cerrno>
#include <cstring>

#include "platform/Volumes.h"
#include "player/controls/VxButton.h"
#include "player/controls/VxText.h"
#include "player/device/AboutDlg.h"
#include "player/device/NotifyDlg.h"
#include "player/device/SelVavudDlg.h"
#include "player/device/ShowMessage.h"
#include "player/skin/ApplicationDescription.h"
#include "player/skin/ImageCache.h"
#include "player/skin/SkinPack.h"
#include "tests/support/QtTestSupport.h"

using device::CNotifyDlg;

namespace {

// The default description, changed: one message lacking its comment, and
// the named skin entries left out.
std::string Description(std::vector<std::string> dropScripts) {
  QFile f(QStringLiteral(VX_SOURCE_DIR) + QStringLiteral("/skin/default/Application_k7qx.xml"));
  // ASSERT_ macros return without a value, so a function that returns a string can only use
  // EXPECT_ here.
  EXPECT_TRUE(f.open(QIODevice::ReadOnly));
  std::string text = f.readAll().toStdString();
  const std::string messages = "<messages>";
  text.insert(text.find(messages) + messages.size(),
              "<message id=\"t-nocomment\"><title>お知らせ</title><comment></comment></message>");
  for (const std::string& target : dropScripts) {
    const size_t at = text.find("<script target=\"" + target + "\">");
    EXPECT_NE(at, std::string::npos);
    // 9 is the length of the closing tag, so the erased span runs from the opening tag to the end
    // of the closing one.
    text.erase(at, text.find("</script>", at) + 9 - at);
  }
  return text;
}

// Shares one pack and two descriptions among the tests: app_ loaded with Load(), custom_ from the
// edited text of Description(). Both are loaded against pack_, so the pack has to be loaded first,
// and the tests only read them.
class DeviceDialogsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    pack_ = new skin::SkinPack;
    ASSERT_TRUE(pack_->LoadFile(QStringLiteral(VX_BIN_DIR) + QStringLiteral("/VXUDE.PACK")));
    skin::ImageCache::Instance().AddPackImages(pack_);
    app_ = new skin::ApplicationDescription;
    ASSERT_TRUE(app_->Load(pack_, QStringLiteral(VX_BIN_DIR)));
    custom_ = new skin::ApplicationDescription;
    ASSERT_TRUE(custom_->LoadText(Description({}).c_str(), pack_, QStringLiteral(VX_BIN_DIR)));
  }
  // Runners capture a test's locals by reference, so none may stay installed after the test.
  void TearDown() override { device::SetNotifyRunnerForTesting({}); }

  // Shows `key` in `form` and presses the button of `press` once the dialog
  // runs; returns the result and the keys of the controls it showed.
  int Answer(const skin::ApplicationDescription& app, const char* key, int form, const char* press,
             std::vector<std::string>* shown, QImage* shot = nullptr) {
    device::SetNotifyRunnerForTesting([&](CNotifyDlg& dlg) {
      // exec() blocks, so the press is queued beforehand and fires 50 ms into the dialog's own
      // event loop; with dlg as context it is dropped if the dialog goes first.
      QTimer::singleShot(50, &dlg, [&] {
        skin::SkinDescription* s = dlg.Skin();
        // Collects in the skin's control order, which the callers' expected lists must match.
        for (int i = 0; i < s->ControlCount(); ++i) {
          controls::VxControl* c = dlg.SkinControl(s->ControlAt(i)->key);
          if (c && !c->isHidden()) shown->push_back(s->ControlAt(i)->key.Text().toStdString());
        }
        // Grab before the click, which ends the dialog.
        if (shot) *shot = dlg.grab().toImage();
        auto* b = dlg.SkinControlAs<controls::VxButton>(skin::SkinKey(press));
        if (b) b->Click();
      });
      return dlg.exec();
    });
    // -99 is what comes back when no dialog is shown, so it cannot be taken for a button's result.
    return device::ShowMessageByKey(app, skin::SkinKey(key), form, nullptr, -99);
  }
  static skin::SkinPack* pack_;
  static skin::ApplicationDescription* app_;
  static skin::ApplicationDescription* custom_;
};
skin::SkinPack* DeviceDialogsTest::pack_ = nullptr;
skin::ApplicationDescription* DeviceDialogsTest::app_ = nullptr;
skin::ApplicationDescription* DeviceDialogsTest::custom_ = nullptr;

// Form 0 offers one button, form 1 a pair ending with 1 or 2, form 2 a pair ending with 6 or 7.
// Form 2 also shows its text in notify.text.cencomment instead of notify.text.comment. The shown
// lists are compared exactly, so an extra visible control fails the case.
TEST_F(DeviceDialogsTest, NoticeFormsShowTheirControlsAndEndWithTheirResults) {
  struct Case {
    int form;
    const char* press;
    int result;
    std::vector<std::string> shown;
  } cases[] = {
      {0, "notify.button.ok", 1, {"notify.button.ok", "notify.text.comment", "notify.text.title"}},
      {1,
       "notify.button.selok",
       1,
       {"notify.button.selcancel", "notify.button.selok", "notify.text.comment",
        "notify.text.title"}},
      {1,
       "notify.button.selcancel",
       2,
       {"notify.button.selcancel", "notify.button.selok", "notify.text.comment",
        "notify.text.title"}},
      {2,
       "notify.button.selyes",
       6,
       {"notify.button.selno", "notify.button.selyes", "notify.text.cencomment",
        "notify.text.title"}},
      {2,
       "notify.button.selno",
       7,
       {"notify.button.selno", "notify.button.selyes", "notify.text.cencomment",
        "notify.text.title"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> shown;
    QImage shot;
    EXPECT_EQ(Answer(*app_, "error-invalid-stream", c.form, c.press, &shown, &shot), c.result)
        << c.form << " " << c.press;
    EXPECT_EQ(shown, c.shown) << c.form;
    // Named by form alone: forms 1 and 2 run twice, and the second picture replaces the first.
    shot.save(vxtest::ScreenshotDir() + QStringLiteral("/notify-form%1.png").arg(c.form));
  }
}

// Enter answers with the form's first button; after Tab moved the focus ring
// to another button, Enter presses that one.
TEST_F(DeviceDialogsTest, EnterAnswersWithTheFirstButtonOrTheOneTabbedTo) {
  // The last case, {2, 1, 7}: focus starts on selyes, one Tab moves it to selno, and Enter ends
  // with 7 instead of 6.
  struct Case {
    int form;
    int tabs;
    int result;
  } cases[] = {{0, 0, 1}, {1, 0, 1}, {2, 0, 6}, {2, 1, 7}};
  for (const Case& c : cases) {
    device::SetNotifyRunnerForTesting([&](CNotifyDlg& dlg) {
      QTimer::singleShot(50, &dlg, [&] {
        dlg.activateWindow();
        QWidget* first = nullptr;
        // The three buttons belong to different forms, so the one that is visible becomes first.
        for (const char* k : {"notify.button.ok", "notify.button.selok", "notify.button.selyes"})
          if (auto* b = dlg.SkinControl(skin::SkinKey(k)); b && !b->isHidden()) first = b;
        // Without tabs the focus is left as the dialog set it, so those cases test the default
        // answer.
        if (first && c.tabs > 0) {
          first->setFocus(Qt::TabFocusReason);
          for (int i = 0; i < c.tabs; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        QTest::keyClick(
            QApplication::focusWidget() ? QApplication::focusWidget() : static_cast<QWidget*>(&dlg),
            Qt::Key_Return);
      });
      return dlg.exec();
    });
    EXPECT_EQ(device::ShowMessageByKey(*app_, skin::SkinKey("error-invalid-stream"), c.form,
                                       nullptr, -99),
              c.result)
        << c.form << " " << c.tabs;
  }
  device::SetNotifyRunnerForTesting({});
}

TEST_F(DeviceDialogsTest, MessageWithoutCommentOrSkinShowsNothing) {
  std::vector<std::string> shown;
  int runs = 0;
  // The comma counts the run and answers 1, so a dialog shown by mistake would show in both the
  // counter and the result.
  device::SetNotifyRunnerForTesting([&](CNotifyDlg&) { return ++runs, 1; });
  // Each call gets its own fallback, 42 to 44, so getting it back tells that nothing was shown
  // there.
  EXPECT_EQ(device::ShowMessageByKey(*custom_, skin::SkinKey("t-nocomment"), 0, nullptr, 42), 42);
  EXPECT_EQ(device::ShowMessageByKey(*custom_, skin::SkinKey("t-unknown"), 0, nullptr, 43), 43);
  EXPECT_EQ(runs, 0);
  // The counter-check: a complete message from the same description does show, so the silence
  // above comes from the messages.
  EXPECT_EQ(Answer(*custom_, "error-invalid-stream", 0, "notify.button.ok", &shown), 1);
  // A description without a "NOTIFY" skin.
  skin::ApplicationDescription bare;
  ASSERT_TRUE(bare.LoadText(Description({"NOTIFY"}).c_str(), pack_, QStringLiteral(VX_BIN_DIR)));
  EXPECT_EQ(device::ShowMessageByKey(bare, skin::SkinKey("error-invalid-stream"), 0, nullptr, 44),
            44);
}

// The reason under a message: the system's texts the pack has words for,
// whatever their case, become those words; the playback engine's codec
// refusals become the pack's words with the codec's name kept (it sits before
// the decoder's own words); any other reason shows its last part.
TEST_F(DeviceDialogsTest, ReasonWordsUseThePacksWordsAndKeepTheCodec) {
  // The result of FindMessage() is used unchecked and is null for a key it lacks, so the keys
  // asked for here must be in the pack.
  const auto words = [](const char* key) { return app_->FindMessage(skin::SkinKey(key))->comment; };
  // The system's wording depends on platform and locale, so the inputs are built from strerror()
  // at run time.
  const QString denied = QString::fromLocal8Bit(std::strerror(EACCES));
  const QString noSpace = QString::fromLocal8Bit(std::strerror(ENOSPC));
  const QString h265 = QStringLiteral("H.265 (Main Profile) (video/x-h265)");
  const QString vp9Refusal = QStringLiteral(
      "the video codec VP9 (video/x-vp9) cannot be played: Internal data stream error");
  // In the H.265 reason the codec ends the text; in the VP9 one it stands between "the video
  // codec" and "cannot be played", and only "VP9 (video/x-vp9)" is kept, without the stream error
  // behind it. "cannot read the file: Input/output error" keeps the part after the colon, and a
  // reason without a colon stays whole.
  const struct {
    QString reason;
    QString shown;
  } cases[] = {
      {QString(), QString()},
      {QStringLiteral("permission denied"), words("reason-permission-denied")},
      {QStringLiteral("open the copy: ") + denied, words("reason-permission-denied")},
      {QStringLiteral("write the copy: ") + noSpace, words("reason-no-space")},
      {QStringLiteral("no decoder for the video codec ") + h265,
       words("reason-no-decoder") + u' ' + h265},
      {vp9Refusal, words("reason-no-decoder") + QStringLiteral(" VP9 (video/x-vp9)")},
      {QStringLiteral("cannot read the file: Input/output error"),
       QStringLiteral("Input/output error")},
      {QStringLiteral("not a regular file"), QStringLiteral("not a regular file")},
  };
  for (const auto& c : cases)
    EXPECT_EQ(device::ReasonWords(*app_, c.reason).toStdString(), c.shown.toStdString())
        << c.reason.toStdString();

  // The codec refusal under the open failure's message, as the window shows it.
  QString comment;
  device::SetNotifyRunnerForTesting([&](CNotifyDlg& dlg) {
    // Create() is enough to fill the controls; without exec() nothing waits for a press, and the
    // runner's own 1 is the result.
    dlg.Create();
    if (auto* c = dlg.SkinControl(skin::SkinKey("notify.text.comment"))) comment = c->WindowText();
    vxtest::SaveScreenshot(&dlg, vxtest::ScreenshotDir() + "/notice-codec-refused.png");
    return 1;
  });
  EXPECT_EQ(device::ShowMessageByKey(*app_, skin::SkinKey("error-invalid-stream"), 0, nullptr, -99,
                                     vp9Refusal),
            1);
  // The reason is joined on with a backslash and an n as two characters, not with a line break.
  EXPECT_TRUE(comment.endsWith(QStringLiteral("\\n") + words("reason-no-decoder") +
                               QStringLiteral(" VP9 (video/x-vp9)")))
      << comment.toStdString();

  // A pack without words for the codec refusal shows the engine's whole text:
  // cut at its last colon it would lose the codec's name.
  std::string text = Description({});
  const size_t at = text.find("<message id=\"reason-no-decoder\">");
  ASSERT_NE(at, std::string::npos);
  text.erase(at, text.find("</message>", at) + 10 - at);
  skin::ApplicationDescription wordless;
  ASSERT_TRUE(wordless.LoadText(text.c_str(), pack_, QStringLiteral(VX_BIN_DIR)));
  // Makes sure the words are really gone, since the next check would otherwise test the ordinary
  // path.
  ASSERT_EQ(wordless.FindMessage(skin::SkinKey("reason-no-decoder")), nullptr);
  EXPECT_EQ(device::ReasonWords(wordless, vp9Refusal).toStdString(), vp9Refusal.toStdString());
}

// Sets up the dialog by hand, without ShowMessageByKey(): the skin first, then texts and form, and
// Create() last. The texts are read back from the controls, so the check covers the whole way from
// the setters to the skin.
TEST_F(DeviceDialogsTest, NoticeTextsReachTheirControls) {
  device::CNotifyDlg dlg;
  ASSERT_TRUE(dlg.LoadSkin(app_->FindSkinText(skin::SkinKey("NOTIFY"))));
  dlg.SetTitle(QStringLiteral("T"));
  dlg.SetCenteredComment(QStringLiteral("C"));
  dlg.SetForm(2);
  ASSERT_TRUE(dlg.Create());
  EXPECT_EQ(dlg.SkinControl(skin::SkinKey("notify.text.title"))->WindowText(), u"T");
  EXPECT_EQ(dlg.SkinControl(skin::SkinKey("notify.text.cencomment"))->WindowText(), u"C");
  EXPECT_TRUE(dlg.SkinControl(skin::SkinKey("notify.text.comment"))->isHidden());
}

TEST_F(DeviceDialogsTest, DriveSelectionWithoutRemovableVolumeEndsAtOnceWith1090) {
  auto fixed = std::make_shared<platform::FakeVolumeSource>(
      std::vector<platform::VolumeInfo>{{"/", false, ""}, {"/home/", false, "data"}});
  device::CSelVavudDlg dlg(nullptr, fixed);
  ASSERT_TRUE(dlg.LoadSkin(app_->FindSkinText(skin::SkinKey("SELDRIVE"))));
  // Nothing is queued to press a button, so exec() has to return by itself.
  EXPECT_EQ(dlg.exec(), device::CSelVavudDlg::kBrowse);
  EXPECT_FALSE(dlg.isVisible());
  EXPECT_TRUE(dlg.ChosenRoot().isEmpty());
}

TEST_F(DeviceDialogsTest, DriveSelectionOkTakesTheFirstRemovableRoot) {
  // The source lists /media/g/ first, yet OK is expected to take /media/e/, so the order of the
  // list does not decide.
  auto volumes = std::make_shared<platform::FakeVolumeSource>(std::vector<platform::VolumeInfo>{
      {"/media/g/", true, "OTHER"}, {"/", false, ""}, {"/media/e/", true, "QRV-SD"}});
  struct Case {
    const char* press;
    int result;
    QString root;
  } cases[] = {{"seldrive.button.ok", 1, QStringLiteral("/media/e/")},
               {"seldrive.button.browse", 1090, QString()},
               {"seldrive.button.cancel", 2, QString()}};
  for (const Case& c : cases) {
    // A fresh dialog for each case, so that no root chosen in the OK case can carry over into
    // browse and cancel.
    device::CSelVavudDlg dlg(nullptr, volumes);
    ASSERT_TRUE(dlg.LoadSkin(app_->FindSkinText(skin::SkinKey("SELDRIVE"))));
    QTimer::singleShot(50, &dlg, [&] {
      if (c.result == 1) dlg.grab().save(vxtest::ScreenshotDir() + QStringLiteral("/seldrive.png"));
      dlg.SkinControlAs<controls::VxButton>(skin::SkinKey(c.press))->Click();
    });
    EXPECT_EQ(dlg.exec(), c.result) << c.press;
    EXPECT_EQ(dlg.ChosenRoot(), c.root) << c.press;
    EXPECT_TRUE(dlg.Control(1400)->isHidden());
  }
}

TEST_F(DeviceDialogsTest, AboutShowsDateAndVersionOnTwoLines) {
  EXPECT_EQ(
      device::CAboutDlg::VersionText(QStringLiteral("2014年 09月 01日"), QStringLiteral("v4.5.0")),
      QStringLiteral("日付 : 2014年 09月 01日\nバージョン : v4.5.0"));
  device::CAboutDlg dlg;
  ASSERT_TRUE(dlg.LoadSkin(app_->FindSkinText(skin::SkinKey("ABOUT"))));
  dlg.SetRelease(app_->ReleaseDateText(), app_->VersionText());
  ASSERT_TRUE(dlg.Create());
  dlg.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
  auto* text = dlg.SkinControl(skin::SkinKey("about.text.viewerver"));
  EXPECT_TRUE(text->WindowText().contains(u'\n'));
  // Two lines of light text: two separate bands of bright rows.
  const QImage img = text->grab().toImage();
  // One flag per pixel row, set when any pixel in it has a gray value above 150 of 255.
  std::vector<bool> bright(size_t(img.height()), false);
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (qGray(img.pixel(x, y)) > 150) bright[size_t(y)] = true;
  int bands = 0;
  // Counts the rows where a bright run begins: dark, bright, bright, dark, bright gives 2. The y
  // == 0 test keeps y - 1 from wrapping.
  for (size_t y = 0; y < bright.size(); ++y)
    if (bright[y] && (y == 0 || !bright[y - 1])) ++bands;
  EXPECT_EQ(bands, 2);
  vxtest::SaveScreenshot(&dlg, vxtest::ScreenshotDir() + QStringLiteral("/about.png"));
  // Without an "ABOUT" skin the command does nothing.
  skin::ApplicationDescription bare;
  ASSERT_TRUE(bare.LoadText(Description({"ABOUT"}).c_str(), pack_, QStringLiteral(VX_BIN_DIR)));
  // Expects 0 straight back; nothing is queued here that would close a dialog.
  EXPECT_EQ(device::ShowAbout(bare), 0);
}

}  // namespace
