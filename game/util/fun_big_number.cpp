// Big numbers as (mantissa, power of ten). Every step is a single-precision
// operation rounded on its own, so results match the amounts stored before.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "game/util/fun.h"

namespace {
float Pow10(int exponent) { return std::pow(10.f, float(exponent)); }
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
  const float p = Pow10(-b);
  m = nowm * p;
  e = nowe + b;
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
    const float scaled = Pow10(adde - nowe) * addm;
    sum = scaled + nowm;
    exponent = nowe;
  } else {
    const float scaled = Pow10(nowe - adde) * nowm;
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
    const float scaled = Pow10(adde - nowe) * addm;
    difference = nowm - scaled;
    exponent = nowe;
  } else {
    // Only numbers that are not normalised get here (canSub compared their
    // normalised forms): scale the first to the second's exponent.
    const float scaled = Pow10(nowe - adde) * nowm;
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
  checkE(product, nowe + adde, m, e);
}

void Fun::divideE(float nowm, int nowe, float addm, int adde, float& m, int& e) {
  const float quotient = nowm / addm;
  checkE(quotient, nowe - adde, m, e);
}
