// BoardModel: how the soft pieces are built and stepped (their physics
// shape, the bodies on their ring, the solver's work per step). The board's
// rules do not depend on it, but every outcome does: a board game replays
// only on the model it was played on, so each model has a version that the
// replay logs carry (docs/physics.md "Board models").
//
// The model in effect comes from the setting "board.model":
// - "ring" (version 1, the game's): the pieces' own ovals;
// - "light" (version 2): a circle in the oval's place, about 2.4 times
//   cheaper, its games play alike, but a landing piece squashes less;
// - "swept" (version 3): light with its ring bodies swept against the box
//   again and 5% further out, so that they squash as far as the oval's;
// - "kinds" (version 4): swept on the five smallest kinds, the larger ones a
//   circle 2.5% larger than the oval's area, the ring as far out.
// None of the cheaper ones holds every figure of the feel yet; they are kept
// so that benches and feel comparisons can play them all in one run
// (docs/physics.md "Board models" has the figures).
#pragma once
#include <string>
#include <vector>

namespace Quorbex {

enum class PieceShape {
  Outline,     // the drawn outline, split into convex parts
  ConvexPart,  // one convex part of at most 8 points
  Circle,      // the circle of the outline's area
};

struct BoardModel {
  int version = 0;
  const char* name = "";
  PieceShape pieceShape = PieceShape::Outline;
  float circleScale = 1;  // PieceShape::Circle: the radius over that of the outline's area
  // Pieces whose ring (its larger half axis, in piece units) is smaller
  // than smallRing get smallJoints bodies on it; the rest keep the
  // template's count. smallJoints 0: every piece keeps its count.
  float smallRing = 0;
  int smallJoints = 0;
  int velocityIterations = 8;
  int positionIterations = 3;
  bool continuousCollision = true;
  // The piece body's angular drag and its outline's friction; negative: the template's own.
  float angularDrag = -1;
  float friction = -1;
  // The ring of bodies' half axes times this (its bodies keep their size).
  float ringScale = 1;
  // Pieces whose ring (its larger half axis, in piece units, as the
  // template has it) is at least largeRing take these two instead of
  // circleScale and ringScale; 0: every piece alike.
  float largeRing = 0;
  float largeCircleScale = 1;
  float largeRingScale = 1;
  // Joint rest timing; negative: the template's own.
  float restTime = -1;
  float restSpeed = -1;
};

// The board version this build plays and replays: its model is the game's.
constexpr int BOARD_VERSION = 1;

const BoardModel& RingBoardModel();   // version 1
const BoardModel& LightBoardModel();  // version 2
const BoardModel& SweptBoardModel();  // version 3
const BoardModel& KindsBoardModel();  // version 4
const BoardModel& GameBoardModel();   // the one of BOARD_VERSION
// Every model, in version order (the one of version v at v - 1; benches
// compare them all against the first, today's "ring").
const std::vector<const BoardModel*>& BoardModels();
// The model the setting "board.model" names (none: the game's own; an
// unknown name: the game's own, with a warning once).
const BoardModel& CurrentBoardModel();
// Applies the world-wide part of the model (iterations, continuous
// collision) to the physics world; the board calls it as its scene starts.
void ApplyBoardPhysics(const BoardModel& model);

}  // namespace Quorbex
