// Merge effects and the board's sounds.
#include <vector>

#include "tests/sim/board/board_fixture.h"

#include "engine/audio/audio_voices.h"
#include "sim/board/audio_manager.h"
#include "sim/board/effect_manager.h"

namespace boardtest {
namespace {

class EffectsSoundsTest : public BoardTest {
protected:
  Quorbex::EffectManager* em() { return gm()->m_EffectManager.get(); }
  // Counts the entries in the engine's voice snapshot that carry this clip name, each comparison
  // adding 0 or 1. The tests therefore see sounds as the engine holds them, overlapping ones
  // included, not calls to the audio manager.
  static int VoicesOf(const std::string& clip) {
    int n = 0;
    for (auto& v : engine::AudioVoices::Snapshot()) n += v.clip == clip;
    return n;
  }
};

// Effects differ only by x, which equals their start order, so positions identify them later.
// Starts lie 20 frames apart and no effect may finish before the fifth start, or it would be
// reused and createdCount would stay below 5.
TEST_F(EffectsSoundsTest, FiveEffectsInTwoSecondsMakeFiveObjectsReusedInFinishingOrder) {
  std::vector<Quorbex::Effect*> shown;
  for (int i = 0; i < 5; ++i) {
    em()->ShowEffect({float(i), 0, 0});
    StepFrames(20);  // a third of a second apart: all five are showing at once
  }
  EXPECT_EQ(em()->createdCount(), 5);
  EXPECT_TRUE(em()->m_IdleEffectQueue.empty());
  // That makes 125 frames for the first effect but 105 (1.75 s) for the second, so exactly one is
  // idle.
  StepFrames(25);  // 2.08 s after the first: only the first has finished
  ASSERT_EQ(em()->m_IdleEffectQueue.size(), 1u);
  Quorbex::Effect* first = em()->m_IdleEffectQueue.front().get();
  EXPECT_FALSE(first->gameObject()->activeSelf()) << "a finished effect is inactive";
  EXPECT_EQ(first->transform()->position(), engine::Vector3(0, 0, 0));
  StepFrames(120);
  ASSERT_EQ(em()->m_IdleEffectQueue.size(), 5u);
  // The addresses are kept because reuse changes the positions, leaving the pointer as the only
  // way to tell which object came back.
  for (size_t i = 0; i < 5; ++i) shown.push_back(em()->m_IdleEffectQueue[i].get());
  for (size_t i = 0; i < 5; ++i)
    EXPECT_EQ(shown[i]->transform()->position().x, float(i)) << "queue order is finishing order";

  em()->ShowEffect({7, 7, 0});
  em()->ShowEffect({8, 8, 0});
  EXPECT_EQ(em()->createdCount(), 5) << "finished effects are reused";
  EXPECT_TRUE(shown[0]->gameObject()->activeSelf());
  EXPECT_TRUE(shown[1]->gameObject()->activeSelf());
  EXPECT_FALSE(shown[2]->gameObject()->activeSelf());
  EXPECT_EQ(shown[0]->transform()->position(), engine::Vector3(7, 7, 0));
  StepFrames(125);
  // The reused ones went to the back again.
  ASSERT_EQ(em()->m_IdleEffectQueue.size(), 5u);
  // Taking two from the front left 2, 3, 4 in the queue, so the returning 0 and 1 land at indexes
  // 3 and 4.
  EXPECT_EQ(em()->m_IdleEffectQueue[3].get(), shown[0]);
  EXPECT_EQ(em()->m_IdleEffectQueue[4].get(), shown[1]);
}

TEST_F(EffectsSoundsTest, EffectsLiveAtTheSceneRoot) {
  em()->ShowEffect({1, 2, 0});
  StepFrames(1);
  engine::GameObject* found = nullptr;
  for (engine::GameObject* root : engine::SceneManager::GetActiveScene().GetRootGameObjects())
    if (root->GetComponent<Quorbex::Effect>()) found = root;
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->transform()->position(), engine::Vector3(1, 2, 0));
}

// No frame is stepped between the two calls, so both fall in the same frame. A source that
// restarted its single voice would give a count of 1.
TEST_F(EffectsSoundsTest, TwoMergesInOneFramePlayTheMergeSoundTwice) {
  gm()->m_AudioManager->PlayBombSound();
  gm()->m_AudioManager->PlayBombSound();
  EXPECT_EQ(VoicesOf("bomb"), 2);
  EXPECT_TRUE(gm()->m_AudioManager->m_AudioSource->isPlaying());
}

TEST_F(EffectsSoundsTest, EveryBroughtPiecePlaysTheSpawnSound) {
  EXPECT_EQ(VoicesOf("spawn"), 0);
  ASSERT_NE(WaitForHangingPiece(), nullptr);
  EXPECT_EQ(VoicesOf("spawn"), 1);
  // A merge result makes no spawn sound.
  fm()->SpawnFruit(Quorbex::FruitSeriesType::SoftCandy2, {0, 0, 0}, anchor(), true);
  EXPECT_EQ(VoicesOf("spawn"), 1);
}

TEST_F(EffectsSoundsTest, MissingSoundObjectIsReportedAndSilent) {
  testsupport::LogRecorder log;
  Quorbex::AudioManager audio;
  engine::GameObject* bare = engine::GameObject::Create("BareWorld");
  Quorbex::BoardContext context;
  context.worldTrans = bare->transform();
  // The bare object has no AudioSource child, so the lookup in Init fails. The log recorder has to
  // exist before this call to catch the message.
  audio.Init(context);
  EXPECT_TRUE(log.Contains("Quorbex.AudioManager/AudioSource()/ audiosSourceGO is null , path = AudioSource"));
  EXPECT_FALSE(audio.m_AudioSource);
  // The loaded scene may have voices of its own, so the count is compared with itself, not with
  // zero.
  int before = int(engine::AudioVoices::Snapshot().size());
  audio.PlaySpawnSound();
  audio.PlayBombSound();
  EXPECT_EQ(int(engine::AudioVoices::Snapshot().size()), before);
}

TEST_F(EffectsSoundsTest, DestroyDropsIdleEffects) {
  em()->ShowEffect({0, 0, 0});
  StepFrames(125);
  ASSERT_EQ(em()->m_IdleEffectQueue.size(), 1u);
  // The reference turns false once its object is destroyed, so it can be tested after Destroy
  // where a raw pointer could not.
  engine::Ref<engine::GameObject> idle(em()->m_IdleEffectQueue.front()->gameObject());
  em()->Destroy();
  StepFrames(1);
  EXPECT_FALSE(idle);
  EXPECT_TRUE(em()->m_IdleEffectQueue.empty());
  EXPECT_FALSE(em()->m_EffectPrefab);
  em()->ShowEffect({0, 0, 0});  // without a template nothing shows, nothing breaks
}

}  // namespace
}  // namespace boardtest
