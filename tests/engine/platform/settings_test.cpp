// Settings: what --print-settings shows (the values in effect, no secret in
// the clear at any depth) and whole-number settings that do not fit.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>

#include "engine/platform/settings.h"
#include "tests/support/fixtures.h"

using engine::Settings;

namespace {

class SettingsTest : public ::testing::Test {
protected:
  void TearDown() override {
    Settings::Clear();
    unsetenv("DROVIK_SERVER_BASE");
  }
};

TEST_F(SettingsTest, PrintShowsTheValuesInEffectWithEverySecretMasked) {
  Settings::LoadFromJson(nlohmann::json::parse(R"({
    "server": {"base": "http://127.0.0.1:8480", "signKey": "k-file"},
    "window": {"width": 450},
    "mirrors": [{"url": "https://ops:hunter2@mirror.example/res", "token": "t-array"}, "plain"],
    "identity": {"nested": {"password": {"any": "shape"}}, "apiSecrets": ["s1", "s2"]},
    "proxy": "http://user:pa55@proxy.example:3128"
  })"));
  setenv("DROVIK_SERVER_BASE", "http://env.example", 1);
  Settings::SetFromText("window.width=600");
  Settings::SetFromText("extra.authToken=from-command-line");
  nlohmann::json d = Settings::Dump();
  EXPECT_EQ(d["server"]["base"], "http://env.example") << "the environment beats the file";
  EXPECT_EQ(d["window"]["width"], 600) << "--set beats the file, in place, not in a block of its own";
  EXPECT_FALSE(d.contains("--set"));
  EXPECT_EQ(d["server"]["signKey"], "***");
  EXPECT_EQ(d["mirrors"][0]["token"], "***");
  EXPECT_EQ(d["mirrors"][0]["url"], "https://ops:***@mirror.example/res");
  EXPECT_EQ(d["mirrors"][1], "plain");
  EXPECT_EQ(d["identity"]["nested"]["password"], "***");
  EXPECT_EQ(d["identity"]["apiSecrets"], "***");
  EXPECT_EQ(d["proxy"], "http://user:***@proxy.example:3128");
  EXPECT_EQ(d["extra"]["authToken"], "***");
  const std::string text = Settings::DumpText();
  for (const char* secret : {"k-file", "hunter2", "t-array", "shape", "s1", "pa55", "from-command-line"})
    EXPECT_EQ(text.find(secret), std::string::npos) << secret;
}

TEST_F(SettingsTest, PrintingAValueThatIsNotUtf8DoesNotEndTheProgram) {
  Settings::SetFromText("title=caf\xC3\x28 \xFF");
  std::string text;
  EXPECT_NO_THROW(text = Settings::DumpText());
  EXPECT_NE(text.find("caf"), std::string::npos);
  EXPECT_NE(text.find("\xEF\xBF\xBD"), std::string::npos) << "shown with replacement characters";
}

TEST_F(SettingsTest, WholeNumbersThatDoNotFitAreRefusedNotWrapped) {
  struct Case {
    const char* assignment;
    std::optional<int> value;  // nullopt: refused
  };
  for (Case c : {Case{"n=450", 450}, Case{"n=\"450\"", 450}, Case{"n=-7", -7}, Case{"n=2147483647", INT_MAX},
                 Case{"n=2147483648", std::nullopt}, Case{"n=-2147483649", std::nullopt},
                 Case{"n=4294967296", std::nullopt}, Case{"n=1e12", std::nullopt}, Case{"n=2.5", std::nullopt},
                 Case{"n=\"99999999999\"", std::nullopt}, Case{"n=\"12px\"", std::nullopt},
                 Case{"n=[1]", std::nullopt}}) {
    Settings::Clear();
    Settings::SetFromText(c.assignment);
    testsupport::LogRecorder log;
    EXPECT_EQ(Settings::GetInt("n", 17), c.value.value_or(17)) << c.assignment;
    EXPECT_EQ(log.Contains("SETTINGS: n is"), !c.value.has_value()) << c.assignment;
    std::string error;
    auto ranged = Settings::GetIntInRange("n", 17, -10, 1000, error);
    bool inRange = c.value && *c.value >= -10 && *c.value <= 1000;
    EXPECT_EQ(ranged.has_value(), inRange) << c.assignment;
    EXPECT_EQ(error.empty(), inRange) << c.assignment;
  }
  std::string error;
  EXPECT_EQ(Settings::GetIntInRange("absent", 17, 0, 10, error), 17) << "an absent key gives the default";
}

}  // namespace
