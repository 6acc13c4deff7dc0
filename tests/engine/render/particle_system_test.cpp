// Particle bursts: counts, lifetimes, gravity, stopping and repeatability.
#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/render/particle_system.h"
#include "tests/support/fixtures.h"

using namespace engine;

namespace {

class ParticleSystemTest : public testsupport::EngineTest {
protected:
  ParticleSystem* Make() {
    GameObject* go = GameObject::Create("Particle_0");
    go->transform()->SetPosition({1, 2, 0});
    auto* ps = go->AddComponent<ParticleSystem>();
    ps->burstCount = 20;
    ps->startLifetime = 0.5f;
    ps->startSpeed = 2.f;
    ps->duration = 0.25f;
    return ps;
  }
};

TEST_F(ParticleSystemTest, BurstLivesItsLifetimeThenStops) {
  ParticleSystem* ps = Make();
  EXPECT_FALSE(ps->isPlaying());
  ps->Play();
  EXPECT_TRUE(ps->isPlaying());
  EXPECT_EQ(ps->particleCount(), 20);
  for (auto& p : ps->particles()) {
    EXPECT_EQ(p.position, (Vector3{1, 2, 0}));
    EXPECT_NEAR(p.velocity.magnitude(), 2.f, 1e-4f);
  }
  Frames(15);  // 0.25 s
  EXPECT_EQ(ps->particleCount(), 20);
  EXPECT_NEAR(Vector3::Distance(ps->particles()[0].position, {1, 2, 0}), 0.5f, 1e-3f) << "2 units/s for 0.25 s";
  Frames(16);  // past 0.5 s
  EXPECT_EQ(ps->particleCount(), 0);
  EXPECT_FALSE(ps->isPlaying()) << "a finished burst is no longer playing";
}

TEST_F(ParticleSystemTest, GravityPullsParticlesDown) {
  ParticleSystem* ps = Make();
  ps->startSpeed = 0;
  ps->gravityModifier = 1;
  ps->startLifetime = 5;
  ps->Play();
  Frames(30);  // 0.5 s
  float y = ps->particles()[0].position.y;
  EXPECT_NEAR(y, 2 - 0.5f * 9.81f * 0.25f, 0.05f);
}

TEST_F(ParticleSystemTest, StopEndsEmissionAndClearRemovesParticles) {
  ParticleSystem* ps = Make();
  ps->emissionRate = 60;
  ps->looping = true;
  ps->startLifetime = 10;
  ps->Play();
  Frames(10);
  int n = ps->particleCount();
  EXPECT_GE(n, 29);  // burst + about ten emitted
  ps->Stop();
  EXPECT_FALSE(ps->isPlaying());
  Frames(10);
  EXPECT_EQ(ps->particleCount(), n) << "stopped: no new particles, the old ones live on";
  ps->Clear();
  EXPECT_EQ(ps->particleCount(), 0);
}

TEST_F(ParticleSystemTest, PausedGameTimeFreezesParticles) {
  ParticleSystem* ps = Make();
  ps->Play();
  Time::SetTimeScale(0);
  Frames(60);
  Time::SetTimeScale(1);
  EXPECT_EQ(ps->particleCount(), 20);
}

TEST_F(ParticleSystemTest, SameSeedSameParticles) {
  auto run = [&] {
    Random::InitState(77);
    ParticleSystem* ps = Make();
    ps->shapeRadius = 0.5f;
    ps->Play();
    Frames(5);
    std::vector<Vector3> out;
    for (auto& p : ps->particles()) out.push_back(p.position);
    DestroyImmediate(ps->gameObject());
    return out;
  };
  EXPECT_EQ(run(), run());
}

TEST_F(ParticleSystemTest, CopyTakesSettingsNotParticles) {
  ParticleSystem* ps = Make();
  ps->Play();
  GameObject* copy = Instantiate(ps->gameObject());
  auto* cp = copy->GetComponent<ParticleSystem>();
  EXPECT_EQ(cp->burstCount, 20);
  EXPECT_EQ(cp->particleCount(), 0);
  EXPECT_FALSE(cp->isPlaying());
}

}  // namespace
