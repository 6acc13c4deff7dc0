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

BoardModel MakeSwept() {
  BoardModel m = MakeLight();
  m.version = 3;
  m.name = "swept";
  // The light model's circle keeps the pile and the merges, but a landing
  // piece squashed a third as far: with nothing swept, a ring body falling
  // onto the floor was caught late or passed it and was put back by its
  // stray check. Swept against the box again, the ring bodies squash as
  // far as the oval's; the ring stands 5% further out, as the circle does.
  m.continuousCollision = true;
  m.ringScale = 1.05f;
  return m;
}

BoardModel MakeKinds() {
  BoardModel m = MakeSwept();
  m.version = 4;
  m.name = "kinds";
  // Swept's circles, 5% larger than the ovals, hold the landing and the
  // random bot's merges, but a pile of large pieces, as a player who aims
  // makes, filled up sooner: the aiming bot's games ran 18% shorter over 40
  // seeds. A circle of the oval's own area from SoftCandy5 up (rings of 0.4
  // units and more) overshot (19% longer over 100 seeds); halfway, 2.5%
  // larger than the oval's area with its ring as far out, the aiming bot's
  // games last as long (docs/physics.md has the figures, and what is still
  // off).
  m.largeRing = 0.4f;
  m.largeCircleScale = 1.025f;
  m.largeRingScale = 1.025f;
  return m;
}

}  // namespace

const BoardModel& KindsBoardModel() {
  static const BoardModel m = MakeKinds();
  return m;
}

const BoardModel& SweptBoardModel() {
  static const BoardModel m = MakeSwept();
  return m;
}

const BoardModel& RingBoardModel() {
  static const BoardModel m = MakeRing();
  return m;
}

const BoardModel& LightBoardModel() {
  static const BoardModel m = MakeLight();
  return m;
}

const std::vector<const BoardModel*>& BoardModels() {
  static const std::vector<const BoardModel*> all = {&RingBoardModel(), &LightBoardModel(), &SweptBoardModel(),
                                                     &KindsBoardModel()};
  return all;
}

const BoardModel& GameBoardModel() {
  static_assert(BOARD_VERSION >= 1 && BOARD_VERSION <= 4, "a board version names one of the models");
  return *BoardModels()[BOARD_VERSION - 1];
}

const BoardModel& CurrentBoardModel() {
  const std::string name = engine::Settings::GetString("board.model", GameBoardModel().name);
  for (const BoardModel* m : BoardModels())
    if (name == m->name) return *m;
  static bool warned = false;
  if (!warned) {
    std::string names;
    for (const BoardModel* m : BoardModels()) names += (names.empty() ? "" : ", ") + std::string(m->name);
    engine::Debug::LogWarning("Quorbex.BoardModel/CurrentBoardModel()/ unknown board.model '" + name + "' (" + names +
                              "); playing " + GameBoardModel().name);
  }
  warned = true;
  return GameBoardModel();
}

void ApplyBoardPhysics(const BoardModel& model) {
  engine::Physics2D::SetIterations(model.velocityIterations, model.positionIterations);
  engine::Physics2D::SetContinuousCollision(model.continuousCollision);
}

}  // namespace Quorbex
