// IManager: the interface of the game manager and of every board manager,
// and BoardContext, the collaborators handed to Init by name.
#pragma once
#include "engine/core/component.h"
#include "engine/core/transform.h"

namespace Quorbex {

class EffectManager;
class AudioManager;
class ScoreManager;
class FruitManager;

// What a board manager may use, set by GameManager::Init; a manager reads
// the members it needs, and any of them may be null.
struct BoardContext {
  engine::Transform* worldTrans = nullptr;  // the scene object "World"
  engine::Transform* uiTrans = nullptr;     // the scene object "UI"
  engine::Component* mono = nullptr;        // GameStart: host of the board's routines
  EffectManager* effects = nullptr;
  AudioManager* audio = nullptr;
  ScoreManager* score = nullptr;
  FruitManager* fruits = nullptr;
};

class IManager {
public:
  virtual ~IManager() = default;
  virtual void Init(const BoardContext& context) = 0;
  virtual void Update() = 0;
  // Drops references and owned objects at teardown.
  virtual void Destroy() = 0;
};

}  // namespace Quorbex
