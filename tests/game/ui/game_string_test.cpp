// Masked nicknames: lengths counted in UTF-16 units, as the server's names are.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/game_object.h"
#include "game/ui/screens/game_string.h"
#include "tests/support/fixtures.h"

namespace {

// Checks the masking of nicknames as a plain string function, and the life of GameString as a
// component. The masking table needs no scene, while the component test needs the engine to wake,
// start and destroy objects.
struct MaskCase {
  const char* name;
  std::string in;
  std::string out;
};

void PrintTo(const MaskCase& c, std::ostream* os) { *os << c.name; }

class ConcealNameTest : public ::testing::TestWithParam<MaskCase> {};

TEST_P(ConcealNameTest, KeepsTheEndsAndStarsTheMiddle) {
  GameString names;
  EXPECT_EQ(names.ConcealName(GetParam().in), GetParam().out);
}

// Stands where half of a surrogate pair, or a bad byte, is kept at an end of a masked name, since
// neither can be written as valid UTF-8.
const std::string REPLACEMENT = "\xEF\xBF\xBD";  // U+FFFD

// One unit is returned unchanged, even a bad byte; two keep the first; longer names keep both ends
// with a star for each unit between, so "abcdef" gets 6 - 2 = 4 stars. PairFirst has four units,
// which leaves half a pair, two stars and "b".
INSTANTIATE_TEST_SUITE_P(
    Lengths, ConcealNameTest,
    ::testing::Values(MaskCase{"Empty", "", ""},
                      MaskCase{"OneUnit", "王", "王"},
                      MaskCase{"TwoUnits", "张三", "张*"},
                      MaskCase{"ThreeUnits", "李小明", "李*明"},
                      MaskCase{"SixUnits", "abcdef", "a****f"},
                      MaskCase{"MixedScripts", "Tom猫", "T**猫"},
                      // U+1F600 is two units: a pair alone masks like a two-unit name.
                      MaskCase{"PairAlone", "\U0001F600", REPLACEMENT + "*"},
                      MaskCase{"PairInTheMiddle", "a\U0001F600b", "a**b"},
                      MaskCase{"PairFirst", "\U0001F600ab", REPLACEMENT + "**b"},
                      MaskCase{"PairLast", "李\U0001F600", "李*" + REPLACEMENT},
                      MaskCase{"BadByteIsOneUnit", "\xFF", "\xFF"},
                      MaskCase{"BadBytesAreUnits", "a\xFF\xFE", "a*" + REPLACEMENT}),
    [](const auto& info) { return std::string(info.param.name); });

class GameStringTest : public testsupport::EngineTest {};

TEST_F(GameStringTest, TheLatestToWakeIsRegisteredAndFillsItsSampleNames) {
  auto* first = engine::GameObject::Create("Names")->AddComponent<GameString>();
  EXPECT_EQ(GameString::Ins.get(), first);
  // Registration happens as the component is added, but the names wait for its start in the next
  // frame.
  EXPECT_TRUE(first->GameNames.empty()) << "filled when it first starts";
  auto* second = engine::GameObject::Create("Names2")->AddComponent<GameString>();
  EXPECT_EQ(GameString::Ins.get(), second);
  Frames(1);
  ASSERT_EQ(second->GameNames.size(), 17u);
  EXPECT_EQ(second->GameNames.front(), "李**");
  EXPECT_EQ(second->GameNames.back(), "瑶**");
  // The first component still lives, yet the registration does not fall back to it.
  engine::DestroyImmediate(second->gameObject());
  EXPECT_FALSE(GameString::Ins) << "a destroyed instance is not handed out";
}

}  // namespace
