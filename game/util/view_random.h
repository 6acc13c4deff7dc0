// ViewRandom: the draws of what the screens show (a name on the HUD's strip,
// the simulated ads' delays), from a stream of their own. A screen never
// moves the engine's random stream, which is the board's: which piece comes
// next does not depend on what the screens showed, so a board game re-plays
// without its screens (the proof verifier). Seeded from the engine's seed
// whenever that changes, so a seeded run shows the same.
#pragma once

namespace ViewRandom {

// Integer in [minInclusive, maxExclusive); minInclusive when the range is empty.
int Range(int minInclusive, int maxExclusive);

}  // namespace ViewRandom
