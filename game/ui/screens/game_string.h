// GameString: masks players' nicknames before other players see them (the
// HUD's marquee shows every name through ConcealName). A scene component;
// each one registers itself as `Ins` when it wakes, a later one replacing an
// earlier one.
#pragma once
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "game/ui/framework/base_view.h"

class GameString : public BaseView {
  DROVIK_COMPONENT(GameString)

  GameString() = default;

  // The registered instance; empty when none is alive.
  static inline engine::Ref<GameString> Ins;

  // Sample masked names, filled when the component first starts.
  std::vector<std::string> GameNames;

  // Lengths are counted in UTF-16 units, as the names come from the server:
  // more than two units keep the first and the last with a "*" for each unit
  // between; two units keep the first and add one "*"; one or none come back
  // unchanged. A unit that is half of a surrogate pair cannot stand alone in
  // UTF-8 and is written as U+FFFD. Text in and out is UTF-8.
  std::string ConcealName(const std::string& name) const;

protected:
  void OnEnter() override;
  void Start() override;
};
