// SoftObjectSoundHelper: a soft squish when a piece bumps into something,
// louder the faster it moves; one sound at a time per piece.
// SoftCandySounds: the scene's list of those impact sounds.
#pragma once
#include <memory>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/component.h"
#include "engine/physics/rigidbody2d.h"

namespace Quorbex {

class SoftCandySounds : public engine::Component {
  DROVIK_COMPONENT(SoftCandySounds)
  std::vector<std::shared_ptr<engine::AudioClip>> CollideSounds;

  template <class V>
  void Fields(V& v) {
    v("CollideSounds", CollideSounds);
  }
};

class SoftObjectSoundHelper : public engine::Component {
  DROVIK_COMPONENT(SoftObjectSoundHelper)
  static constexpr float MinVelocityForSound = 0.1f;  // world units per second
  static constexpr float MaxVelocityForSound = 30.0f; // speed of full volume

  engine::Ref<SoftCandySounds> demo;
  engine::Ref<engine::Rigidbody2D> rigidbody;  // its speed sets the volume
  engine::Ref<engine::AudioSource> audioSource;

  template <class V>
  void Fields(V& v) {
    v("demo", demo);
    v("rigidbody", rigidbody);
  }

  void OnCollisionEnter2D(const engine::Collision2D& collision) override;

protected:
  void Start() override;
};

}  // namespace Quorbex
