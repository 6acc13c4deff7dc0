// Big numbers as (mantissa, power of ten). Every step is a single-precision
// operation rounded on its own, so results match the amounts stored before.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "game/util/fun.h"

namespace {
// Exponents are worked out in 64 bits and kept to the int range: amounts from
// a reply may carry any exponent, and int arithmetic past its range is undefined.
int Saturate(int64_t e) { return int(std::clamp<int64_t>(e, INT_MIN, INT_MAX)); }
// 10^exponent in single precision; 0 or infinity far outside the float range.
float Pow10(int64_t exponent) { return std::pow(10.f, float(std::clamp<int64_t>(exponent, -100, 100))); }
}  // namespace

int Fun::checkE(float nowm, int nowe, float& m, int& e) {
  if ((nowm >= 1 && nowm < 10) || (nowm > -10 && nowm <= -1)) {
    m = nowm;
    e = nowe;
    return 1;
  }
  // The exponent comes from the rounded seven-digit text, not from log10:
  // 9.9999999 prints as 1.000000E+001 and keeps that exponent.
  char text[64];
  std::snprintf(text, sizeof text, "%.6E", double(nowm));
  const char* at = std::strchr(text, 'E');
  if (!at) {
    LogError(std::string("error float(e)") + text);
    m = nowm;
    e = nowe;
    return 1;
  }
  const int b = int(std::strtol(at + 1, nullptr, 10));
  const float p = Pow10(-int64_t(b));
  m = nowm * p;
  // Below the normal range 10^-b itself overflows: scale in two steps.
  if (!std::isfinite(p)) m = nowm * Pow10(-int64_t(b) / 2) * Pow10(-int64_t(b) - -int64_t(b) / 2);
  e = Saturate(int64_t(nowe) + b);
  return 1;
}

int Fun::addE(float nowm, int nowe, float addm, int adde, float& m, int& e) {
  if (addm < 0) {
    m = nowm;
    e = nowe;
    return 0;
  }
  if (addm == 0) {
    m = nowm;
    e = nowe;
    return 1;
  }
  float sum;
  int exponent;
  if (adde == nowe) {
    sum = nowm + addm;
    exponent = nowe;
  } else if (adde < nowe) {
    const float scaled = Pow10(int64_t(adde) - nowe) * addm;
    sum = scaled + nowm;
    exponent = nowe;
  } else {
    const float scaled = Pow10(int64_t(nowe) - adde) * nowm;
    sum = scaled + addm;
    exponent = adde;
  }
  checkE(sum, exponent, m, e);
  return 1;
}

int Fun::subE(float nowm, int nowe, float addm, int adde, float& m, int& e) {
  if (addm < 0 || (addm != 0 && canSub(nowm, nowe, addm, adde) != 1)) {
    m = nowm;
    e = nowe;
    return 0;
  }
  if (addm == 0) {
    m = nowm;
    e = nowe;
    return 1;
  }
  float difference;
  int exponent;
  if (adde == nowe) {
    difference = nowm - addm;
    exponent = difference == 0 ? 0 : nowe;
  } else if (adde < nowe) {
    const float scaled = Pow10(int64_t(adde) - nowe) * addm;
    difference = nowm - scaled;
    exponent = nowe;
  } else {
    // Only numbers that are not normalised get here (canSub compared their
    // normalised forms): scale the first to the second's exponent.
    const float scaled = Pow10(int64_t(nowe) - adde) * nowm;
    difference = scaled - addm;
    exponent = adde;
  }
  checkE(difference, exponent, m, e);
  return 1;
}

int Fun::canSub(float nowm, int nowe, float subm, int sube) {
  float am, bm;
  int ae, be;
  checkE(nowm, nowe, am, ae);
  checkE(subm, sube, bm, be);
  if (bm < 0 || be > ae || (be == ae && bm > am)) return 0;
  return 1;
}

void Fun::multiplyE(float nowm, int nowe, float addm, int adde, float& m, int& e) {
  const float product = nowm * addm;
  checkE(product, Saturate(int64_t(nowe) + adde), m, e);
}

void Fun::divideE(float nowm, int nowe, float addm, int adde, float& m, int& e) {
  const float quotient = nowm / addm;
  checkE(quotient, Saturate(int64_t(nowe) - adde), m, e);
}
