// Merging on the real game scene: which event merges, score, the new piece
// and its growth, the reward, runs of merges and their praise image.
#include <string>
#include <utility>
#include <vector>

#include "tests/sim/board/board_fixture.h"

#include "engine/physics/collision2d.h"
#include "engine/render/sprite_renderer.h"
#include "sim/board/score_manager.h"
#include "sim/board/board_events.h"

namespace boardtest {
namespace {

using Quorbex::Fruit;
using Quorbex::FruitSeriesType;

// Keeps every contact its object receives.
class ContactRecorder : public engine::Component {
  DROVIK_COMPONENT(ContactRecorder)
  std::vector<engine::Collision2D> seen;
  // The contact is copied into the list, so a test can still replay it by hand long after the
  // callback has returned.
  void OnCollisionEnter2D(const engine::Collision2D& col) override { seen.push_back(col); }
};

// Each test places its own pieces, steps the game until the merge log shows what it waits for, and
// then compares the logs, the score and the pieces left. Tests that run through a table call
// Reload for each case, so logs and score start afresh.
class MergeTest : public BoardTest {
protected:
  void SetUp() override {
    BoardTest::SetUp();
    Configure();
  }
  // The waits in the tests are built on these two times: a merge shrinks its pair for 0.5 s, then
  // the new piece grows for 1.0 s, so the reward is due 1.5 s after the merge. Runs after every
  // load, since it also steps past the opening praise window.
  void Configure() {
    cfg()->ReduceTime = 0.5f;
    cfg()->EnlargeDuration = 1.0f;
    // The praise window counts from game time 0, so a merge right after the
    // start would continue a run.
    StepFrames(90);
  }
  void Reload() {
    engine::Engine::Reset();
    engine::Input::Reset();
    engine::Screen::SetResolution(SCREEN_W, SCREEN_H);
    // Seeded before the scene loads, so every case draws the same random sequence from its first
    // frame.
    engine::Random::InitState(777);
    LoadGame();
    Configure();
  }
  static Quorbex::GameConfig* cfg() { return Quorbex::GameConfig::Instance(); }
  static int Score() { return gm()->m_ScoreManager->Score(); }
  static size_t Merges() { return fm()->mergeLog.size(); }

  // A resting lower piece and a free upper one a hair above it: they touch
  // in the next physics step.
  static std::pair<Fruit*, Fruit*> PlaceTouchingPair(FruitSeriesType kind, float x, float y = -4.f) {
    // The upper piece is put down first only to measure its outline, then lifted. Its top extent
    // stands for its bottom one, which suits an outline that is even about the centre. With tops
    // at 0.8 and y at -4 it ends at -4 + 0.8 + 0.8 + 0.005 = -2.395.
    Fruit* lower = PlaceStaticPiece(kind, {x, y, 0});
    Fruit* upper = PlaceFallingPiece(kind, {x, y, 0});
    upper->transform()->SetPosition({x, y + lower->GetTopmostPoint().y + upper->GetTopmostPoint().y + 0.005f, 0});
    return {lower, upper};
  }
  // Gives up after 60 frames. The equality also fails when more merges than expected land in the
  // last frame.
  static void StepUntilMerges(size_t n) {
    for (int i = 0; i < 60 && Merges() < n; ++i) StepFrames(1);
    ASSERT_EQ(Merges(), n) << "the pair never merged";
  }
  // Adding 0.5 rounds to the nearest frame, so a quotient of 14.9999 still steps 15 frames and not
  // 14.
  static void StepSeconds(float s) { StepFrames(int(s / DT + 0.5f)); }
  static std::vector<Fruit*> PiecesOf(FruitSeriesType kind) {
    std::vector<Fruit*> out;
    for (engine::Transform* c : anchor()->children()) {
      Fruit* f = c->gameObject()->GetComponent<Fruit>();
      // The hanging piece is left out because it is not in play yet, and so are objects already
      // marked for destruction, which can still be listed as children.
      if (f && f != fm()->CurFruit() && !c->gameObject()->IsDestroyRequested() && f->FruitType() == kind)
        out.push_back(f);
    }
    return out;
  }
  // The contact `receiver` gets from `other` when they touch, with merging held off meanwhile.
  static engine::Collision2D CaptureContact(Fruit* receiver, Fruit* other) {
    auto* rec = receiver->gameObject()->AddComponent<ContactRecorder>();
    // With both flags off the touch is recorded but starts no merge. They are switched on again
    // before the contact is returned, so that a replayed event meets two pieces able to merge.
    receiver->isCollider = other->isCollider = false;
    for (int i = 0; i < 60; ++i) {
      StepFrames(1);
      for (auto& c : rec->seen)
        if (c.gameObject() == other->gameObject()) {
          receiver->isCollider = other->isCollider = true;
          return c;
        }
    }
    ADD_FAILURE() << "no contact";
    return {};
  }
};

TEST_F(MergeTest, TwoPiecesOfAKindBecomeOneOfTheNextWithItsScore) {
  struct Case {
    FruitSeriesType kind, made;
    int points;
  };
  // The points are ten for each step of the merged kind, not of the made one: two SoftCandy4 pay
  // 40 and two of the first kind pay nothing.
  for (Case c : {Case{FruitSeriesType::SoftCandy, FruitSeriesType::SoftCandy1, 0},
                 Case{FruitSeriesType::SoftCandy4, FruitSeriesType::SoftCandy5, 40},
                 Case{FruitSeriesType::SoftCandy9, FruitSeriesType::SoftCandy10, 90}}) {
    SCOPED_TRACE(Quorbex::FruitSeriesTypeName(c.kind));
    Reload();
    const int madeBefore = fm()->GetSpawnedFruitsCount(c.made);
    auto [lower, upper] = PlaceTouchingPair(c.kind, 0);
    // The merge destroys both pieces, so their end is checked through Refs; the raw pointers are
    // read only while the shrink still runs.
    engine::Ref<Fruit> lowerRef(lower), upperRef(upper);
    StepUntilMerges(1);
    EXPECT_FALSE(lower->isCollider);
    EXPECT_FALSE(upper->isCollider);
    EXPECT_EQ(fm()->mergeLog[0].made, c.made);
    StepSeconds(0.55f);  // shrink over, growth under way
    EXPECT_FALSE(lowerRef);
    EXPECT_FALSE(upperRef);
    std::vector<Fruit*> made = PiecesOf(c.made);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0]->m_Rigidbody2D()->bodyType(), engine::RigidbodyType2D::Dynamic);
    EXPECT_LT(made[0]->transform()->localScale().x, 1.f) << "still growing";
    EXPECT_EQ(fm()->GetSpawnedFruitsCount(c.made), madeBefore + 1);
    EXPECT_EQ(Score(), c.points);
    EXPECT_TRUE(fm()->rewardLog.empty()) << "the reward waits for the growth";
    engine::Ref<Fruit> madeRef(made[0]);
    StepSeconds(1.1f);
    if (c.made != FruitSeriesType::SoftCandy10) EXPECT_EQ(madeRef->transform()->localScale(), engine::Vector3(1, 1, 1));
    else EXPECT_FALSE(madeRef) << "the largest kind leaves the board when its growth is over";
    EXPECT_EQ(fm()->rewardLog.size(), 1u) << "one full growth, one reward";
    StepSeconds(1.0f);
    // Every kind but the largest stays; the largest flies to the HUD.
    EXPECT_EQ(PiecesOf(c.made).size(), c.made == FruitSeriesType::SoftCandy10 ? 0u : 1u);
    EXPECT_EQ(Score(), c.points);
  }
}

TEST_F(MergeTest, AMergeDuringAGrowthStopsItWithoutReward) {
  // Shrink 0.5 s, growth 1.0 s: the first growth runs from 0.5 s to 1.5 s.
  struct Case {
    float gap;            // seconds between the two merges
    size_t rewards;       // rewards paid in all
    bool firstStopped;
  };
  // At a gap of 0.8 s the second merge falls inside the first growth (0.5 s to 1.5 s), which stops
  // unpaid, leaving one reward. At 0.3 s the first pair is still shrinking, so there is no growth
  // to stop and both are paid.
  for (Case c : {Case{0.8f, 1, true}, Case{0.3f, 2, false}}) {
    SCOPED_TRACE(c.gap);
    Reload();
    PlaceTouchingPair(FruitSeriesType::SoftCandy2, -2.5f);
    StepUntilMerges(1);
    const float t1 = fm()->mergeLog[0].time;
    while (engine::Time::time() < t1 + c.gap - DT * 1.5f) StepFrames(1);
    // Placed about a frame and a half early, because the pair needs a physics step to touch before
    // it merges.
    PlaceTouchingPair(FruitSeriesType::SoftCandy2, 2.5f);
    StepUntilMerges(2);
    const float t2 = fm()->mergeLog[1].time;
    ASSERT_NEAR(t2 - t1, c.gap, 0.02f);
    // At a gap of 0.8 s this is 0.9 s after the first merge, only 0.4 s into its growth, so full
    // size here can only come from the stop.
    StepSeconds(0.1f);
    std::vector<Fruit*> first = PiecesOf(FruitSeriesType::SoftCandy3);
    if (c.firstStopped) {
      ASSERT_EQ(first.size(), 1u);
      EXPECT_EQ(first[0]->transform()->localScale(), engine::Vector3(1, 1, 1)) << "stopped at full size";
    }
    StepSeconds(2.0f);
    ASSERT_EQ(fm()->rewardLog.size(), c.rewards);
    EXPECT_NEAR(fm()->rewardLog.back().time, t2 + 1.5f, 0.03f) << "the second merge's growth pays";
    for (Fruit* f : PiecesOf(FruitSeriesType::SoftCandy3))
      EXPECT_EQ(f->transform()->localScale(), engine::Vector3(1, 1, 1));
  }
}

TEST_F(MergeTest, RunsOfThreeOrMoreMergesEndInAPraiseImage) {
  struct Case {
    int runLength;
    FruitSeriesType kind;
    const char* praise;  // empty: no image
  };
  const float xs[] = {-2.6f, 0.f, 2.6f};
  // The run length picks the level: 3 gives Level1, 4 gives Level2, 5 and 6 give Level3. The kind
  // being merged picks the ending, here Low for SoftCandy and SoftCandy3, Mid for SoftCandy6 and
  // High for SoftCandy9.
  for (Case c : {Case{2, FruitSeriesType::SoftCandy2, ""}, Case{3, FruitSeriesType::SoftCandy, "Level1Low"},
                 Case{4, FruitSeriesType::SoftCandy6, "Level2Mid"}, Case{5, FruitSeriesType::SoftCandy9, "Level3High"},
                 Case{6, FruitSeriesType::SoftCandy3, "Level3Low"}}) {
    SCOPED_TRACE(c.runLength);
    Reload();
    const FruitSeriesType made = FruitSeriesType(int(c.kind) + 1);
    for (int i = 0; i < c.runLength; ++i) {
      // Merged pieces are cleared away so the pile never reaches the pairs.
      for (Fruit* f : PiecesOf(made)) engine::DestroyImmediate(f->gameObject());
      auto [lower, upper] = PlaceTouchingPair(c.kind, xs[i % 3], 1.f);
      lower->m_Rigidbody2D()->SetBodyType(engine::RigidbodyType2D::Kinematic);
      StepUntilMerges(size_t(i + 1));
      StepSeconds(0.3f);  // well inside the 1.2 s window
    }
    engine::Transform* cool = gm()->m_Cool.get();
    ASSERT_NE(cool, nullptr);
    // The loop ends as soon as an image is logged. For a run of two it has to use up all 150
    // frames, which is what shows that none comes.
    for (int i = 0; i < 150 && fm()->praiseLog.empty(); ++i) StepFrames(1);
    if (!*c.praise) {
      EXPECT_TRUE(fm()->praiseLog.empty()) << "a run of two shows nothing";
      EXPECT_FALSE(cool->gameObject()->activeSelf());
      continue;
    }
    ASSERT_EQ(fm()->praiseLog.size(), 1u) << "one image for the whole run";
    EXPECT_EQ(fm()->praiseLog[0].text, c.praise);
    EXPECT_NEAR(fm()->praiseLog[0].time, fm()->mergeLog.back().time + 1.2f, 0.05f) << "shown when the run ends";
    EXPECT_TRUE(cool->gameObject()->activeSelf());
    auto* image = cool->GetComponent<engine::SpriteRenderer>();
    ASSERT_TRUE(image && image->sprite);
    EXPECT_NE(image->sprite->name.find(std::string("Praise_") + c.praise), std::string::npos) << image->sprite->name;
    StepSeconds(1.05f);
    EXPECT_FALSE(cool->gameObject()->activeSelf()) << "the image floats for one second";
  }
}

TEST_F(MergeTest, PraiseTextsPickTheirImageAndUnknownOnesTheFirst) {
  const std::vector<std::string> known = {"Level1Low", "Level1Mid", "Level1High", "Level2Low", "Level2Mid",
                                          "Level2High", "Level3Low", "Level3Mid", "Level3High"};
  for (const std::string& text : known) {
    auto sprite = fm()->GetFloatingImageSprite(text);
    ASSERT_TRUE(sprite) << text;
    EXPECT_NE(sprite->name.find("Praise_" + text), std::string::npos) << text << " -> " << sprite->name;
  }
  // Only an exact match counts: an empty text, a level out of range, extra letters, other case and
  // a bare ending all fall back to the first sprite.
  for (const char* text : {"", "Level4Low", "Level1LowLow", "level1low", "Low"})
    EXPECT_EQ(fm()->GetFloatingImageSprite(text), cfg()->floatingImageSprites[0]) << text;
}

// Both pieces of a pair get an event, so the rule must accept just one: the higher piece's, or at
// equal height the right-hand one's. With the other at (-1.5, 0) the receiver merges; seen from
// that other piece the offset is (1.5, 0), which is refused. At the same position neither wins.
TEST_F(MergeTest, OnlyTheUpperPiecesEventMerges) {
  struct Case {
    const char* what;
    engine::Vector2 other;  // the other piece's place, relative to the receiving piece
    bool merges;
  };
  const Case cases[] = {
      {"other below", {0.3f, -1.5f}, true},
      {"same height, other to the left", {-1.5f, 0}, true},
      {"same height, other to the right", {1.5f, 0}, false},
      {"other above", {-0.3f, 1.5f}, false},
      {"same position", {0, 0}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reload();
    auto [receiver, other] = PlaceTouchingPair(FruitSeriesType::SoftCandy3, 0);
    engine::Collision2D col = CaptureContact(receiver, other);
    // Kinematic pieces keep their place and spin and never touch each other.
    for (Fruit* f : {receiver, other}) f->m_Rigidbody2D()->SetBodyType(engine::RigidbodyType2D::Kinematic);
    receiver->transform()->SetPosition({0, 0, 0});
    other->transform()->SetPosition({c.other.x, c.other.y, 0});
    // The two spins differ in size and sign, so a sum, an average or the wrong piece's spin could
    // not pass for 120.
    receiver->m_Rigidbody2D()->SetAngularVelocity(120);
    other->m_Rigidbody2D()->SetAngularVelocity(-300);
    fm()->OnCompoundAction(col, receiver);
    EXPECT_EQ(Merges(), c.merges ? 1u : 0u);
    EXPECT_EQ(receiver->isCollider, !c.merges);
    EXPECT_EQ(other->isCollider, !c.merges);
    if (!c.merges) continue;
    std::vector<Fruit*> made;
    for (int i = 0; i < 60 && made.empty(); ++i) {
      StepFrames(1);
      made = PiecesOf(FruitSeriesType::SoftCandy4);
    }
    ASSERT_EQ(made.size(), 1u);
    EXPECT_NEAR(made[0]->m_Rigidbody2D()->angularVelocity(), 120, 0.5f) << "the spin of the piece whose event merged";
  }
}

TEST_F(MergeTest, ADroppedPieceMergesOnceWithItsKind) {
  Fruit* lower = PlaceStaticPiece(FruitSeriesType::SoftCandy3, {0, -5.f, 0});
  Fruit* upper = PlaceFallingPiece(FruitSeriesType::SoftCandy3, {0.2f, -2.5f, 0});
  ASSERT_TRUE(lower && upper);
  StepSeconds(2.5f);
  EXPECT_EQ(Merges(), 1u) << "both pieces get an event, one merge";
  EXPECT_EQ(PiecesOf(FruitSeriesType::SoftCandy3).size(), 0u);
  EXPECT_EQ(PiecesOf(FruitSeriesType::SoftCandy4).size(), 1u);
  EXPECT_EQ(Score(), 30);
  EXPECT_EQ(fm()->rewardLog.size(), 1u);
}

TEST_F(MergeTest, APieceTwiceTheLowerPartnerNeverMergesAgain) {
  auto [piece, above] = PlaceTouchingPair(FruitSeriesType::SoftCandy3, -2.f, -5.f);
  engine::Collision2D col = CaptureContact(piece, above);
  // The touch during CaptureContact must not have counted, or the two calls below would not bring
  // the count to exactly 2.
  ASSERT_EQ(piece->triggeredCompoundCount, 0);
  // Two touches from above: the calls return without a merge but count.
  piece->OnCollisionEnter2D(col);
  piece->OnCollisionEnter2D(col);
  EXPECT_EQ(piece->triggeredCompoundCount, 2);
  EXPECT_EQ(Merges(), 0u);
  engine::DestroyImmediate(above->gameObject());

  // Now it lies above a piece of its kind: neither event merges.
  Fruit* below = PlaceStaticPiece(FruitSeriesType::SoftCandy3, {2.f, -5.f, 0});
  piece->m_Rigidbody2D()->SetBodyType(engine::RigidbodyType2D::Dynamic);
  piece->transform()->SetPosition({2.f, -5.f + 2 * below->GetTopmostPoint().y + 0.005f, 0});
  engine::Ref<Fruit> pieceRef(piece), belowRef(below);
  StepSeconds(1.5f);
  ASSERT_TRUE(pieceRef && belowRef);
  // Shows that the two really met, so the absence of a merge is not just a missed contact.
  EXPECT_TRUE(piece->m_CircleCollider2D()->IsTouching(below->m_CircleCollider2D()));
  EXPECT_EQ(Merges(), 0u);
}

TEST_F(MergeTest, AMergeUnderWayAtGameOverStillFinishesAndPays) {
  // A piece resting across the warning line ends the game after one second.
  float lineY = gm()->m_Warningline->position().y;
  PlaceStaticPiece(FruitSeriesType::SoftCandy1, {-3.f, lineY, 0});
  // Leaves about 0.3 s until the game ends, less than the 0.5 s shrink, so a pair placed now is
  // caught between its merge and its new piece.
  StepSeconds(0.7f);
  ASSERT_FALSE(gm()->m_IsGameOVer);
  PlaceTouchingPair(FruitSeriesType::SoftCandy5, 1.5f);
  StepUntilMerges(1);
  for (int i = 0; i < 60 && !gm()->m_IsGameOVer; ++i) StepFrames(1);
  ASSERT_TRUE(gm()->m_IsGameOVer);
  ASSERT_TRUE(PiecesOf(FruitSeriesType::SoftCandy6).empty()) << "the game ended during the shrink";
  StepSeconds(2.f);
  std::vector<Fruit*> made = PiecesOf(FruitSeriesType::SoftCandy6);
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(made[0]->m_Rigidbody2D()->bodyType(), engine::RigidbodyType2D::Dynamic)
      << "the new piece falls although the board is frozen";
  EXPECT_EQ(made[0]->transform()->localScale(), engine::Vector3(1, 1, 1));
  EXPECT_EQ(fm()->rewardLog.size(), 1u);
  EXPECT_EQ(Score(), 50);
}

// The board's events carry what the HUD shows: every new score total (a new
// game starts from 0) and each reward where the board paid it.
TEST_F(MergeTest, ScoreAndRewardEventsReachSubscribers) {
  std::vector<int32_t> totals;
  std::vector<BoardReward> rewards;
  auto& events = BoardEvents::Instance();
  const int scoreId = events.scoreChanged.AddListener([&](int32_t t) { totals.push_back(t); });
  const int rewardId = events.reward.AddListener([&](const BoardReward& r) { rewards.push_back(r); });
  PlaceTouchingPair(FruitSeriesType::SoftCandy4, 0);
  StepUntilMerges(1);
  StepSeconds(1.7f);
  // The listeners stay on through the reload, which is how the 0 of the new game gets into the
  // totals.
  Reload();
  // The listeners hold references to the local vectors, so they must be gone from the shared
  // events object before the test returns.
  events.scoreChanged.RemoveListener(scoreId);
  events.reward.RemoveListener(rewardId);
  EXPECT_EQ(totals, (std::vector<int32_t>{40, 0}));
  ASSERT_EQ(rewards.size(), 1u);
  EXPECT_EQ(rewards[0].kind, int32_t(FruitSeriesType::SoftCandy5));
  EXPECT_GT(rewards[0].worldPosition.y, -6.f);
}

}  // namespace
}  // namespace boardtest
