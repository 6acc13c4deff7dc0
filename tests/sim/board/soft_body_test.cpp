// The soft pieces on the real templates: they wobble visibly, stay inside
// the box and come to rest.
#include <algorithm>
#include <cmath>

#include "engine/render/graphics.h"
#include "tests/sim/board/board_fixture.h"

#include "engine/physics/circle_collider2d.h"
#include "engine/physics/collider2d.h"
#include "engine/physics/physics2d.h"
#include "engine/physics/rigidbody2d.h"
#include "engine/platform/settings.h"
#include "engine/render/mesh_renderer.h"
#include "sim/board/board_model.h"
#include "sim/board/soft_object.h"
#include "sim/board/soft_sprite.h"

namespace boardtest {
namespace {

using Quorbex::FruitSeriesType;

class SoftBodyTest : public BoardTest {};

// Gives the speed of the fastest piece on the board. Children that are not pieces are skipped, and
// an empty board gives 0.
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
  // Each kind must be strictly wider than the one before it, so after the loop `last` holds the
  // width of the largest kind.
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
    // Removed at once, so that pieces spawned at the same point never share the board.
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
  // A copy, taken after one drawn frame and before the landing; the mesh goes on changing, and
  // later frames are measured against this shape.
  std::vector<engine::Vector3> rest = mesh->vertices;
  float maxBend = 0;
  for (int i = 0; i < 240; ++i) {
    StepFrames(1);
    // Bend of the picture relative to its own centre (the piece may move as a whole).
    for (size_t v = 0; v < rest.size(); ++v) maxBend = std::max(maxBend, (mesh->vertices[v] - rest[v]).magnitude());
  }
  // The outline points are relative to the piece's centre, so the rightmost x is half the width.
  float radius = f->GetRightmostPoint().x;
  EXPECT_GT(maxBend, 0.03f * radius) << "the landing must show on the picture";
  EXPECT_LT(maxBend, 0.5f * radius) << "but never tear it";
  StepFrames(240);
  // The second 240 frames are the time to settle: by then the piece must be almost still and each
  // joint within a quarter of the radius of its starting place.
  EXPECT_LT(f->m_Rigidbody2D()->velocity().magnitude(), 0.05f);
  auto* soft = f->GetComponent<Quorbex::SoftObject>();
  for (auto& j : soft->joints())
    EXPECT_LT((j.Transform->localPosition() - j.StartLocalPosition).magnitude(), 0.25f * radius);
}

// How far a ring body strays from its place (in ring radii) when a piece of
// `kind` is dropped from `height` above the board's middle onto the empty
// floor, on the board model `model`.
float LandingSquash(const char* model, FruitSeriesType kind, float height) {
  // The model is set before the reset and the scene load, so that the scene built below is made
  // with it. Resolution and random seed are set again after the reset, which gives each drop the
  // same start. The result is -1 when the scene, its piece manager or the piece cannot be had.
  engine::Settings::Set("board.model", model);
  engine::Engine::Reset();
  engine::Input::Reset();
  engine::Screen::SetResolution(SCREEN_W, SCREEN_H);
  engine::Random::InitState(777);
  if (!engine::SceneManager::LoadScene(GAME_SCENE)) return -1;
  StepFrames(2);
  if (!fm()) return -1;
  Quorbex::Fruit* f = PlaceFallingPiece(kind, {0, height, 0});
  if (!f) return -1;
  f->Fall();
  auto* soft = f->GetComponent<Quorbex::SoftObject>();
  float peak = 0;
  for (int i = 0; i < 300; ++i) {
    StepFrames(1);
    for (const auto& j : soft->joints()) {
      // A joint's starting distance from the piece's centre is the unit, so small and large pieces
      // compare: a joint that starts 0.5 out and strays 0.1 counts as 0.2. The largest value over
      // all joints and 300 frames is kept.
      const float ring = engine::Vector2(j.StartLocalPosition).magnitude();
      peak = std::max(peak, engine::Vector2(j.Transform->localPosition() - j.StartLocalPosition).magnitude() / ring);
    }
  }
  return peak;
}

TEST_F(SoftBodyTest, ACheaperBoardModelSquashesALandingPieceAsTheOvalDoes) {
  // The setting outlives the engine resets in LandingSquash, so the destructor puts it back, also
  // when an ASSERT leaves the test early.
  struct Restore {
    ~Restore() { engine::Settings::Set("board.model", Quorbex::GameBoardModel().name); }
  } restore;
  // Drops of three sizes from two heights; the sum of their squashes on each
  // model against the oval's ("ring"). The light model's circle, with nothing
  // swept, lands firm (a third as far); swept must bend as the oval does.
  struct Case {
    const char* model;
    float atLeast, atMost;
  };
  const Case cases[] = {{"light", 0.f, 0.6f}, {"swept", 0.8f, 1.25f}, {"kinds", 0.8f, 1.25f}};
  // Adds up six drops, three kinds from two heights each, so that one odd landing weighs less than
  // it would in a comparison of single drops.
  auto total = [](const char* model) {
    float sum = 0;
    for (FruitSeriesType kind : {FruitSeriesType::SoftCandy2, FruitSeriesType::SoftCandy5, FruitSeriesType::SoftCandy8})
      for (float height : {1.f, 2.5f}) sum += LandingSquash(model, kind, height);
    return sum;
  };
  const float ring = total("ring");
  // An ASSERT because the loop divides by this value: a sum near zero would make the shares
  // meaningless.
  ASSERT_GT(ring, 0.5f) << "the oval squashes visibly";
  for (const Case& c : cases) {
    // For example, a sum of 0.4 against 1.2 for the oval is a share of 0.33, which is within the
    // light model's 0 to 0.6 but below the 0.8 asked of the other two.
    const float share = total(c.model) / ring;
    EXPECT_GE(share, c.atLeast) << c.model;
    EXPECT_LE(share, c.atMost) << c.model;
  }
}

TEST_F(SoftBodyTest, PileOfPiecesSettlesInsideTheBox) {
  // A fixed seed makes the kinds and places of the pile the same on each run.
  engine::Random::InitState(4242);
  float left = fm()->m_FruitXLeftLimitValue, right = fm()->m_FruitXRightLimitValue;
  for (int i = 0; i < 30; ++i) {
    // The upper bound is not drawn, so the kinds run from 0 to 6.
    auto kind = FruitSeriesType(engine::Random::Range(0, 7));
    Quorbex::Fruit* f = fm()->SpawnFruit(kind, {0, 4.5f, 0}, anchor(), false);
    // The piece is spawned in the middle first because the range depends on its own outline. With
    // a left wall at -2 and a leftmost point of -0.4, the smallest x is -1.6, where the outline
    // just touches the wall.
    float x = engine::Random::Range(left - f->GetLeftmostPoint().x, right - f->GetRightmostPoint().x);
    f->transform()->SetPosition({x, 4.5f, 0});
    f->Fall();
    // Gives each piece time to drop away from the spawn height before the next one appears there.
    StepFrames(25);
  }
  StepFrames(600);
  float floorY = engine::GameObject::Find("World/Floor")->transform()->position().y;
  EXPECT_LT(MaxSpeed(), 0.3f) << "the pile comes to rest";
  for (engine::Transform* c : anchor()->children()) {
    auto* f = c->gameObject()->GetComponent<Quorbex::Fruit>();
    engine::Vector3 p = c->position();
    // The outline may pass a wall by up to 0.05, as contacts in a physics step can overlap
    // slightly.
    EXPECT_GT(p.x + f->GetLeftmostPoint().x, left - 0.05f) << c->gameObject()->name;
    EXPECT_LT(p.x + f->GetRightmostPoint().x, right + 0.05f) << c->gameObject()->name;
    EXPECT_GT(p.y, floorY) << c->gameObject()->name << " fell through the floor";
    // A piece's children are its joints; one farther from the centre than the piece's full width
    // has come loose.
    for (engine::Transform* j : c->children())
      EXPECT_LT((j->position() - p).magnitude(), 2 * f->GetRightmostPoint().x) << "a joint flew off";
  }
}

TEST_F(SoftBodyTest, JointsMayMeetTheBoxButNeverAnotherPiece) {
  Quorbex::Fruit* low = PlaceFallingPiece(FruitSeriesType::SoftCandy6, {0, -3.f, 0});
  low->Fall();
  // The lower piece lands and settles first, so that the second one comes down on a piece already
  // lying there.
  StepFrames(120);
  // Another kind: two of a kind would merge.
  Quorbex::Fruit* high = PlaceFallingPiece(FruitSeriesType::SoftCandy5, {0, 0.f, 0});
  high->Fall();
  auto* lowSoft = low->GetComponent<Quorbex::SoftObject>();
  auto* highSoft = high->GetComponent<Quorbex::SoftObject>();
  lowSoft->restTime = highSoft->restTime = 0;  // keep every joint simulated
  // The lower piece may have put its joints to rest during the 120 frames, so they are woken;
  // otherwise the loop below would test joints that take no part in the simulation.
  lowSoft->WakeJoints();
  // The joints' layer meets the box's layer, not the pieces' nor its own.
  const int jointLayer = highSoft->joints().front().GameObject->layer();
  const int boxLayer = engine::GameObject::Find("World/Floor")->layer();
  EXPECT_NE(jointLayer, high->gameObject()->layer());
  EXPECT_TRUE(engine::Physics2D::GetIgnoreLayerCollision(jointLayer, high->gameObject()->layer()));
  EXPECT_TRUE(engine::Physics2D::GetIgnoreLayerCollision(jointLayer, jointLayer));
  EXPECT_FALSE(engine::Physics2D::GetIgnoreLayerCollision(jointLayer, boxLayer));
  bool outlinesMet = false;
  for (int i = 0; i < 120; ++i) {
    StepFrames(1);
    for (auto& j : highSoft->joints()) {
      // If the pieces merged or were removed, their colliders would be gone, so the test stops
      // here before it uses them.
      ASSERT_TRUE(j.Collider) << "a piece went away";
      EXPECT_FALSE(j.Collider->IsTouching(low->m_CircleCollider2D())) << "frame " << i;
      for (auto& k : lowSoft->joints()) EXPECT_FALSE(j.Collider->IsTouching(k.Collider)) << "frame " << i;
    }
    // Remembers a contact from any frame. Without it the joint checks would also pass if the two
    // pieces had never come near each other.
    outlinesMet = outlinesMet || high->m_CircleCollider2D()->IsTouching(low->m_CircleCollider2D());
  }
  EXPECT_TRUE(outlinesMet) << "the outlines meet";
}

TEST_F(SoftBodyTest, AStillPieceRestsItsJointsUntilItIsHit) {
  Quorbex::Fruit* f = PlaceFallingPiece(FruitSeriesType::SoftCandy7, {0, -2.f, 0});
  f->Fall();
  auto* soft = f->GetComponent<Quorbex::SoftObject>();
  StepFrames(240);
  ASSERT_TRUE(soft->resting()) << "a piece lying still rests its joints";
  for (auto& j : soft->joints()) {
    EXPECT_FALSE(j.Rigidbody->simulated());
    // Compared exactly, with no tolerance: going to rest puts the joints back on their starting
    // places instead of leaving them where the springs stopped.
    EXPECT_EQ(j.Transform->localPosition(), j.StartLocalPosition) << "resting joints sit at their places";
  }
  // Gentle changes nearby leave it resting; a piece landing on it wakes it.
  StepFrames(30);
  EXPECT_TRUE(soft->resting());
  // A different kind, so the hit cannot end in a merge that would remove the piece under test; it
  // falls slightly off centre.
  Quorbex::Fruit* hit = PlaceFallingPiece(FruitSeriesType::SoftCandy3, {0.1f, 2.f, 0});
  hit->Fall();
  bool woke = false, bent = false;
  // Ends as soon as a joint has moved more than 0.01 while awake, so the check after the loop sees
  // the piece soon after the hit.
  for (int i = 0; i < 90 && !bent; ++i) {
    StepFrames(1);
    woke = woke || !soft->resting();
    for (auto& j : soft->joints())
      bent = bent || (!soft->resting() && (j.Transform->localPosition() - j.StartLocalPosition).magnitude() > 0.01f);
  }
  EXPECT_TRUE(woke) << "the hit wakes the joints";
  EXPECT_TRUE(bent) << "and they move on their springs again";
  // Allows for a piece that has already gone back to rest; if it is awake, each joint must be
  // simulated, not just some of them.
  for (auto& j : soft->joints()) EXPECT_TRUE(j.Rigidbody->simulated() || soft->resting());
  StepFrames(300);
  EXPECT_TRUE(soft->resting()) << "and rest again once the pile is still";
}

}  // namespace
}  // namespace boardtest
