/*
 * Measures the screen in world units through the first camera and enlarges the sprite's object by
 * one factor on all axes, so its proportions stay. Without a sprite or camera, or when the sprite
 * is large enough, the scale is left alone.
 */
#include "sim/board/background_scaler.h"

#include "engine/core/game_object.h"
#include "engine/render/camera.h"
#include "engine/render/screen.h"
#include "engine/render/sprite_renderer.h"

namespace Quorbex {

void BackgroundScaler::Awake() {
  background = GetComponent<engine::SpriteRenderer>();
  auto cameras = engine::Camera::allCameras();
  if (!background || cameras.empty()) return;
  engine::Camera* cam = cameras.front();
  float w = float(engine::Screen::width()), h = float(engine::Screen::height());
  engine::Vector3 origin = cam->ScreenToWorldPoint({0, 0, 0});
  engine::Vector3 right = cam->ScreenToWorldPoint({w, 0, 0});
  engine::Vector3 top = cam->ScreenToWorldPoint({0, h, 0});
  sizeInWorld = {right.x - origin.x, top.y - origin.y};
  engine::Vector3 size = background->bounds().size();
  float f = 1;
  // A sprite 8 units high on a screen of 10 gets 10 / 8 + 0.01 = 1.26.
  if (size.y < sizeInWorld.y && size.y > 0) f = sizeInWorld.y / size.y + Offset;
  else if (size.x < sizeInWorld.x && size.x > 0) f = sizeInWorld.x / size.x + Offset;
  else return;
  transform()->SetLocalScale(transform()->localScale() * f);
}

}  // namespace Quorbex
