#include "sim/board/board_model.h"

#include <string>

#include "engine/core/debug.h"
#include "engine/physics/physics2d.h"
#include "engine/platform/settings.h"

namespace Quorbex {

namespace {

BoardModel MakeRing() {
  BoardModel m;
  m.version = 1;
  m.name = "ring";
  return m;
}

BoardModel MakeLight() {
  BoardModel m;
  m.version = 2;
  m.name = "light";
  // A piece's outline is a 12-point oval (two convex parts): most of a
  // whole game's time went into polygon pairs in the pile. A circle rolls
  // where the oval rests, so same-kind pieces meet more often and games
  // last longer; with more friction and spin drag it rests like the oval,
  // and 5% larger than the oval's area it stands a pile as high
  // (docs/physics.md "Board models" has the figures).
  m.pieceShape = PieceShape::Circle;
  m.circleScale = 1.05f;
  m.friction = 1.f;
  m.angularDrag = 4.f;
  // The pile's contacts are round now: fewer passes hold it as well.
  m.velocityIterations = 6;
  m.positionIterations = 2;
  // Pieces never move fast enough to pass through a wall in one step (at
  // most some 0.25 units against a radius of 0.28 or more); a ring body
  // that slips through is put back by its stray check.
  m.continuousCollision = false;
  return m;
}

}  // namespace

const BoardModel& RingBoardModel() {
  static const BoardModel m = MakeRing();
  return m;
}

const BoardModel& LightBoardModel() {
  static const BoardModel m = MakeLight();
  return m;
}

const BoardModel& GameBoardModel() {
  static_assert(BOARD_VERSION == 1 || BOARD_VERSION == 2, "a board version names one of the models");
  return BOARD_VERSION == 1 ? RingBoardModel() : LightBoardModel();
}

const BoardModel& CurrentBoardModel() {
  const std::string name = engine::Settings::GetString("board.model", GameBoardModel().name);
  if (name == RingBoardModel().name) return RingBoardModel();
  if (name == LightBoardModel().name) return LightBoardModel();
  static bool warned = false;
  if (!warned)
    engine::Debug::LogWarning("Quorbex.BoardModel/CurrentBoardModel()/ unknown board.model '" + name +
                              "' (ring or light); playing " + GameBoardModel().name);
  warned = true;
  return GameBoardModel();
}

void ApplyBoardPhysics(const BoardModel& model) {
  engine::Physics2D::SetIterations(model.velocityIterations, model.positionIterations);
  engine::Physics2D::SetContinuousCollision(model.continuousCollision);
}

}  // namespace Quorbex
