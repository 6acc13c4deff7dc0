// Sprite files: the PNG, its side file of pixels per unit, pivot, border and
// physics outlines, loading through Resources and prefab fields.
#include <gtest/gtest.h>

#include <cmath>

#include <SDL.h>
#include <SDL_image.h>

#include <filesystem>
#include <fstream>

#include "engine/assets/resources.h"
#include "engine/core/game_object.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_renderer.h"
#include "tests/support/fixtures.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// A scratch assets folder with Sprites/<name>.png (+ .json) written by the test.
class SpriteFilesTest : public testsupport::EngineTest {
protected:
  // The old root is saved before it is replaced, and the process id in the folder name keeps test
  // processes running side by side out of each other's files.
  void SetUp() override {
    EngineTest::SetUp();
    oldRoot = Resources::Root();
    root = fs::temp_directory_path() / ("drovik-sprites-" + std::to_string(::getpid()));
    fs::create_directories(root / "Sprites");
    Resources::SetRoot(root.string());
  }
  // The root is put back before the folder goes, so Resources is not left pointing at a deleted
  // path.
  void TearDown() override {
    Resources::SetRoot(oldRoot);
    fs::remove_all(root);
    EngineTest::TearDown();
  }
  // Tests depend on the size alone; the fill is one opaque colour. A failed ASSERT leaves only
  // this helper, not the test that called it.
  void WritePng(const std::string& name, int w, int h) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 10, 200, 30, 255));
    ASSERT_EQ(IMG_SavePNG(s, (root / "Sprites" / (name + ".png")).c_str()), 0);
    SDL_FreeSurface(s);
  }
  // The text is written unchecked, so a test can store broken JSON. The temporary stream closes at
  // the end of the statement, which puts the whole file on disk before the next load.
  void WriteJson(const std::string& name, const std::string& text) {
    std::ofstream(root / "Sprites" / (name + ".json")) << text;
  }
  // Assets root in force before the test, needed by TearDown.
  std::string oldRoot;
  fs::path root;
};

TEST_F(SpriteFilesTest, SideFileSetsUnitsPivotBorderAndOutlines) {
  WritePng("Candy", 200, 100);
  WriteJson("Candy", R"({"pixelsPerUnit": 50, "pivot": [0.25, 0.5], "border": [10, 20, 30, 40],
                          "physicsShape": [[[0, 50], [-50, -50], [100, 0]], [[0, 0], [25, 0], [0, 25]]]})");
  auto s = Resources::Load<Sprite>("Sprites/Candy");
  ASSERT_TRUE(s);
  EXPECT_EQ(s->name, "Sprites/Candy");
  EXPECT_EQ(s->rect(), (Rect{0, 0, 200, 100}));
  EXPECT_FLOAT_EQ(s->pixelsPerUnit(), 50);
  // The side file gives the pivot as a fraction: 0.25 * 200 = 50 and 0.5 * 100 = 50.
  EXPECT_EQ(s->pivot(), (Vector2{50, 50})) << "pivot in pixels of the rect";
  EXPECT_EQ(s->border(), (SpriteBorder{10, 20, 30, 40}));
  // 4 × 2 units with the pivot a quarter from the left: the centre lies 1 unit right of it.
  Bounds b = s->bounds();
  EXPECT_FLOAT_EQ(b.center.x, 1.f);
  EXPECT_FLOAT_EQ(b.center.y, 0.f);
  // Extents are half sizes in units: 200 / 50 / 2 = 2 across and 100 / 50 / 2 = 1 up.
  EXPECT_FLOAT_EQ(b.extents.x, 2.f);
  EXPECT_FLOAT_EQ(b.extents.y, 1.f);

  ASSERT_EQ(s->GetPhysicsShapeCount(), 2);
  std::vector<Vector2> pts;
  ASSERT_EQ(s->GetPhysicsShape(0, pts), 3);
  // With 50 pixels per unit, [0, 50] becomes (0, 1), [-50, -50] becomes (-1, -1) and [100, 0]
  // becomes (2, 0).
  EXPECT_EQ(pts[0], (Vector2{0, 1})) << "pixels / pixelsPerUnit, relative to the pivot";
  EXPECT_EQ(pts[1], (Vector2{-1, -1}));
  EXPECT_EQ(pts[2], (Vector2{2, 0}));
  // An index past the last outline returns 0 and also empties the vector, which still held the
  // three points of outline 0.
  EXPECT_EQ(s->GetPhysicsShape(5, pts), 0);
  EXPECT_TRUE(pts.empty());
  EXPECT_EQ(Resources::Load<Sprite>("Sprites/Candy"), s) << "loads are cached";
}

TEST_F(SpriteFilesTest, WithoutSideFileTheDefaultsApply) {
  WritePng("Plain", 64, 32);
  auto s = Resources::Load<Sprite>("Sprites/Plain");
  ASSERT_TRUE(s);
  EXPECT_FLOAT_EQ(s->pixelsPerUnit(), 100);
  EXPECT_EQ(s->normalizedPivot(), (Vector2{0.5f, 0.5f}));
  EXPECT_FLOAT_EQ(s->bounds().center.x, 0);
  // Half of 64 pixels at the default 100 per unit: 64 / 100 / 2 = 0.32.
  EXPECT_FLOAT_EQ(s->bounds().extents.x, 0.32f);
  EXPECT_EQ(s->GetPhysicsShapeCount(), 0);
  EXPECT_TRUE(s->border().IsZero());
}

// One faulty side file and what must be left of it. Faults are mostly contained: TextPivot loses
// its pivot but keeps its 20 units, and NegativeUnits falls back to 100 but keeps its outline.
struct BadSideCase {
  const char* name;
  const char* json;
  float ppu;            // what survives
  // Outlines left once the bad ones are dropped; BrokenOutline lists two and keeps the second.
  int shapes;
};

class BadSideFileTest : public SpriteFilesTest, public ::testing::WithParamInterface<BadSideCase> {};

TEST_P(BadSideFileTest, BadValuesAreReportedAndTheSpriteStillLoads) {
  const BadSideCase& c = GetParam();
  WritePng("Odd", 40, 40);
  WriteJson("Odd", c.json);
  // Has to exist before the load, since the load is what reports the bad values.
  testsupport::LogRecorder log;
  auto s = Resources::Load<Sprite>("Sprites/Odd");
  ASSERT_TRUE(s);
  EXPECT_FLOAT_EQ(s->pixelsPerUnit(), c.ppu);
  EXPECT_EQ(s->GetPhysicsShapeCount(), c.shapes);
  EXPECT_TRUE(log.Contains("RENDER:"));
  EXPECT_TRUE(log.Contains("Sprites/Odd"));
  // Guards against overflow: 40 pixels at 1e-40 per unit would be 4e41 units, and a pivot of 1e38
  // on a 40 pixel side would be 4e39, both past the float limit of about 3.4e38.
  Bounds b = s->bounds();
  EXPECT_TRUE(std::isfinite(b.extents.x) && std::isfinite(b.extents.y) && std::isfinite(b.center.x) &&
              std::isfinite(b.center.y));
}

// PivotPastFloat expects 100 although its own 20 is a valid number: a pivot that overflows the
// bounds takes the units down with it. OutlinePastFloat keeps its 0.01, because only the outline
// overflows (3e38 / 0.01). The last argument names each test after its case, so names must be
// unique and made of characters GoogleTest accepts.
INSTANTIATE_TEST_SUITE_P(
    SideFiles, BadSideFileTest,
    ::testing::Values(BadSideCase{"NotJson", "{pixelsPerUnit: ", 100, 0},
                      BadSideCase{"NegativeUnits", R"({"pixelsPerUnit": -4, "physicsShape": [[[0,0],[1,0],[0,1]]]})", 100, 1},
                      BadSideCase{"TextPivot", R"({"pixelsPerUnit": 20, "pivot": "middle"})", 20, 0},
                      BadSideCase{"BorderTooWide", R"({"pixelsPerUnit": 20, "border": [30, 0, 30, 0]})", 20, 0},
                      BadSideCase{"BrokenOutline", R"({"physicsShape": [[[0,0],[1,"x"]], [[0,0],[4,0],[0,4]]]})", 100, 1},
                      BadSideCase{"NotAnObject", "[1, 2, 3]", 100, 0},
                      // Units so small that the bounds or the outlines would leave the float range.
                      BadSideCase{"UnitsNearZero", R"({"pixelsPerUnit": 1e-40})", 100, 0},
                      BadSideCase{"UnitsPastFloat", R"({"pixelsPerUnit": 1e300})", 100, 0},
                      BadSideCase{"PivotPastFloat", R"({"pixelsPerUnit": 20, "pivot": [1e38, 0.5]})", 100, 0},
                      BadSideCase{"OutlinePastFloat", R"({"pixelsPerUnit": 0.01, "physicsShape": [[[0,0],[3e38,0],[0,1]]]})", 0.01f, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SpriteFilesTest, MissingOrUnreadableImageGivesAnEmptySprite) {
  testsupport::LogRecorder log;
  EXPECT_FALSE(Resources::Load<Sprite>("Sprites/Nowhere"));
  EXPECT_TRUE(log.Contains("ASSET:"));
  // The file exists but holds no image, so the fault shows up in decoding, under RENDER:, and not
  // in the lookup, under ASSET:.
  std::ofstream(root / "Sprites" / "Garbage.png") << "not a png at all";
  EXPECT_FALSE(Resources::Load<Sprite>("Sprites/Garbage"));
  EXPECT_TRUE(log.Contains("RENDER:"));
  // A path that climbs out of the assets root gives an empty sprite too.
  EXPECT_FALSE(Resources::Load<Sprite>("../outside"));
}

TEST_F(SpriteFilesTest, PrefabFieldNamesTheSpriteByPath) {
  WritePng("Candy", 100, 100);
  fs::create_directories(root / "Prefabs");
  std::ofstream(root / "Prefabs" / "Piece.prefab.json") << R"({"name": "Piece", "components": [
      {"type": "SpriteRenderer", "sprite": "Sprites/Candy", "sortingOrder": 3, "color": [1, 0, 0, 0.5]}],
    "children": [{"name": "Ghost", "components": [{"type": "SpriteRenderer", "sprite": "Sprites/Missing"}]}]})";
  testsupport::LogRecorder log;
  GameObject* tpl = Resources::LoadPrefab("Prefabs/Piece");
  ASSERT_TRUE(tpl) << "a missing sprite does not sink the template";
  // The checks run on an instance, so they also show that the sprite, order and colour carry over
  // from the template.
  GameObject* piece = Instantiate(tpl);
  auto* sr = piece->GetComponent<SpriteRenderer>();
  ASSERT_TRUE(sr);
  ASSERT_TRUE(sr->sprite);
  EXPECT_EQ(sr->sprite->name, "Sprites/Candy");
  EXPECT_EQ(sr->sortingOrder, 3);
  EXPECT_FLOAT_EQ(sr->color.a, 0.5f);
  // The child keeps its renderer; only the sprite field stays empty when the path leads nowhere.
  auto* ghost = piece->transform()->Find("Ghost")->gameObject()->GetComponent<SpriteRenderer>();
  EXPECT_FALSE(ghost->sprite);
  EXPECT_TRUE(log.Contains("Sprites/Missing"));
}

TEST(SpriteCreate, RefusesRectsOutsideTheTextureAndBadNumbers) {
  auto tex = Texture::Solid(10, 10, Color::white());
  testsupport::LogRecorder log;
  EXPECT_TRUE(Sprite::Create(tex, {0, 0, 10, 10}));
  // Starts inside the texture but ends at 5 + 10 = 15, past its width of 10.
  EXPECT_FALSE(Sprite::Create(tex, {5, 0, 10, 10}));
  EXPECT_FALSE(Sprite::Create(tex, {0, 0, 10, 10}, {NAN, 0.5f}));
  EXPECT_FALSE(Sprite::Create(tex, {0, 0, 10, 10}, {0.5f, 0.5f}, 0.f));
  EXPECT_FALSE(Sprite::Create(nullptr, {0, 0, 10, 10}));
  // One error for each of the four refusals, and none for the rect that covers the texture
  // exactly.
  EXPECT_EQ(log.Count(LogType::Error), 4);
}

TEST(SpriteCreate, RegionOfAnAtlasHasItsOwnUvs) {
  auto tex = Texture::Solid(200, 100, Color::white());
  auto s = Sprite::Create(tex, {50, 25, 100, 50});
  ASSERT_TRUE(s);
  Rect uv = s->uvRect();
  // The rect divided by the texture size: 50 / 200 and 25 / 100 for the corner, 100 / 200 and 50 /
  // 100 for the size.
  EXPECT_FLOAT_EQ(uv.x, 0.25f);
  EXPECT_FLOAT_EQ(uv.y, 0.25f);
  EXPECT_FLOAT_EQ(uv.width, 0.5f);
  EXPECT_FLOAT_EQ(uv.height, 0.5f);
}

}  // namespace
