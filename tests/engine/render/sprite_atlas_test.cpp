// Sprite atlases: frames cut from one picture by their table, and tables
// that do not fit their picture refused whole.
#include "engine/render/sprite_atlas.h"

#include <gtest/gtest.h>

#include "tests/engine/assets/bundle_fixtures.h"
#include "tests/support/fixtures.h"

using namespace engine;

namespace {

// Adds no state to the shared engine fixture; each test builds its frame table and PNG bytes in
// memory.
class SpriteAtlasTest : public testsupport::EngineTest {};

TEST_F(SpriteAtlasTest, CutsFramesCountedFromTheTopLeft) {
  auto atlas = SpriteAtlas::FromMemory(R"({"filter": "point", "pixelsPerUnit": 50, "frames": [
      {"name": "top", "x": 0, "y": 0, "w": 16, "h": 8},
      {"name": "low", "x": 4, "y": 24, "w": 12, "h": 8, "pivot": [0, 1], "border": [1, 2, 3, 4]}]})",
                                       bundletest::MakePng(32, 32), "ui");
  ASSERT_TRUE(atlas);
  EXPECT_EQ(atlas->filter, "point");
  EXPECT_EQ(atlas->GetSpriteNames(), (std::vector<std::string>{"top", "low"}));
  auto top = atlas->GetSprite("top");
  auto low = atlas->GetSprite("low");
  ASSERT_TRUE(top && low);
  // The table counts y down from the top row, while a sprite's rect counts it up from the bottom:
  // 'top' gets 32 - 0 - 8 = 24 and 'low' gets 32 - 24 - 8 = 0.
  EXPECT_EQ(top->rect().y, 24.f) << "the top rows of the picture are at the top of the texture";
  EXPECT_EQ(low->rect().x, 4.f);
  EXPECT_EQ(low->rect().y, 0.f);
  EXPECT_EQ(low->pixelsPerUnit(), 50.f);
  // The top edge comes last in the border list, so [1, 2, 3, 4] gives 4 here.
  EXPECT_EQ(low->border().top, 4.f);
  EXPECT_EQ(top->texture(), low->texture()) << "one picture for every frame";
  EXPECT_FALSE(atlas->GetSprite("none"));
}

TEST_F(SpriteAtlasTest, TablesThatDoNotFitThePictureAreRefused) {
  // At 32 x 16, frame 'b' ends at 24 + 16 = 40, past the width, and the frame at y 12 ends at 12 +
  // 8 = 20, past the height.
  const std::string png = bundletest::MakePng(32, 16);
  struct {
    // Owns its text because the last case joins its nested brackets at run time.
    std::string table;
    const char* says;
  } cases[] = {
      {R"({"frames": [{"name": "a", "x": 0, "y": 0, "w": 8, "h": 8}, {"name": "b", "x": 24, "y": 0, "w": 16, "h": 8}]})",
       "frame 'b' (24, 0, 16 x 8) lies outside its 32 x 16 picture"},
      {R"({"frames": [{"name": "a", "x": 0, "y": 12, "w": 8, "h": 8}]})", "lies outside"},
      {R"({"frames": [{"name": "a", "x": -1, "y": 0, "w": 8, "h": 8}]})", "lies outside"},
      {R"({"frames": [{"name": "a", "x": 0, "y": 0, "w": 0, "h": 8}]})", "has no area"},
      {R"({"frames": [{"name": "a", "x": 0, "y": 0, "w": 8, "h": 8}, {"name": "a", "x": 8, "y": 0, "w": 8, "h": 8}]})",
       "listed twice"},
      {R"({"frames": [{"x": 0, "y": 0, "w": 8, "h": 8}]})", "a frame without a name"},
      {R"({"frames": [{"name": "a", "x": 0.5, "y": 0, "w": 8, "h": 8}]})", "no whole-number \"x\""},
      {R"({"frames": {}})", "no \"frames\" list"},
      {R"({"filter": "smooth", "frames": []})", "\"filter\""},
      {R"({"frames": [)", "malformed frame table"},
      {"{\"frames\": " + std::string(100000, '[') + std::string(100000, ']') + "}", "nested deeper than"},
  };
  for (auto& c : cases) {
    // A new recorder per case, so that the count of one error holds for this refusal alone.
    testsupport::LogRecorder log;
    EXPECT_FALSE(SpriteAtlas::FromMemory(c.table, png, "main")) << c.table;
    EXPECT_EQ(log.Count(LogType::Error), 1) << c.table;
    EXPECT_TRUE(log.Contains(std::string("RENDER: atlas 'main' refused: "))) << c.table;
    EXPECT_TRUE(log.Contains(c.says)) << c.table;
  }
  // Pictures: only PNG, and a header stating a huge size is refused before decoding.
  std::string huge = png;
  // A PNG keeps its width in bytes 16 to 19, high byte first, behind the signature and the chunk's
  // length and type; 0x00010000 is 65536.
  huge[16] = 0, huge[17] = 1, huge[18] = 0, huge[19] = 0;  // 65536 pixels wide
  // Each picture gets one step further: the first has no PNG signature, the second has one but
  // states too great a width, and the third keeps 40 bytes, enough for the signature and the whole
  // header chunk (33 bytes), so that only decoding fails.
  struct {
    std::string bytes;
    const char* says;
  } pictures[] = {
      {"not a picture", "RENDER: the picture 'main' is not a PNG"},
      {huge, "RENDER: the picture 'main' is 65536 x 16 pixels"},
      {png.substr(0, 40), "RENDER: cannot decode the picture 'main'"},
  };
  for (auto& p : pictures) {
    testsupport::LogRecorder log;
    // With no frames in the table, none can clash with the picture, so the single error has to be
    // about the picture.
    EXPECT_FALSE(SpriteAtlas::FromMemory(R"({"frames": []})", p.bytes, "main")) << p.says;
    EXPECT_EQ(log.Count(LogType::Error), 1) << p.says;
    EXPECT_TRUE(log.Contains(p.says)) << p.says;
  }
}

}  // namespace
