// The largest kind on the real game scene: when a SoftCandy10 finishes
// growing the pass is counted on the server (and the eightieth pass from the
// fifth pass of a day on), then the piece leaves the board and the big candy
// image flies to the HUD's candy icon.
#include <string>
#include <vector>

#include "tests/sim/board/board_fixture.h"

#include "engine/render/particle_system.h"
#include "game/server/pass_calls.h"
#include "game/server/user_data.h"
#include "game/ui/framework/ui_manager.h"
#include "game/ui/screens/game_main_view.h"

namespace boardtest {
namespace {

using Quorbex::Fruit;
using Quorbex::FruitSeriesType;

std::vector<Fruit*> LargestOnBoard() {
  std::vector<Fruit*> out;
  for (engine::Transform* c : anchor()->children()) {
    Fruit* f = c->gameObject()->GetComponent<Fruit>();
    if (f && !c->gameObject()->IsDestroyRequested() && f->FruitType() == FruitSeriesType::SoftCandy10)
      out.push_back(f);
  }
  return out;
}

// The HUD's big candy image and the candy icon it lands on.
engine::Transform* HudChild(const char* path) {
  auto* hud = UIManager::Instance()->GetView<GameMainView>(UIType::Game_Main_View);
  return hud ? hud->transform()->Find(path) : nullptr;
}
engine::Transform* Image() { return HudChild("SoftCandyBig"); }
engine::Transform* Icon() { return HudChild("CandyCount/WatermelonIcon"); }
bool Flying() { return Image()->gameObject()->activeSelf(); }

// Keeps each pass call with what the board looked like when it was made.
class RecordingPassCalls : public PassCalls {
public:
  struct Call {
    std::string name;
    bool flying = false;       // the image was already out
    bool pieceOnBoard = false;  // the finished piece was still on the board
  };
  std::vector<Call> calls;
  engine::Vector2 pieceOnHud;  // where the finished piece stood, in fixed-layer coordinates

  void GetPassAddNum() override {
    std::vector<Fruit*> largest = LargestOnBoard();
    if (largest.size() == 1)
      pieceOnHud = UIManager::Instance()->ScreenToFixedLayerPoint(fm()->ScreenPoint(largest[0]->transform()->position()));
    Note("GetPassAddNum");
  }
  void GetTimesAddEightieth() override { Note("GetTimesAddEightieth"); }

private:
  void Note(const char* name) { calls.push_back({name, Flying(), !LargestOnBoard().empty()}); }
};

// One frame of the flight as the player sees it.
struct Pose {
  float time = 0, realtime = 0;
  bool active = false, burst = false;
  engine::Vector3 localPosition, position, localScale;
};

class BigMergeTest : public BoardTest {
protected:
  void SetUp() override {
    BoardTest::SetUp();
    *UserData::inst() = UserData();
    PassCalls::Override(&recorder);
    Configure();
  }
  void TearDown() override {
    PassCalls::Override(nullptr);
    *UserData::inst() = UserData();
    engine::Time::SetTimeScale(1);
    BoardTest::TearDown();
  }
  void Configure() {
    Quorbex::GameConfig::Instance()->ReduceTime = 0.5f;
    Quorbex::GameConfig::Instance()->EnlargeDuration = 1.0f;
    StepFrames(90);  // out of the praise window that counts from time 0
  }
  void Reload() {
    engine::Engine::Reset();
    engine::Input::Reset();
    engine::Screen::SetResolution(SCREEN_W, SCREEN_H);
    engine::Random::InitState(777);
    LoadGame();
    Configure();
    recorder.calls.clear();
  }

  // Two SoftCandy9 pieces touching; steps until the SoftCandy10 they make has
  // finished growing (the frame of the pass calls and of the flight's start).
  void MakeLargestPiece() {
    Fruit* lower = PlaceStaticPiece(FruitSeriesType::SoftCandy9, {0, -4.f, 0});
    Fruit* upper = PlaceFallingPiece(FruitSeriesType::SoftCandy9, {0, -4.f, 0});
    upper->transform()->SetPosition({0, -4.f + lower->GetTopmostPoint().y + upper->GetTopmostPoint().y + 0.005f, 0});
    for (int i = 0; i < 240 && recorder.calls.empty(); ++i) StepFrames(1);
    ASSERT_FALSE(recorder.calls.empty()) << "no big merge";
  }
  static Pose Now() {
    Pose p;
    p.time = engine::Time::time();
    p.realtime = engine::Time::realtimeSinceStartup();
    p.active = Flying();
    auto* particles = gm()->m_ParticleSystem->GetComponent<engine::ParticleSystem>();
    p.burst = particles && particles->isPlaying();
    p.localPosition = Image()->localPosition();
    p.position = Image()->position();
    p.localScale = Image()->localScale();
    return p;
  }
  // Steps until the image is put away again, keeping every frame's pose.
  static std::vector<Pose> FlyToTheEnd() {
    std::vector<Pose> poses{Now()};
    for (int i = 0; i < 600 && poses.back().active; ++i) {
      StepFrames(1);
      poses.push_back(Now());
    }
    return poses;
  }

  RecordingPassCalls recorder;
};

TEST_F(BigMergeTest, ThePassCallsGoOutBeforeTheFlightAndTheEightiethFromTheFifthPass) {
  struct Case {
    int passNumToday;
    std::vector<std::string> calls;
  };
  for (const Case& c : {Case{4, {"GetPassAddNum"}}, Case{5, {"GetPassAddNum", "GetTimesAddEightieth"}}}) {
    SCOPED_TRACE(c.passNumToday);
    Reload();
    UserData::inst()->PassNumToday = c.passNumToday;
    MakeLargestPiece();
    ASSERT_EQ(recorder.calls.size(), c.calls.size());
    for (size_t i = 0; i < c.calls.size(); ++i) {
      EXPECT_EQ(recorder.calls[i].name, c.calls[i]);
      EXPECT_FALSE(recorder.calls[i].flying) << "called before the flight";
      EXPECT_TRUE(recorder.calls[i].pieceOnBoard);
    }
    EXPECT_TRUE(Flying()) << "the flight starts in the same frame";
    EXPECT_TRUE(LargestOnBoard().empty()) << "the piece leaves the board at once";
    FlyToTheEnd();
    EXPECT_EQ(recorder.calls.size(), c.calls.size()) << "the flight makes no calls";
    EXPECT_TRUE(LargestOnBoard().empty());
  }
}

TEST_F(BigMergeTest, TheImageFliesToTheMiddlePulsesAndLandsOnTheIcon) {
  MakeLargestPiece();
  const Pose first = Now();
  const engine::Vector2 from = recorder.pieceOnHud;
  ASSERT_GT(std::abs(from.x) + std::abs(from.y), 1.f) << "the piece stood away from the middle";
  // The start frame is the first frame of the flight: one frame's share from scale 0.2 at the piece's place.
  EXPECT_NEAR(first.localPosition.x, from.x * (1 - DT), 1e-3f);
  EXPECT_NEAR(first.localPosition.y, from.y * (1 - DT), 1e-3f);
  EXPECT_NEAR(first.localScale.x, 0.2f + 0.8f * DT, 1e-5f);
  EXPECT_EQ(first.localScale.z, 1.f);

  const std::vector<Pose> poses = FlyToTheEnd();
  ASSERT_FALSE(poses.back().active) << "the image is put away at the end";
  const engine::Vector3 ONE{1, 1, 1};

  // End of the flight to the middle: exactly the parent's origin at full size.
  size_t middle = 0;
  while (middle < poses.size() && poses[middle].localScale != ONE) ++middle;
  ASSERT_LT(middle, poses.size());
  EXPECT_EQ(poses[middle].localPosition, engine::Vector3(0, 0, 0));
  EXPECT_NEAR(poses[middle].time - first.time, 1.0f, 1.5f * DT);

  // The squeeze bottoms out at 0.8 of full size and comes back.
  size_t lowest = middle;
  for (size_t i = middle; i < poses.size() && poses[i].active; ++i)
    if (poses[i].localScale.x < poses[lowest].localScale.x) lowest = i;
  EXPECT_EQ(poses[lowest].localScale, engine::Vector3(0.8f, 0.8f, 0.8f));
  EXPECT_NEAR(poses[lowest].time - poses[middle].time, 0.5f, 1.5f * DT);
  for (size_t i = middle; i <= lowest; ++i) EXPECT_EQ(poses[i].localPosition, engine::Vector3(0, 0, 0));

  // The burst comes once the pulse is over, with the image back at full size in the middle.
  size_t burst = lowest;
  while (burst < poses.size() && !poses[burst].burst) ++burst;
  ASSERT_LT(burst, poses.size()) << "no burst";
  EXPECT_EQ(poses[burst].localScale, ONE);
  EXPECT_EQ(poses[burst].localPosition, engine::Vector3(0, 0, 0));
  EXPECT_NEAR(poses[burst].time - poses[lowest].time, 0.5f, 1.5f * DT);

  // The last frame out stands on the icon with the icon's scale.
  const Pose& landed = poses[poses.size() - 2];
  ASSERT_TRUE(landed.active);
  engine::Transform* icon = Icon();
  EXPECT_EQ(landed.localScale, icon->localScale());
  EXPECT_NEAR(landed.position.x, icon->position().x, 1e-3f);
  EXPECT_NEAR(landed.position.y, icon->position().y, 1e-3f);
  // Each landing frame covers a share of what is left, so the approach slows
  // down: the last ten frames travel a hundredth of the way (a steady
  // approach would take a third).
  const float way = (icon->position() - poses[burst].position).magnitude();
  float lastTen = 0;
  for (size_t i = poses.size() - 12; i + 2 < poses.size(); ++i) lastTen += (poses[i + 1].position - poses[i].position).magnitude();
  EXPECT_GT(way, 1.f);
  EXPECT_LT(lastTen, way * 0.01f);
  EXPECT_NEAR(poses.back().time - first.time, 3.5f, 4 * DT) << "1.0 + 0.5 + 0.5 + 1.0 + 0.5 s";
}

TEST_F(BigMergeTest, WithTheGamePausedOnlyTheRealTimeWaitGoesOn) {
  MakeLargestPiece();
  // Paused while flying to the middle: the image stays where it is.
  engine::Time::SetTimeScale(0);
  const Pose paused = Now();
  StepFrames(30);
  EXPECT_EQ(Now().localPosition, paused.localPosition);
  EXPECT_EQ(Now().localScale, paused.localScale);
  engine::Time::SetTimeScale(1);

  for (int i = 0; i < 300 && !Now().burst; ++i) StepFrames(1);
  ASSERT_TRUE(Now().burst);
  // Paused during the burst: the one-second wait runs on real time and the landing then waits for game time.
  engine::Time::SetTimeScale(0);
  StepFrames(75);
  EXPECT_TRUE(Flying());
  EXPECT_EQ(Now().localPosition, engine::Vector3(0, 0, 0));
  engine::Time::SetTimeScale(1);
  StepFrames(int(0.5f / DT) + 2);
  EXPECT_FALSE(Flying()) << "landed half a second after the game went on";
  EXPECT_EQ(Image()->localScale(), Icon()->localScale());
}

}  // namespace
}  // namespace boardtest
