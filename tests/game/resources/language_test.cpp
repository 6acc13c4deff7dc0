// Text lookups: ids in the loader's table, values filled in, id tokens in
// server texts.
#include "game/resources/language.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/core/game_object.h"
#include "game/resources/global_data.h"
#include "game/resources/xml_root.h"
#include "tests/support/fixtures.h"

namespace {

class LanguageTest : public testsupport::EngineTest {
protected:
  void SetUp() override {
    EngineTest::SetUp();
    root = engine::GameObject::Create("XMLRoot")->AddComponent<XMLRoot>();
    root->InitXml();
    root->langXML = {{105, "金币"}, {106, "{0}元"}, {107, "含{{=105}}"}, {108, "{0:N2} / {1}"}};
  }
  XMLRoot* root = nullptr;
};

TEST_F(LanguageTest, GetLangFillsValues) {
  EXPECT_EQ(Language::GetLang(105), "金币");
  EXPECT_EQ(Language::GetLang(106, {8}), "8元");
  EXPECT_EQ(Language::GetLang(108, {1234.5, "x"}), "1,234.50 / x");
  EXPECT_EQ(Language::GetLang(999), "");
  EXPECT_THROW(Language::GetLang(106), std::invalid_argument) << "a placeholder with no value";
  EXPECT_EQ(Language::GetLangStrict(106, {3}), "3元");
  EXPECT_THROW(Language::GetLangStrict(999), std::out_of_range);
}

TEST_F(LanguageTest, GetServerLangReplacesIdTokens) {
  struct {
    const char* message;
    const char* expected;
  } cases[] = {
      {"no tokens here", "no tokens here"},
      {"奖励{=105}", "奖励金币"},
      {"{=105}和{=105}", "金币和金币"},      // the same token twice
      {"[{=999}]", "[]"},                    // an id not in the table: the token goes
      {"{=107}", "含{=105}"},                // a token in a replacement is not expanded again
      {"{=}{=12a}", "{=}{=12a}"},            // no id to read: left as it stands
      {"{=99999999999}", "{=99999999999}"},  // more digits than an int holds
      {"{=105}{=999}{=105}", "金币金币"},
      {"{{=105}", "{金币"},
      {"{=1{=105}}", "{=1金币}"},
  };
  for (auto& c : cases) EXPECT_EQ(Language::GetServerLang(c.message), c.expected) << c.message;
  // A very long token is scanned, not matched recursively: it stays as it is.
  const std::string longToken = "a{=" + std::string(1'000'000, '7') + "}b{=105}";
  EXPECT_EQ(Language::GetServerLang(longToken), longToken.substr(0, longToken.size() - 6) + "金币");
}

TEST_F(LanguageTest, NowLanguageIsAlwaysChinese) {
  const std::string saved = globalData::lang;
  globalData::lang = Language::EN;
  EXPECT_EQ(Language::GetNowLangue(), "zh");
  globalData::lang = saved;
}

TEST_F(LanguageTest, WithoutARegisteredTableNothingIsFound) {
  engine::DestroyImmediate(root->gameObject());
  EXPECT_EQ(Language::GetLang(105), "");
  EXPECT_EQ(Language::GetServerLang("a{=105}b"), "ab");
  EXPECT_THROW(Language::GetLangStrict(105), std::out_of_range);
}

}  // namespace
