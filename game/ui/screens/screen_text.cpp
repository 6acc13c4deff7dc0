/*
 * Formats floats and coin amounts as screen text, keeping no state between calls. Yuan works in
 * whole fen and rounds the remainder down or up, while ExactYuan stays in integer arithmetic so
 * that all four decimals survive.
 */
#include "game/ui/screens/screen_text.h"

#include <cmath>
#include <cstdio>

namespace screens {

std::string General(float value) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.7G", double(value));
  return buf;
}

std::string Whole(float value) {
  if (!std::isfinite(value)) return "0";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.0f", std::floor(double(value)));
  return std::string(buf) == "-0" ? "0" : buf;
}

double CoinsToYuan(double coins) { return coins / COINS_PER_YUAN; }

// 3550 coins are 35.5 fen: "0.35" rounded down, "0.36" with roundUp.
std::string Yuan(double coins, bool roundUp) {
  if (!std::isfinite(coins)) return "0";
  // In fen (1/100 yuan = 100 coins), exactly for whole coins.
  const double fen = roundUp ? std::ceil(std::round(coins) / 100.0) : std::floor(std::round(coins) / 100.0);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2f", fen / 100.0);
  std::string text = buf;
  if (text.find('.') != std::string::npos) {
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
  }
  return text == "-0" ? "0" : text;
}

std::string ExactYuan(long long coins) {
  const bool negative = coins < 0;
  // Negating in unsigned arithmetic also works for the smallest long long, whose positive value
  // does not fit the signed type.
  const unsigned long long c = negative ? 0ULL - static_cast<unsigned long long>(coins) : static_cast<unsigned long long>(coins);
  std::string text = std::to_string(c / 10000);
  if (const unsigned long long part = c % 10000; part != 0) {
    char buf[8];
    // The padding keeps leading zeros: 500 coins give "0500", then "05", so the text is "0.05".
    std::snprintf(buf, sizeof buf, "%04llu", part);
    std::string decimals = buf;
    while (decimals.back() == '0') decimals.pop_back();
    text += "." + decimals;
  }
  return negative ? "-" + text : text;
}

}  // namespace screens
