/*
 * Checks how a forced online or offline answer is parsed and which source of it wins. The
 * environment variable comes before the shared Platform.ini, and without a forced answer the
 * system is asked. The fixture points the configuration folder at a scratch folder, so the tests
 * neither read nor change the user's settings.
 */
#include <gtest/gtest.h>

#include <QDir>

#include "platform/NetworkState.h"
#include "platform/SettingsStore.h"
#include "tests/support/TestSupport.h"

using platform::InternetOverride;
using platform::SystemInternetConnection;

// Case and surrounding blanks do not matter, but the whole word must match: "onn" begins like "on"
// and still gives kAsk.
TEST(InternetOverride, ParsesOnOffAndAsksOtherwise) {
  const struct {
    const char* text;
    InternetOverride want;
  } cases[] = {
      {"on", InternetOverride::kOn},     {" ON ", InternetOverride::kOn},
      {"1", InternetOverride::kOn},      {"yes", InternetOverride::kOn},
      {"True", InternetOverride::kOn},   {"off", InternetOverride::kOff},
      {"0", InternetOverride::kOff},     {"No", InternetOverride::kOff},
      {"false", InternetOverride::kOff}, {"", InternetOverride::kAsk},
      {"auto", InternetOverride::kAsk},  {"onn", InternetOverride::kAsk},
  };
  for (const auto& c : cases)
    EXPECT_EQ(platform::ParseInternetOverride(QString::fromLatin1(c.text)), c.want) << c.text;
}

// The environment and the shared Platform.ini of a scratch config home.
class InternetSetting : public ::testing::Test {
 protected:
  void SetUp() override {
    oldConfig_ = qgetenv("XDG_CONFIG_HOME");
    oldEnv_ = qgetenv(platform::kInternetEnv);
    qputenv("XDG_CONFIG_HOME", tmp_.path().toUtf8());
    qunsetenv(platform::kInternetEnv);
  }
  void TearDown() override {
    qputenv("XDG_CONFIG_HOME", oldConfig_);
    // An unset variable reads as empty, so empty is put back as unset.
    if (oldEnv_.isEmpty())
      qunsetenv(platform::kInternetEnv);
    else
      qputenv(platform::kInternetEnv, oldEnv_);
  }
  void WriteIni(const QString& value) {
    // This must be the path the platform code derives from XDG_CONFIG_HOME, or the value written
    // would never be found.
    platform::SettingsStore s(tmp_.path() + "/VOZeriv Viewer/Platform.ini");
    ASSERT_TRUE(s.WriteString("Network", "Internet", value));
  }
  vxtest::TempDir tmp_;
  QByteArray oldConfig_, oldEnv_;
};

TEST_F(InternetSetting, PlatformIniForcesTheAnswerAndIsReadAtEveryQuery) {
  // One object serves the whole test, so an answer remembered from an earlier query would show up
  // as a failure.
  SystemInternetConnection net;
  EXPECT_EQ(SystemInternetConnection::CurrentOverride(), InternetOverride::kAsk);
  // The machine running the test may be online or not, so the answer is compared with the system's
  // own and not with a fixed value.
  EXPECT_EQ(net.IsOnline(), SystemInternetConnection::SystemSaysOnline());
  WriteIni("off");
  EXPECT_FALSE(net.IsOnline());
  WriteIni("on");
  EXPECT_TRUE(net.IsOnline());
  WriteIni("auto");
  EXPECT_EQ(net.IsOnline(), SystemInternetConnection::SystemSaysOnline());
}

TEST_F(InternetSetting, EnvironmentWinsOverPlatformIni) {
  SystemInternetConnection net;
  WriteIni("on");
  qputenv(platform::kInternetEnv, "off");
  EXPECT_FALSE(net.IsOnline());
  WriteIni("off");
  qputenv(platform::kInternetEnv, "on");
  EXPECT_TRUE(net.IsOnline());
  // An empty variable is no setting: the file speaks again.
  qputenv(platform::kInternetEnv, "");
  EXPECT_FALSE(net.IsOnline());
}
