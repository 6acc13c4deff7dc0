// Big amounts (a mantissa and a power of ten) come from server replies with
// any exponent: every operation on any pair stays defined.
#include <cstring>

#include "game/util/fun.h"
#include "tests/fuzz/fuzz_target.h"

DROVIK_FUZZ_TARGET(big_number) {
  fuzz::QuietLogs();
  if (size < 16) return 0;
  float am, bm, m;
  int ae, be, e;
  std::memcpy(&am, data, 4);
  std::memcpy(&ae, data + 4, 4);
  std::memcpy(&bm, data + 8, 4);
  std::memcpy(&be, data + 12, 4);
  FUZZ_CHECK(Fun::checkE(am, ae, m, e) == 1);
  Fun::addE(am, ae, bm, be, m, e);
  Fun::subE(am, ae, bm, be, m, e);
  Fun::canSub(am, ae, bm, be);
  Fun::multiplyE(am, ae, bm, be, m, e);
  Fun::divideE(am, ae, bm, be, m, e);
  // Chains, as a running balance does.
  float sm = am;
  int se = ae;
  for (size_t at = 16; at + 8 <= size; at += 8) {
    float xm;
    int xe;
    std::memcpy(&xm, data + at, 4);
    std::memcpy(&xe, data + at + 4, 4);
    switch (xe & 3) {
      case 0: Fun::addE(sm, se, xm, xe, sm, se); break;
      case 1: Fun::subE(sm, se, xm, xe, sm, se); break;
      case 2: Fun::multiplyE(sm, se, xm, xe, sm, se); break;
      default: Fun::divideE(sm, se, xm, xe, sm, se); break;
    }
  }
  return 0;
}
