// The refusal of options a program does not know, before any window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/StandardOptions.h"

namespace platform {

namespace {

// Runs RejectUnknownOptions over `args` (after the program's name) and
// returns its code (-1 for "go on") and what it printed on standard error.
int Reject(std::vector<std::string> args, std::string* err,
           std::initializer_list<const char*> own = {}) {
  std::vector<char*> argv;
  std::string program = "Prog";
  argv.push_back(program.data());
  for (std::string& a : args) argv.push_back(a.data());
  testing::internal::CaptureStderr();
  const std::optional<int> code =
      RejectUnknownOptions(int(argv.size()), argv.data(), "Prog", "Usage: Prog [FILE]", own);
  *err = testing::internal::GetCapturedStderr();
  return code ? *code : -1;
}

TEST(StandardOptions, UnknownOptionsEndWithTheUsageAndCodeTwo) {
  struct Case {
    std::vector<std::string> args;
    int want;
    const char* named;  // the option the message names
  };
  const Case cases[] = {
      {{}, -1, nullptr},
      {{"/media/card/NORMAL/NORM140503_083000.mp4"}, -1, nullptr},
      {{"--bogus"}, 2, "--bogus"},
      {{"-x"}, 2, "-x"},
      {{"file.mp4", "--verbose"}, 2, "--verbose"},
      // Qt's own options pass, with their values: a value that looks like an
      // option is not taken for one.
      {{"-platform", "offscreen", "file.mp4"}, -1, nullptr},
      {{"--style", "-fusion"}, -1, nullptr},
      {{"-style=fusion", "-reverse"}, -1, nullptr},
      {{"-reverse", "-platformx"}, 2, "-platformx"},
      // Names that start with a dash after "--", and a lone "-", are names.
      {{"--", "-odd-name.mp4"}, -1, nullptr},
      {{"-"}, -1, nullptr},
      {{"--help"}, -1, nullptr},
      {{"--version"}, -1, nullptr},
  };
  for (const Case& c : cases) {
    std::string err;
    const int code = Reject(c.args, &err);
    std::string joined;
    for (const std::string& a : c.args) joined += a + " ";
    EXPECT_EQ(code, c.want) << joined;
    if (c.named) {
      EXPECT_NE(err.find(std::string("Prog: unknown option '") + c.named + "'"), std::string::npos)
          << err;
      EXPECT_NE(err.find("Usage: Prog [FILE]"), std::string::npos) << err;
    } else {
      EXPECT_EQ(err, "") << joined;
    }
  }
}

TEST(StandardOptions, AProgramsOwnOptionsPass) {
  std::string err;
  EXPECT_EQ(Reject({"--analyse", "--json"}, &err, {"--analyse", "--json"}), -1);
  EXPECT_EQ(Reject({"--analyse", "--jsn"}, &err, {"--analyse", "--json"}), 2);
  EXPECT_NE(err.find("'--jsn'"), std::string::npos) << err;
}

TEST(StandardOptions, AHelpTextWithItsOwnUsageIsPrintedOnce) {
  std::string help = "--help";
  std::string program = "Prog";
  char* argv[] = {program.data(), help.data()};
  testing::internal::CaptureStdout();
  EXPECT_EQ(HandleStandardOptions(2, argv, "Prog", "1.0", "Usage: Prog [FILE]\nPlays FILE."), 0);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.find("Usage:"), 0u) << out;
  EXPECT_EQ(out.find("Usage:", 1), std::string::npos) << out;
  EXPECT_NE(out.find("--version"), std::string::npos) << out;
  // Without one, the generic usage line comes first.
  testing::internal::CaptureStdout();
  EXPECT_EQ(HandleStandardOptions(2, argv, "Prog", "1.0", "Plays files."), 0);
  out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.find("Usage: Prog [options]\nPlays files."), 0u) << out;
}

}  // namespace

}  // namespace platform
