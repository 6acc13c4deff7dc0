// The soft pieces on the real templates: they wobble visibly, stay inside
// the box and come to rest.
#include <cmath>

#include "engine/render/graphics.h"
#include "tests/game/board/board_fixture.h"

#include "engine/render/mesh_renderer.h"
#include "game/board/soft_object.h"
#include "game/board/soft_sprite.h"

namespace boardtest {
namespace {

using Quorbex::FruitSeriesType;

// Judges pieces by their edge offsets, meshes, joints and bodies while frames are stepped. One
// test spawns each kind alone without simulating it, one drops a single piece and compares it with
// a snapshot of its early shape, and one drops thirty and checks the settled heap. Pieces hang
// under the fixture's anchor, which is also where the speed and position checks look for them.
class SoftBodyTest : public BoardTest {};

// Looks only at the anchor's direct children and skips those without a Fruit; an empty anchor
// gives 0.
float MaxSpeed() {
  float m = 0;
  for (engine::Transform* c : anchor()->children()) {
    auto* f = c->gameObject()->GetComponent<Quorbex::Fruit>();
    if (f) m = std::max(m, f->m_Rigidbody2D()->velocity().magnitude());
  }
  return m;
}

TEST_F(SoftBodyTest, TemplatesGrowWithTheKindAndTheLargestFitsTheBox) {
  float last = 0;
  float boxWidth = fm()->m_FruitXRightLimitValue - fm()->m_FruitXLeftLimitValue;
  for (int k = 0; k < int(FruitSeriesType::SUM_COUNT); ++k) {
    Quorbex::Fruit* f = fm()->SpawnFruit(FruitSeriesType(k), {0, 0, 0}, anchor(), false);
    ASSERT_NE(f, nullptr) << k;
    float width = f->GetRightmostPoint().x - f->GetLeftmostPoint().x;
    EXPECT_GT(width, last) << "kind " << k;
    last = width;
    auto* soft = f->GetComponent<Quorbex::SoftSprite>();
    ASSERT_NE(soft, nullptr);
    ASSERT_TRUE(soft->GetSprite());
    EXPECT_EQ(soft->GetSprite()->rect().width, 256.f);
    // Removed at once, so the next kind is not spawned on top of this one at the origin.
    engine::DestroyImmediate(f->gameObject());
  }
  EXPECT_LT(last, boxWidth / 3) << "the largest candy fits the box comfortably";
}

TEST_F(SoftBodyTest, LandingPieceWobblesThenRests) {
  // The mesh follows the joints only when frames are drawn.
  ASSERT_TRUE(engine::Graphics::EnableOffscreen(450, 800));
  Quorbex::Fruit* f = PlaceFallingPiece(FruitSeriesType::SoftCandy7, {0, 2.f, 0});
  f->Fall();
  auto* mesh = f->GetComponent<engine::MeshRenderer>();
  ASSERT_NE(mesh, nullptr);
  StepFrames(1);
  // A copy, because later frames move the vertices of the mesh itself.
  std::vector<engine::Vector3> rest = mesh->vertices;
  // Keeps the peak over all frames, so a wobble that has died down by the end still counts.
  float maxBend = 0;
  for (int i = 0; i < 240; ++i) {
    StepFrames(1);
    // Bend of the picture relative to its own centre (the piece may move as a whole).
    for (size_t v = 0; v < rest.size(); ++v)
      maxBend = std::max(maxBend, (mesh->vertices[v] - rest[v]).magnitude());
  }
  // The limits scale with the piece: at a radius of 1 the peak must lie between 0.03 and 0.5.
  float radius = f->GetRightmostPoint().x;
  EXPECT_GT(maxBend, 0.03f * radius) << "the landing must show on the picture";
  EXPECT_LT(maxBend, 0.5f * radius) << "but never tear it";
  StepFrames(240);
  EXPECT_LT(f->m_Rigidbody2D()->velocity().magnitude(), 0.05f);
  auto* soft = f->GetComponent<Quorbex::SoftObject>();
  for (auto& j : soft->joints())
    EXPECT_LT((j.Transform->localPosition() - j.StartLocalPosition).magnitude(), 0.25f * radius);
}

TEST_F(SoftBodyTest, PileOfPiecesSettlesInsideTheBox) {
  // A fixed seed repeats the same kinds and drop positions on each run.
  engine::Random::InitState(4242);
  float left = fm()->m_FruitXLeftLimitValue, right = fm()->m_FruitXRightLimitValue;
  for (int i = 0; i < 30; ++i) {
    auto kind = FruitSeriesType(engine::Random::Range(0, 7));
    Quorbex::Fruit* f = fm()->SpawnFruit(kind, {0, 4.5f, 0}, anchor(), false);
    // Subtracting the edge offsets keeps the whole piece between the walls: limits of -2 and 2
    // with edges at -0.5 and 0.5 give x from -1.5 to 1.5.
    float x = engine::Random::Range(left - f->GetLeftmostPoint().x, right - f->GetRightmostPoint().x);
    f->transform()->SetPosition({x, 4.5f, 0});
    f->Fall();
    StepFrames(25);
  }
  StepFrames(600);
  float floorY = engine::GameObject::Find("World/Floor")->transform()->position().y;
  EXPECT_LT(MaxSpeed(), 0.3f) << "the pile comes to rest";
  for (engine::Transform* c : anchor()->children()) {
    auto* f = c->gameObject()->GetComponent<Quorbex::Fruit>();
    engine::Vector3 p = c->position();
    EXPECT_GT(p.x + f->GetLeftmostPoint().x, left - 0.05f) << c->gameObject()->name;
    EXPECT_LT(p.x + f->GetRightmostPoint().x, right + 0.05f) << c->gameObject()->name;
    EXPECT_GT(p.y, floorY) << c->gameObject()->name << " fell through the floor";
    for (engine::Transform* j : c->children())
      EXPECT_LT((j->position() - p).magnitude(), 2 * f->GetRightmostPoint().x) << "a joint flew off";
  }
}

}  // namespace
}  // namespace boardtest
