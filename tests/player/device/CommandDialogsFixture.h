#pragma once
// The fixture the password, capture and companion command tests share: the
// shipped skin pack and application description (loaded once per suite), a
// settings store in a fresh temporary folder, and the messages and file
// errors the commands show, recorded instead of shown.
#include <gtest/gtest.h>

#include <QList>
#include <QStringList>
#include <memory>
#include <vector>

#include "platform/SettingsStore.h"
#include "player/controls/VxControl.h"
#include "player/device/NotifyDlg.h"
#include "player/device/ShowMessage.h"
#include "player/skin/ApplicationDescription.h"
#include "player/skin/ImageCache.h"
#include "player/skin/SkinPack.h"
#include "tests/support/TestSupport.h"

namespace vxtest {

class CommandDialogsFixture : public ::testing::Test {
 protected:
  // `messageKeys`: the catalogue messages a test tells apart; each message
  // shown is recorded by its key (found from its title), "?" for any other.
  explicit CommandDialogsFixture(std::vector<const char*> messageKeys)
      : messageKeys_(std::move(messageKeys)) {}

  static void SetUpTestSuite() {
    pack_ = new skin::SkinPack;
    ASSERT_TRUE(pack_->LoadFile(QStringLiteral(VX_BIN_DIR) + QStringLiteral("/VXUDE.PACK")));
    skin::ImageCache::Instance().AddPackImages(pack_);
    app_ = new skin::ApplicationDescription;
    ASSERT_TRUE(app_->Load(pack_, QStringLiteral(VX_BIN_DIR)));
  }
  static void TearDownTestSuite() {
    delete app_;
    app_ = nullptr;
    delete pack_;
    pack_ = nullptr;
  }
  void SetUp() override {
    store_ = std::make_unique<platform::SettingsStore>(dir_.file(QStringLiteral("user.ini")));
    // The answer to each message is the next of `answers_` (OK when none is
    // left).
    device::SetNotifyRunnerForTesting([this](device::CNotifyDlg& dlg) {
      dlg.Create();
      auto* title = dlg.SkinControl(skin::SkinKey("notify.text.title"));
      const QString text = title ? title->WindowText() : QString();
      QString key = QStringLiteral("?");
      for (const char* k : messageKeys_)
        if (app_->FindMessage(skin::SkinKey(k))->title == text) key = QString::fromLatin1(k);
      shown_ << key;
      auto* comment = dlg.SkinControl(skin::SkinKey("notify.text.comment"));
      comments_ << (comment ? comment->WindowText() : QString());
      if (answers_.isEmpty()) return 1;
      return answers_.takeFirst();
    });
    device::SetFileErrorReporterForTesting(
        [this](QWidget*, const QString& text) { fileErrors_ << text; });
  }
  void TearDown() override {
    device::SetNotifyRunnerForTesting({});
    device::SetFileErrorReporterForTesting({});
  }

  inline static skin::SkinPack* pack_ = nullptr;
  inline static skin::ApplicationDescription* app_ = nullptr;
  std::vector<const char*> messageKeys_;
  TempDir dir_;
  std::unique_ptr<platform::SettingsStore> store_;
  QStringList shown_;
  QStringList comments_;  // the comment of each message shown
  QList<int> answers_;
  QStringList fileErrors_;
};

}  // namespace vxtest
