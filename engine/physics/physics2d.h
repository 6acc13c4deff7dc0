// Physics2D: the 2D physics world as a whole. The engine steps it once per
// fixed step (Time::fixedDeltaTime, 1/60 s) from the FixedStep phase of the
// frame loop; contact events follow each step. Rules: docs/physics.md.
#pragma once
#include "engine/core/math.h"


namespace engine {

class GameObject;

class Physics2D {
public:
  // World units per second squared (default (0, -9.81)).
  static Vector2 gravity();
  static void SetGravity(Vector2 g);

  // Solver iterations per step (defaults 8 and 3).
  static int velocityIterations();
  static int positionIterations();
  static void SetIterations(int velocity, int position);

  // Whether moving bodies are swept against static ones between steps so
  // that a fast one cannot pass through a wall (default true). Bodies are
  // never swept against each other.
  static bool continuousCollision();
  static void SetContinuousCollision(bool on);

  // Whether resting bodies may fall asleep and skip the solver (default true).
  static bool sleepingAllowed();
  static void SetSleepingAllowed(bool allowed);

  // Layers (GameObject::layer) 0 to 15 take part in the collision matrix:
  // colliders on two layers whose pair is ignored never touch. Every pair
  // collides by default; Reset restores that. A collider on another layer
  // is warned about once and collides as layer 0.
  static constexpr int LAYER_COUNT = 16;
  static void IgnoreLayerCollision(int layer1, int layer2, bool ignore = true);
  static bool GetIgnoreLayerCollision(int layer1, int layer2);

  // Colliders on `root` and on every object below it never collide with each
  // other (a soft piece and its jointed parts). They still collide with
  // everything else. Lasts for the object's life; re-taken after reparenting.
  static void IgnoreCollisionsWithin(GameObject* root);

  // One physics step of `dt` seconds: transforms that game code moved are
  // taken over, the world advances, moved bodies write their pose back to
  // their transforms, then contact-begin events are delivered. The frame loop
  // calls this; tools and benchmarks may call it directly.
  static void Simulate(float dt);
  // Takes over transform, scale and collider changes now instead of at the
  // next step (shapes, attachments and teleports): every setter and every
  // move of a transform with a body or shape queues what it changed, and
  // this reads that queue, nothing else.
  static void SyncTransforms();

  // Live counts, for diagnostics and tests.
  static int bodyCount();
  static int jointCount();
  static int contactCount();  // touching shape pairs
  // Bodies, colliders and springs waiting to be taken over at the next step.
  static int pendingCount();
};

}  // namespace engine
