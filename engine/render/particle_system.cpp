/*
 * Emits particles, moves them and draws them as one batch of quads. Play resets the clock and
 * emits a burst; each Update then runs Simulate, which emits the stream, restarts or ends emission
 * at the duration, and moves, ages and removes particles. Emission and live particles are tracked
 * apart, so particles go on moving after emission ends. Positions are in world space once emitted,
 * so moving the object affects only later particles.
 */
#include "engine/render/particle_system.h"

#include <algorithm>
#include <cmath>

#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/render/graphics.h"

namespace engine {

namespace {
constexpr float GRAVITY = 9.81f;  // units / s², as the physics world uses
}


void ParticleSystem::Awake() {
  if (playOnAwake) Play();
}

// Live particles from an earlier play are kept and count towards maxParticles, so they can cut the
// new burst short.
void ParticleSystem::Play() {
  playing_ = true;
  emitting_ = true;
  playTime_ = 0;
  emitCarry_ = 0;
  Emit(burstCount);
}

void ParticleSystem::Stop() {
  emitting_ = false;
  playing_ = false;
}

void ParticleSystem::Clear() { particles_.clear(); }

void ParticleSystem::Emit(int count) {
  Vector3 origin = transform()->position();
  // A negative or non-finite lifetime becomes 0, and such a particle is removed by the next step
  // that has a positive dt.
  float life = std::isfinite(startLifetime) ? std::max(startLifetime, 0.f) : 0.f;
  for (int i = 0; i < count && int(particles_.size()) < maxParticles; ++i) {
    float angle = Random::Range(0.f, 2 * Mathf::PI);
    // The square root spreads particles evenly over the disc's area. With radius 2, a random value
    // of 0.25 gives r = 1, the circle holding a quarter of the area.
    float r = shapeRadius > 0 ? shapeRadius * std::sqrt(Random::value()) : 0.f;
    Vector3 dir{std::cos(angle), std::sin(angle), 0};
    Particle p;
    p.position = origin + dir * r;
    p.velocity = dir * startSpeed;
    p.lifetime = life;
    p.size = startSize;
    p.color = startColor;
    particles_.push_back(p);
  }
}

void ParticleSystem::Simulate(float dt) {
  // Written as a negation so that NaN is refused along with zero and negative steps.
  if (!(dt > 0) || !std::isfinite(dt)) return;
  if (emitting_) {
    playTime_ += dt;
    if (emissionRate > 0) {
      // Carrying the fraction keeps the rate right at small steps: at 10 per second and dt =
      // 0.0625 the carry goes 0.625, then 1.25, which emits one particle and leaves 0.25.
      emitCarry_ += emissionRate * dt;
      int n = int(emitCarry_);
      emitCarry_ -= float(n);
      Emit(n);
    }
    if (playTime_ >= duration) {
      if (looping) {
        // Keeps the overshoot, so 1.25 s into a 1 s loop restarts at 0.25. The lower limit avoids
        // fmod by zero, which would make the clock NaN.
        playTime_ = std::fmod(playTime_, std::max(duration, 1e-3f));
        Emit(burstCount);
      } else {
        emitting_ = false;
      }
    }
  }
  Vector3 g{0, -GRAVITY * gravityModifier, 0};
  for (Particle& p : particles_) {
    p.age += dt;
    // Velocity changes before position, so the result depends slightly on the step size. Particles
    // emitted in this step are also moved and aged by the full dt.
    p.velocity += g * dt;
    p.position += p.velocity * dt;
  }
  particles_.erase(std::remove_if(particles_.begin(), particles_.end(),
                                  [](const Particle& p) { return p.age >= p.lifetime; }),
                   particles_.end());
  if (playing_ && !emitting_ && particles_.empty()) playing_ = false;
}

void ParticleSystem::Update() { Simulate(Time::deltaTime()); }

Bounds ParticleSystem::bounds() const {
  Vector3 p = transform()->position();
  if (particles_.empty()) return Bounds{p, {}};
  Vector3 lo = particles_[0].position, hi = lo;
  for (auto& q : particles_) {
    lo = {std::min(lo.x, q.position.x - q.size / 2), std::min(lo.y, q.position.y - q.size / 2), lo.z};
    hi = {std::max(hi.x, q.position.x + q.size / 2), std::max(hi.y, q.position.y + q.size / 2), hi.z};
  }
  return Bounds{(lo + hi) * 0.5f, (hi - lo) * 0.5f};
}

void ParticleSystem::Render(const RenderView& view) {
  if (particles_.empty()) return;
  const Texture* tex = sprite && sprite->texture() ? sprite->texture().get() : nullptr;
  Rect uv = sprite ? sprite->uvRect() : Rect{0, 0, 1, 1};
  std::vector<DrawVertex> v;
  std::vector<int> idx;
  v.reserve(particles_.size() * 4);
  idx.reserve(particles_.size() * 6);
  for (auto& p : particles_) {
    Color c = p.color;
    // Lifetime can be 0 here when a particle is drawn before its first step, hence the check
    // before dividing.
    if (fadeOut && p.lifetime > 0) c.a *= std::clamp(1.f - p.age / p.lifetime, 0.f, 1.f);
    float h = p.size / 2;
    // Index of this quad's first vertex: the second particle has base 4 and uses 4-5-6 and 4-6-7.
    int base = int(v.size());
    v.push_back({view.ToScreen(p.position + Vector3{-h, -h, 0}), c, {uv.xMin(), uv.yMin()}});
    v.push_back({view.ToScreen(p.position + Vector3{h, -h, 0}), c, {uv.xMax(), uv.yMin()}});
    v.push_back({view.ToScreen(p.position + Vector3{h, h, 0}), c, {uv.xMax(), uv.yMax()}});
    v.push_back({view.ToScreen(p.position + Vector3{-h, h, 0}), c, {uv.xMin(), uv.yMax()}});
    idx.insert(idx.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
  }
  Graphics::DrawGeometry(tex, v, idx);
}

}  // namespace engine
