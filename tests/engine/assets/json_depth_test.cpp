// Documents from outside are refused when nested past the depth limit:
// copying or printing one recurses once per level.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/assets/json_math.h"
#include "engine/assets/resources.h"
#include "engine/platform/settings.h"
#include "tests/support/fixtures.h"

namespace {

using namespace engine;
namespace fs = std::filesystem;

// Repeats open, then a scalar, then close, so Nested(2, "[", "]") gives [[1]]. Depth equals levels
// only while open holds a single bracket; an opener such as {"a":[ adds two levels per repeat.
std::string Nested(int levels, const char* open, const char* close) {
  std::string s;
  for (int i = 0; i < levels; ++i) s += open;
  s += "1";
  for (int i = 0; i < levels; ++i) s += close;
  return s;
}

TEST(JsonDepth, DocumentsUpToTheLimitParseAndDeeperOnesAreRefused) {
  struct Case {
    std::string text;
    bool parses;
  } cases[] = {
      {Nested(kMaxJsonDepth, "[", "]"), true},
      {Nested(kMaxJsonDepth + 1, "[", "]"), false},
      {Nested(kMaxJsonDepth, "{\"a\":", "}"), true},
      {Nested(200000, "{\"a\":[", "]}"), false},
  };
  for (auto& c : cases) {
    // The failure message prints the size, not the text: the longest case is 200000 * 8 + 1 =
    // 1600001 characters.
    if (c.parses) EXPECT_NO_THROW(ParseJson(c.text)) << c.text.size();
    else EXPECT_THROW(ParseJson(c.text), std::invalid_argument) << c.text.size();
  }
  // Broken syntax keeps the parser's own exception type, which does not derive from
  // std::invalid_argument, so callers can tell it from a depth refusal.
  EXPECT_THROW(ParseJson("[1, 2"), nlohmann::json::parse_error);
  EXPECT_EQ(ParseJson(R"({"a": [1, {"b": null}]})")["a"][1], nlohmann::json({{"b", nullptr}}));
}

TEST(JsonDepth, ADeepAssetIsOneErrorAndNoValue) {
  fs::path dir = fs::temp_directory_path() / ("drovik-json-depth-" + std::to_string(::getpid()));
  fs::create_directories(dir / "Json");
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before anything loads it.
  std::ofstream(dir / "Json" / "Deep.json") << Nested(100000, "[", "]");
  std::string old = Resources::Root();
  Resources::SetRoot(dir.string());
  testsupport::LogRecorder log;
  EXPECT_FALSE(Resources::LoadJson("Json/Deep").has_value());
  EXPECT_EQ(log.Count(LogType::Error), 1);
  EXPECT_TRUE(log.Contains("nested deeper than"));
  // The settings file too: refused with its warning, the settings in effect kept.
  nlohmann::json before = Settings::Dump();
  EXPECT_FALSE(Settings::Load((dir / "Json" / "Deep.json").string()));
  EXPECT_TRUE(log.Contains("SETTINGS:"));
  EXPECT_EQ(Settings::Dump(), before);
  // The root is shared by the whole process, so it goes back before the folder it points to is
  // deleted.
  Resources::SetRoot(old);
  fs::remove_all(dir);
}

}  // namespace
