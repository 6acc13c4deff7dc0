// Off-screen frames: sprites, meshes, draw order, cameras and overlay passes
// drawn by the software renderer, checked pixel by pixel.
#include <gtest/gtest.h>

#include <SDL_image.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/core/game_object.h"
#include "engine/render/camera.h"
#include "engine/render/graphics.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/screen.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_renderer.h"
#include "tests/support/fixtures.h"

using namespace engine;

namespace {

constexpr Color BLUE{0, 0, 1, 1};
constexpr Color RED{1, 0, 0, 1};
constexpr Color GREEN{0, 1, 0, 1};
constexpr Color WHITE{1, 1, 1, 1};
constexpr Color YELLOW{1, 1, 0, 1};

::testing::AssertionResult Near(Color got, Color want) {
  // The largest channel difference decides and alpha is left out, so a test that cares about
  // transparency compares with EXPECT_EQ instead. A limit of 0.03 is about 7.6 steps of an 8-bit
  // channel: a pixel 7 steps off still matches, one 8 steps off does not.
  float d = std::max({std::fabs(got.r - want.r), std::fabs(got.g - want.g), std::fabs(got.b - want.b)});
  if (d < 0.03f) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got (" << got.r << ", " << got.g << ", " << got.b << ") want (" << want.r
                                       << ", " << want.g << ", " << want.b << ")";
}

// A 64 × 64 image: top-left red, top-right green, bottom-left blue, bottom-right white.
std::shared_ptr<Texture> QuadrantTexture() {
  const int n = 64;
  const uint8_t colours[4][4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}};
  std::vector<uint8_t> px;
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      // The two comparisons make a 0 to 3 index in reading order. Pixel (40, 10) gives 0 * 2 + 1 =
      // 1, green; pixel (10, 40) gives 1 * 2 + 0 = 2, blue. Row 0 is the top row of the image.
      const uint8_t* c = colours[(y >= n / 2) * 2 + (x >= n / 2)];
      px.insert(px.end(), c, c + 4);
    }
  return Texture::FromPixels(n, n, px.data());
}

// 100 × 200 pixels, a camera at the origin showing 5 × 10 units: 20 pixels a unit.
class OffscreenTest : public testsupport::EngineTest {
protected:
  // The base fixture is set up first and the target is enabled before any object exists.
  // orthographicSize is half the visible height, so 5 shows 10 units over 200 pixels, and world
  // (0, 0) lands on pixel (50, 100). The sample points in the tests are worked out from these
  // numbers, so a change here moves them all. A failed ASSERT in SetUp keeps the test body from
  // running.
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_TRUE(Graphics::EnableOffscreen(100, 200));
    GameObject* go = GameObject::Create("Main Camera");
    go->tag = "MainCamera";
    go->transform()->SetPosition({0, 0, -10});
    cam = go->AddComponent<Camera>();
    cam->orthographicSize = 5;
    cam->backgroundColor = BLUE;
  }
  // The reverse of SetUp: the target is given up before the base fixture is torn down.
  void TearDown() override {
    Graphics::DisableOffscreen();
    EngineTest::TearDown();
  }
  // The pixels-per-unit value is half the texture's width, so a 32-pixel square gets 16 pixels a
  // unit and a 64-pixel one gets 32, and both come out 2 units wide. With the pivot at the middle,
  // pos is the centre and the sprite reaches 1 unit to each side. The returned renderer lets a
  // test change it between frames.
  SpriteRenderer* AddSprite(const char* name, std::shared_ptr<Texture> tex, Vector3 pos, int order) {
    GameObject* go = GameObject::Create(name);
    go->transform()->SetPosition(pos);
    auto* sr = go->AddComponent<SpriteRenderer>();
    // Any texture, drawn 2 × 2 units.
    sr->sprite = Sprite::Create(tex, {0, 0, float(tex->width()), float(tex->height())}, {0.5f, 0.5f}, tex->width() / 2.f);
    sr->sortingOrder = order;
    return sr;
  }
  // Goes through the main camera's own projection: world (-0.5, 2.5) becomes pixel (40, 150),
  // counted from the bottom left. It reads the last picture drawn, so a change to the scene shows
  // only after another Frames call.
  Color At(Vector3 world) {
    Vector3 s = cam->WorldToScreenPoint(world);
    return Graphics::ReadPixel(int(s.x), int(s.y));
  }
  Camera* cam = nullptr;
};

TEST_F(OffscreenTest, BackgroundFillsTheFrame) {
  Frames(1);
  EXPECT_EQ(Screen::width(), 100);
  EXPECT_TRUE(Near(Graphics::ReadPixel(0, 0), BLUE));
  EXPECT_TRUE(Near(Graphics::ReadPixel(99, 199), BLUE));
  // Valid columns are 0 to 99, so 100 is the first one outside. The comparison is exact because
  // Near would not look at the alpha.
  EXPECT_EQ(Graphics::ReadPixel(100, 0), Color::clear()) << "outside the frame";
}

TEST_F(OffscreenTest, SpriteKeepsItsImageUprightAndFlips) {
  // Centred at (0, 2), the sprite covers x from -1 to 1 and y from 1 to 3. The four sample points
  // below are the middles of its quadrants, half a unit from every colour edge, so rounding to a
  // pixel cannot change the result.
  SpriteRenderer* sr = AddSprite("quad", QuadrantTexture(), {0, 2, 0}, 0);
  Frames(1);
  EXPECT_TRUE(Near(At({-0.5f, 2.5f, 0}), RED)) << "top-left of the image is top-left on screen";
  EXPECT_TRUE(Near(At({0.5f, 2.5f, 0}), GREEN));
  EXPECT_TRUE(Near(At({-0.5f, 1.5f, 0}), BLUE));
  EXPECT_TRUE(Near(At({0.5f, 1.5f, 0}), WHITE));
  EXPECT_TRUE(Near(At({1.5f, 2.f, 0}), BLUE)) << "background beside the 2-unit sprite";

  sr->flipX = true;
  Frames(1);
  EXPECT_TRUE(Near(At({0.5f, 2.5f, 0}), RED));
  // flipX is taken back first, so that flipY acts alone: red goes from the top left to the bottom
  // left. With both set it would be at the bottom right.
  sr->flipX = false;
  sr->flipY = true;
  Frames(1);
  EXPECT_TRUE(Near(At({-0.5f, 1.5f, 0}), RED));
}

TEST_F(OffscreenTest, TintScaleAndRotationFollowTheObject) {
  // The texture is white so that the tint alone gives the colour: white times yellow is yellow.
  SpriteRenderer* sr = AddSprite("white", Texture::Solid(32, 32, WHITE), {0, 0, 0}, 0);
  sr->color = YELLOW;
  // The 2 × 2 sprite becomes 4 × 2, reaching 2 units sideways and 1 up. So 1.8 across and 0.8 up
  // are inside, and 1.2 up is outside. After the quarter turn below the two reaches swap.
  sr->transform()->SetLocalScale({2, 1, 1});
  Frames(1);
  EXPECT_TRUE(Near(At({1.8f, 0, 0}), YELLOW)) << "scaled to 4 units wide";
  EXPECT_TRUE(Near(At({0, 0.8f, 0}), YELLOW));
  EXPECT_TRUE(Near(At({0, 1.2f, 0}), BLUE));
  sr->transform()->SetRotation(90);
  Frames(1);
  EXPECT_TRUE(Near(At({0, 1.8f, 0}), YELLOW)) << "turned upright";
  EXPECT_TRUE(Near(At({1.8f, 0, 0}), BLUE));
}

TEST_F(OffscreenTest, SlicedSpriteKeepsItsBorderAtNaturalSize) {
  // 64 × 64: a 16-pixel red frame around a white centre; 32 pixels a unit.
  std::vector<uint8_t> px;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      // The white centre is columns and rows 16 to 47, which leaves a frame 16 pixels wide on each
      // side, the same as the border given to the sprite below.
      bool frame = x < 16 || y < 16 || x >= 48 || y >= 48;
      px.insert(px.end(), {255, uint8_t(frame ? 0 : 255), uint8_t(frame ? 0 : 255), 255});
    }
  auto tex = Texture::FromPixels(64, 64, px.data());
  GameObject* go = GameObject::Create("panel");
  auto* sr = go->AddComponent<SpriteRenderer>();
  sr->sprite = Sprite::Create(tex, {0, 0, 64, 64}, {0.5f, 0.5f}, 32.f, {16, 16, 16, 16});
  sr->drawMode = SpriteDrawMode::Sliced;
  // In sliced mode this size replaces the natural 2 × 2 units. The border stays 16 / 32 = 0.5
  // unit, so on the right it covers x from 1.5 to 2. Plain stretching would widen it to 1 unit,
  // from 1 to 2, and the sample at 1.2 would then be red instead of white.
  sr->size = {4, 2};
  Frames(1);
  EXPECT_TRUE(Near(At({1.8f, 0, 0}), RED)) << "right border, half a unit wide";
  EXPECT_TRUE(Near(At({1.2f, 0, 0}), WHITE)) << "the centre stretches, the border does not";
  EXPECT_TRUE(Near(At({0, 0.8f, 0}), RED));
  EXPECT_TRUE(Near(At({2.2f, 0, 0}), BLUE));
  // Extents are half sizes: a size of 4 × 2 gives 2 and 1, so the bounds follow the sliced size
  // and not the sprite's natural one.
  Bounds b = sr->bounds();
  EXPECT_NEAR(b.extents.x, 2.f, 1e-4f);
  EXPECT_NEAR(b.extents.y, 1.f, 1e-4f);
}

// One row of the draw-order table. The rows are filled by position, so the order of the fields
// matters: both orders, both depths, both layers, then the colour. The name becomes part of the
// test's name, so it must be unique and made of letters, digits or underscores.
struct OrderCase {
  const char* name;
  int redOrder, greenOrder;
  float redZ, greenZ;
  int redLayer, greenLayer;
  Color expected;  // colour where the two overlap
};

// Takes the target, camera and helpers from OffscreenTest and adds only the table row, read with
// GetParam.
class DrawOrderTest : public OffscreenTest, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(DrawOrderTest, OverlapShowsTheSpriteDrawnLast) {
  const OrderCase& c = GetParam();
  // Red covers x from -2 to 0 and green from -1 to 1, so they share -1 to 0. Red must be created
  // first: the case where everything is equal expects the later object, green, on top.
  SpriteRenderer* red = AddSprite("red", Texture::Solid(32, 32, RED), {-1, 0, c.redZ}, c.redOrder);
  SpriteRenderer* green = AddSprite("green", Texture::Solid(32, 32, GREEN), {0, 0, c.greenZ}, c.greenOrder);
  red->sortingLayer = c.redLayer;
  green->sortingLayer = c.greenLayer;
  Frames(1);
  EXPECT_TRUE(Near(At({-0.5f, 0, 0}), c.expected));
  // These two points are covered by one sprite each. They show that both were drawn, so the colour
  // in the overlap comes from sorting and not from a missing sprite.
  EXPECT_TRUE(Near(At({-1.5f, 0, 0}), RED));
  EXPECT_TRUE(Near(At({0.5f, 0, 0}), GREEN));
}

// The camera stands at z = -10, so a sprite at z = -1 is 9 units away and nearer than one at 0. In
// the last case red has order 5 against 0 but green has layer 1 against 0, and green wins: the
// layer is compared before the order.
INSTANTIATE_TEST_SUITE_P(
    Sorting, DrawOrderTest,
    ::testing::Values(OrderCase{"HigherOrderOnTop", 1, 0, 0, 0, 0, 0, RED},
                      OrderCase{"LowerOrderBelow", 0, 1, 0, 0, 0, 0, GREEN},
                      OrderCase{"SameOrderNearerOnTop", 0, 0, -1, 0, 0, 0, RED},
                      OrderCase{"SameOrderFartherBelow", 0, 0, 0, -1, 0, 0, GREEN},
                      OrderCase{"SameEverythingLaterOnTop", 0, 0, 0, 0, 0, 0, GREEN},
                      OrderCase{"LayerBeatsOrder", 5, 0, 0, 0, 0, 1, GREEN}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OffscreenTest, MeshDrawsItsTextureAndFollowsMovedVertices) {
  GameObject* go = GameObject::Create("soft");
  go->transform()->SetPosition({0, -2, 0});
  auto* mesh = go->AddComponent<MeshRenderer>();
  auto tex = QuadrantTexture();
  mesh->sprite = Sprite::Create(tex, {0, 0, 64, 64}, {0.5f, 0.5f}, 32.f);  // 2 × 2 units
  // Two cells each way need 3 × 3 = 9 vertices. The ASSERT after it matters because vertices[8] is
  // written to further down.
  mesh->BuildGrid(2, 2);
  ASSERT_EQ(mesh->vertices.size(), 9u);
  Frames(1);
  EXPECT_TRUE(Near(At({-0.5f, -1.5f, 0}), RED));
  EXPECT_TRUE(Near(At({0.5f, -2.5f, 0}), WHITE));

  // Pull the top-right corner (the last vertex) out to the right: the top edge tilts.
  mesh->vertices[8] = {2.5f, 1.f, 0};
  Frames(1);
  EXPECT_TRUE(Near(At({1.6f, -1.1f, 0}), GREEN)) << "stretched green corner";
  EXPECT_TRUE(Near(At({1.6f, -2.9f, 0}), BLUE)) << "the bottom row did not move";
}

TEST_F(OffscreenTest, MeshWithVertexColoursOnly) {
  auto* mesh = GameObject::Create("tri")->AddComponent<MeshRenderer>();
  // The triangle has its base at y = -4 and its tip at the origin. At y = -3 it is 1.5 units wide
  // to each side, so x = 0 is inside; at y = -0.5 it is only 0.25, so x = -1.8 is outside. No
  // sprite is set, so the colour comes from the vertices.
  mesh->vertices = {{-2, -4, 0}, {2, -4, 0}, {0, 0, 0}};
  mesh->uv = {{0, 0}, {0, 0}, {0, 0}};
  mesh->colors = {YELLOW, YELLOW, YELLOW};
  mesh->triangles = {0, 1, 2};
  Frames(1);
  EXPECT_TRUE(Near(At({0, -3, 0}), YELLOW));
  EXPECT_TRUE(Near(At({-1.8f, -0.5f, 0}), BLUE)) << "outside the triangle";
}

TEST_F(OffscreenTest, BrokenMeshIsSkippedWithOneWarning) {
  testsupport::LogRecorder log;
  auto* mesh = GameObject::Create("broken")->AddComponent<MeshRenderer>();
  mesh->vertices = {{-2, -4, 0}, {2, -4, 0}, {0, 0, 0}};
  mesh->uv = {{0, 0}, {0, 0}, {0, 0}};
  // Index 7 points past the three vertices, whose valid indices are 0 to 2. The whole mesh is left
  // out, and the pixel inside its outline stays blue.
  mesh->triangles = {0, 1, 7};
  // Three frames with the same broken mesh must give one warning in all, not one a frame.
  Frames(3);
  EXPECT_TRUE(Near(At({0, -3, 0}), BLUE));
  EXPECT_EQ(log.Count(LogType::Warning), 1);
  EXPECT_TRUE(log.Contains("broken"));
  // The indices are put right in the next line, so the coordinate that is not a number is the only
  // thing left for Validate to refuse.
  mesh->vertices[2] = {0, NAN, 0};
  mesh->triangles = {0, 1, 2};
  EXPECT_FALSE(mesh->Validate());
}

TEST_F(OffscreenTest, CamerasDrawInDepthOrderWithTheirMasksAndViewports) {
  AddSprite("red", Texture::Solid(32, 32, RED), {0, 0, 0}, 0);  // layer 0, at the centre
  GameObject* go = GameObject::Create("hud camera");
  go->transform()->SetPosition({0, 0, -10});
  Camera* second = go->AddComponent<Camera>();
  second->orthographicSize = 5;
  second->depth = 1;
  // The rectangle is in fractions of the screen: x from 0.5 with width 0.5 is pixel columns 50 to
  // 99. The red sprite covers columns 30 to 69, so it lies across the edge, and the samples at 45
  // and 55 fall on either side of it.
  second->rect = {0.5f, 0, 0.5f, 1};  // right half of the screen
  second->backgroundColor = GREEN;
  // The red sprite is on layer 0, bit 0, which this mask leaves out. The second camera therefore
  // clears its half to green and draws nothing over it.
  second->cullingMask = 1 << 5;  // sees layer 5 only
  Frames(1);
  EXPECT_TRUE(Near(Graphics::ReadPixel(45, 100), RED)) << "left of centre: the main camera's red sprite";
  EXPECT_TRUE(Near(Graphics::ReadPixel(55, 100), GREEN)) << "right half: cleared by the later camera";

  second->depth = -1;  // now drawn first, so the main camera covers it everywhere
  Frames(1);
  EXPECT_TRUE(Near(Graphics::ReadPixel(55, 100), RED));
  EXPECT_TRUE(Near(Graphics::ReadPixel(90, 100), BLUE));
}

TEST_F(OffscreenTest, OverlayPassesDrawOverTheWorldInTheirOrder) {
  AddSprite("red", Texture::Solid(32, 32, RED), {0, 0, 0}, 100);
  // The pass with the higher number is added first, so the result shows that the number decides
  // and not the order of adding. Rectangles use the same pixel coordinates as ReadPixel. Green
  // covers 40 to 49 by 90 to 99, inside the white 40 to 59 by 90 to 109, and both lie on the
  // sprite, whose sorting order of 100 does not lift it over an overlay.
  int late = Graphics::AddOverlayPass(20, [] { Graphics::FillRect({40, 90, 10, 10}, GREEN); });
  int early = Graphics::AddOverlayPass(10, [] {
    Graphics::FillRect({40, 90, 20, 20}, WHITE);
    Graphics::DrawTexture(*Texture::Solid(1, 1, YELLOW), {0, 0, 10, 10});
  });
  Frames(1);
  // Removing a pass does not touch the picture already drawn, so the reads below still see both.
  // The next Frames call draws without them and the sprite shows again.
  Graphics::RemoveOverlayPass(late);
  Graphics::RemoveOverlayPass(early);
  EXPECT_TRUE(Near(Graphics::ReadPixel(45, 95), GREEN)) << "order 20 after order 10";
  EXPECT_TRUE(Near(Graphics::ReadPixel(55, 105), WHITE)) << "overlay over a world sprite";
  EXPECT_TRUE(Near(Graphics::ReadPixel(5, 5), YELLOW));
  Frames(1);
  EXPECT_TRUE(Near(Graphics::ReadPixel(45, 95), RED)) << "removed passes no longer draw";
}

TEST_F(OffscreenTest, ClipRectLimitsOverlayDrawing) {
  int pass = Graphics::AddOverlayPass(0, [] {
    // The fill asks for the full 100 columns but only 0 to 49 lie in the clip, so column 10 turns
    // white and column 90 keeps the background. The clip is lifted again before the pass ends.
    Graphics::SetClipRect(Rect{0, 0, 50, 200});
    Graphics::FillRect({0, 0, 100, 200}, WHITE);
    Graphics::SetClipRect(std::nullopt);
  });
  Frames(1);
  Graphics::RemoveOverlayPass(pass);
  EXPECT_TRUE(Near(Graphics::ReadPixel(10, 100), WHITE));
  EXPECT_TRUE(Near(Graphics::ReadPixel(90, 100), BLUE));
}

TEST_F(OffscreenTest, SavedPngHoldsTheFrame) {
  AddSprite("quad", QuadrantTexture(), {0, 2, 0}, 0);
  Frames(1);
  std::string path = (std::filesystem::temp_directory_path() / "drovik_render_test.png").string();
  ASSERT_TRUE(Graphics::SavePNG(path));
  auto png = Texture::LoadFile(path);
  ASSERT_TRUE(png);
  EXPECT_EQ(png->width(), 100);
  EXPECT_EQ(png->height(), 200);
  // The point maps to screen pixel (40, 150), which is row 199 - 150 = 49 of the file. Without
  // turning the row round, row 150 would be read, which is background and not red.
  Vector3 s = cam->WorldToScreenPoint({-0.5f, 2.5f, 0});
  // PNG rows run from the top; screen rows from the bottom.
  EXPECT_TRUE(Near(png->GetPixel(int(s.x), 199 - int(s.y)), RED));
  EXPECT_TRUE(Near(png->GetPixel(0, 0), BLUE));
  std::filesystem::remove(path);
}

TEST_F(OffscreenTest, ScreenResizeResizesTheTarget) {
  Screen::SetResolution(60, 80);
  Frames(1);
  // The last pixel of a 60 × 80 target is (59, 79), so this pair of reads pins the new size from
  // both sides.
  EXPECT_TRUE(Near(Graphics::ReadPixel(59, 79), BLUE));
  EXPECT_EQ(Graphics::ReadPixel(60, 80), Color::clear());
}

// Leaves out EnableOffscreen, so the tests here run on the Null backend.
class NullBackendTest : public testsupport::EngineTest {};

TEST_F(NullBackendTest, HeadlessDrawsNothingAndRefusesToSave) {
  ASSERT_EQ(Graphics::backend(), GraphicsBackend::Null);
  EXPECT_FALSE(Graphics::isDrawing());
  // Compared with a count taken beforehand, so frames drawn earlier in the same process do not
  // matter.
  int before = Graphics::framesDrawn();
  GameObject::Create("cam")->AddComponent<Camera>();
  Frames(2);
  EXPECT_EQ(Graphics::framesDrawn(), before);
  testsupport::LogRecorder log;
  EXPECT_FALSE(Graphics::SavePNG((std::filesystem::temp_directory_path() / "never.png").string()));
  EXPECT_TRUE(log.Contains("RENDER:"));
}

// Headless, a PNG file's pixels wait until something needs them: the size
// comes from the file's header, the pixels read are the file's, and a file
// whose pixels are broken logs one error and reads as clear.
TEST_F(NullBackendTest, PngPixelsAreDecodedWhenFirstNeeded) {
  const auto dir = std::filesystem::temp_directory_path();
  const std::string good = (dir / "drovik_deferred.png").string();
  const std::string broken = (dir / "drovik_deferred_broken.png").string();
  const std::string text = (dir / "drovik_deferred.txt").string();
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 40, 20, 32, SDL_PIXELFORMAT_RGBA32);
  ASSERT_NE(s, nullptr);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 40; ++x) {
      // Rows are stepped by the surface's pitch, which is in bytes and may be larger than 40 * 4.
      // RGBA32 means red, green, blue, alpha in memory on any byte order, which is what the memcpy
      // relies on.
      uint8_t* p = static_cast<uint8_t*>(s->pixels) + y * s->pitch + x * 4;
      const uint8_t px[4] = {uint8_t(x < 20 ? 255 : 0), 0, uint8_t(x < 20 ? 0 : 255), 255};
      std::memcpy(p, px, 4);
    }
  ASSERT_EQ(IMG_SavePNG(s, good.c_str()), 0);
  SDL_FreeSurface(s);
  std::ifstream in(good, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The first 33 bytes of a PNG are the 8-byte signature and the whole header chunk: 4 length, 4
  // type, 13 data, 4 checksum. The size can still be read from this file, but what follows is no
  // chunk at all, so decoding must fail.
  std::ofstream(broken, std::ios::binary) << bytes.substr(0, 33) << std::string(64, 'x');
  std::ofstream(text) << "not a picture";

  auto tex = Texture::LoadFile(good);
  ASSERT_TRUE(tex);
  // Must be asked before the first GetPixel, since that call is what brings the pixels in.
  EXPECT_FALSE(tex->IsDecoded());
  EXPECT_EQ(tex->width(), 40);
  EXPECT_EQ(tex->height(), 20);
  EXPECT_TRUE(Near(tex->GetPixel(5, 10), RED));
  EXPECT_TRUE(Near(tex->GetPixel(35, 10), BLUE));
  EXPECT_TRUE(tex->IsDecoded());

  testsupport::LogRecorder log;
  auto bad = Texture::LoadFile(broken);
  ASSERT_TRUE(bad) << "the header is sound";
  EXPECT_EQ(bad->width(), 40);
  EXPECT_EQ(bad->GetPixel(5, 10), Color::clear());
  // A second read of the broken picture must not log again: the count below expects one error for
  // both reads.
  EXPECT_EQ(bad->GetPixel(6, 10), Color::clear());
  EXPECT_FALSE(bad->IsValid());
  EXPECT_EQ(log.Count(LogType::Error), 1);
  EXPECT_TRUE(log.Contains("RENDER: cannot load the image '" + broken + "'"));
  EXPECT_FALSE(Texture::LoadFile(text)) << "not a PNG file: refused at once";
  EXPECT_EQ(log.Count(LogType::Error), 2);
  for (const std::string& f : {good, broken, text}) std::filesystem::remove(f);
}

TEST_F(NullBackendTest, OffscreenSizeIsChecked) {
  testsupport::LogRecorder log;
  EXPECT_FALSE(Graphics::EnableOffscreen(0, 100));
  // Zero and negative sizes are refused on either side, and a refusal leaves the backend as it
  // was.
  EXPECT_FALSE(Graphics::EnableOffscreen(100, -5));
  EXPECT_EQ(Graphics::backend(), GraphicsBackend::Null);
  EXPECT_TRUE(log.Contains("RENDER:"));
}

}  // namespace

namespace {

// A small PNG file whose header claims 60000 x 60000 pixels (some 14 GB decoded).
std::string HugeClaimFile(const std::string& name) {
  const std::string path = (std::filesystem::temp_directory_path() / name).string();
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 32, SDL_PIXELFORMAT_RGBA32);
  IMG_SavePNG(s, path.c_str());
  SDL_FreeSurface(s);
  // Opening for both reading and writing keeps the existing bytes, so the header can be changed in
  // place.
  std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
  const unsigned char side[4] = {0x00, 0x00, 0xea, 0x60};  // 60000, big-endian
  // Width starts at byte 16, after the 8-byte signature and the chunk's 4-byte length and 4-byte
  // type; height follows at 20. The bytes ea 60 are 234 * 256 + 96 = 60000.
  f.seekp(16);
  f.write(reinterpret_cast<const char*>(side), 4);
  f.write(reinterpret_cast<const char*>(side), 4);
  // The chunk's CRC (over its type and data) made right again, so that a decoder takes the claim.
  f.seekg(12);
  // The 4 type bytes and 13 data bytes the checksum covers, read from offset 12. A file stream
  // needs a seek between writing and reading, so the seeks here are required even where the
  // position would be right.
  unsigned char chunk[17];
  f.read(reinterpret_cast<char*>(chunk), 17);
  uint32_t crc = 0xffffffffu;
  for (unsigned char byte : chunk) {
    crc ^= byte;
    // One step of the reflected CRC-32 that PNG uses. 0 - 1 wraps to all ones and 0 - 0 stays
    // zero, so the polynomial is mixed in only when the bit shifted out was 1.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
  }
  crc ^= 0xffffffffu;
  const unsigned char sum[4] = {uint8_t(crc >> 24), uint8_t(crc >> 16), uint8_t(crc >> 8), uint8_t(crc)};
  // The checksum follows what it covers, at 12 + 17 = 29, and is stored high byte first. The
  // stream closes when the function returns, so the caller finds the finished file.
  f.seekp(29);
  f.write(reinterpret_cast<const char*>(sum), 4);
  return path;
}

// The process's peak resident memory in kB, from Linux's status file. The peak does not fall when
// memory is freed, so a large buffer that was filled and released still shows. Gives 0 when the
// entry cannot be read.
long PeakKb() {
  std::ifstream in("/proc/self/status");
  std::string key;
  long kb = 0;
  while (in >> key)
    if (key == "VmHWM:") in >> kb;
  return kb;
}

// Loads the file, checks the refusal and deletes it. The limit is 256 MB against the 14 GB
// claimed, which leaves room for ordinary allocations.
void ExpectRefusedFromItsHeader(const std::string& path) {
  testsupport::LogRecorder log;
  const long before = PeakKb();
  EXPECT_FALSE(Texture::LoadFile(path));
  EXPECT_LT(PeakKb() - before, 256 * 1024) << "nothing the size of the claim was allocated";
  EXPECT_EQ(log.Count(LogType::Error), 1);
  EXPECT_TRUE(log.Contains("RENDER: the picture '" + path + "' is 60000 x 60000 pixels")) << "refused from its header";
  std::filesystem::remove(path);
}

}  // namespace

TEST_F(NullBackendTest, APictureClaimingAHugeSizeIsRefusedFromItsHeader) {
  ExpectRefusedFromItsHeader(HugeClaimFile("drovik_huge_claim_headless.png"));
}

// The same refusal with the software renderer on, where textures are really drawn. It uses a file
// name of its own.
TEST_F(OffscreenTest, APictureClaimingAHugeSizeIsRefusedFromItsHeader) {
  ExpectRefusedFromItsHeader(HugeClaimFile("drovik_huge_claim_drawn.png"));
}
