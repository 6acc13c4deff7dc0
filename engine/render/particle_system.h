// ParticleSystem: bursts and streams of short-lived quads, simulated in game
// time (Time::deltaTime) in world space and drawn with the system's sprite
// (a plain square without one). Randomness comes from engine::Random, so a
// run with the same seed gives the same particles.
#pragma once
#include <memory>
#include <vector>

#include "engine/render/renderer.h"
#include "engine/render/sprite.h"

namespace engine {

class ParticleSystem : public Renderer {
  DROVIK_COMPONENT(ParticleSystem)

  ParticleSystem() = default;

  struct Particle {
    Vector3 position;  // world units
    Vector3 velocity;  // world units / s
    float age = 0;     // seconds
    float lifetime = 1;
    float size = 0.1f;
    Color color;
  };

  float duration = 1.f;        // seconds of emission per play (looping restarts it)
  bool looping = false;
  bool playOnAwake = false;
  int burstCount = 10;         // particles emitted at Play
  float emissionRate = 0.f;    // particles per second while emitting
  float startLifetime = 1.f;   // seconds
  float startSpeed = 5.f;      // world units / s, in a random direction
  float startSize = 0.2f;      // world units
  Color startColor = Color::white();
  float gravityModifier = 0.f; // times 9.81 units / s² downwards
  float shapeRadius = 0.f;     // particles start inside this circle, world units
  bool fadeOut = true;         // alpha falls to 0 over each particle's life
  int maxParticles = 1000;
  std::shared_ptr<Sprite> sprite;

  void Play();
  // Stops emitting; live particles finish their lives.
  void Stop();
  // Removes every live particle.
  void Clear();
  // Emits `count` particles now.
  void Emit(int count);
  // True from Play until emission has ended and the last particle has died.
  bool isPlaying() const { return playing_; }
  bool isEmitting() const { return emitting_; }
  int particleCount() const { return int(particles_.size()); }
  const std::vector<Particle>& particles() const { return particles_; }
  // Advances the simulation by `dt` seconds (the component does this in Update).
  void Simulate(float dt);

  Bounds bounds() const override;
  void Render(const RenderView& view) override;

  template <class V>
  void Fields(V& v) {
    v("duration", duration);
    v("looping", looping);
    v("playOnAwake", playOnAwake);
    v("burstCount", burstCount);
    v("emissionRate", emissionRate);
    v("startLifetime", startLifetime);
    v("startSpeed", startSpeed);
    v("startSize", startSize);
    v("startColor", startColor);
    v("gravityModifier", gravityModifier);
    v("shapeRadius", shapeRadius);
    v("fadeOut", fadeOut);
    v("maxParticles", maxParticles);
    v("sprite", sprite);
    v("sortingLayer", sortingLayer);
    v("sortingOrder", sortingOrder);
  }

protected:
  void Awake() override;
  void Update() override;

private:
  std::vector<Particle> particles_;
  bool playing_ = false;
  bool emitting_ = false;
  float playTime_ = 0;       // seconds since Play
  float emitCarry_ = 0;      // fractional particles owed by emissionRate
};

}  // namespace engine
