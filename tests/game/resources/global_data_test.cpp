/*
 * Checks the process-wide addresses: their start values, how a resource address is put together
 * from a base and a system language, and how the settings replace them. These values are static
 * and shared by all tests, so the fixture saves four of them before each test and puts them back
 * afterwards, when it also empties the settings. Without that, the start values would depend on
 * which test ran before.
 */
#include "game/resources/global_data.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/platform/settings.h"

namespace {

// Restores every field this suite changes.
class GlobalDataTest : public ::testing::Test {
protected:
  void SetUp() override {
    formal_ = globalData::formalUrl;
    res_ = globalData::_resUrl;
    web_ = globalData::_webUrl;
    now_ = globalData::_nowResUrl;
  }
  void TearDown() override {
    engine::Settings::Clear();
    globalData::formalUrl = formal_;
    globalData::_resUrl = res_;
    globalData::_webUrl = web_;
    globalData::_nowResUrl = now_;
  }
  std::string formal_, res_, web_, now_;
};

TEST_F(GlobalDataTest, StartValuesPointAtTheLoopbackBackend) {
  EXPECT_EQ(globalData::clientVer, "1.1.1");
  EXPECT_EQ(globalData::lang, "zh");
  EXPECT_EQ(globalData::formalUrl, "http://127.0.0.1:8480");
  EXPECT_EQ(globalData::defaultResUrl(), "http://127.0.0.1:8480/res");
  EXPECT_EQ(globalData::resUrl(), "");
  EXPECT_EQ(globalData::ResForder(), "android");
  EXPECT_EQ(globalData::webLogin, "/api/wechat");
  EXPECT_FLOAT_EQ(globalData::AdRewardTime, 10.0f);
}

// The first two characters are replaced by "en" and the rest is kept: "zh_CN" leaves "_CN" and
// gives "en_CN". Shorter input must give plain "en" and not fail.
TEST_F(GlobalDataTest, SetResUrlKeepsOnlyTheRegionOfTheSystemLanguage) {
  struct {
    const char* lanSys;
    const char* expected;
  } cases[] = {
      {"zh_CN", "http://r/res/en_CN"}, {"fr_FR", "http://r/res/en_FR"},
      {"de", "http://r/res/en"},  // exactly two characters: no region
      {"d", "http://r/res/en"},        {"", "http://r/res/en"},
  };
  for (auto& c : cases) {
    globalData::setResUrl("http://r/res", c.lanSys);
    EXPECT_EQ(globalData::resUrl(), c.expected) << c.lanSys;
  }
  globalData::setWebUrl("http://w");
  EXPECT_EQ(globalData::webUrl(), "http://w");
}

TEST_F(GlobalDataTest, AddressesComeFromTheSettings) {
  engine::Settings::Set("server.base", "http://10.0.0.5:9000/");
  engine::Settings::Set("resources.base", "file:///srv/drovik/res");
  globalData::LoadSettings();
  // The slash at the end of the setting is dropped, so a path such as "/res" can be appended
  // without doubling it.
  EXPECT_EQ(globalData::formalUrl, "http://10.0.0.5:9000");
  EXPECT_EQ(globalData::defaultResUrl(), "file:///srv/drovik/res");
  EXPECT_EQ(globalData::webUrl(), web_);  // not in the settings: unchanged
}

}  // namespace
