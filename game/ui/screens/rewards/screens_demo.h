// ScreensDemo: shows the reward screens one after another over the HUD with
// sample player values, `framesPerScreen` frames each, so they can be looked
// at and screenshotted without a server:
//   drovik --headless --scene ScreensDemo --frames 600 --screenshot-every 60 --screenshot s.png
// Screen k is the one on frame 60 * (k + 1). It writes the guide's keys to
// the preference store: run it with a scratch --data-dir.
#pragma once
#include <cstdint>

#include "engine/core/component.h"

class ScreensDemo : public engine::Component {
  DROVIK_COMPONENT(ScreensDemo)

  int32_t framesPerScreen = 60;

  template <class V>
  void Fields(V& v) {
    v("framesPerScreen", framesPerScreen);
  }

protected:
  void Start() override;
  void Update() override;

private:
  void Show(int index);
  int frame_ = 0;
  int shown_ = -1;
};
