// Number texts shared by the HUD and the reward screens.
#pragma once
#include <string>

namespace screens {

// A float in its general form: at most 7 significant digits, no grouping
// (0.3 -> "0.3", 1288 -> "1288").
std::string General(float value);
// Rounded down to a whole number, in plain decimal digits ("0" for a value
// that is not finite).
std::string Whole(float value);

// Money: the server keeps coins, 1/10000 yuan; every screen shows yuan through these two.
inline constexpr double COINS_PER_YUAN = 10000.0;
double CoinsToYuan(double coins);
// Coins as a yuan text with two decimals where needed ("0.35", "0.3", "12"): rounded down to
// the fen, so a screen never shows money that is not there; `roundUp` for an amount still
// missing, so it is never shown smaller than it is.
std::string Yuan(double coins, bool roundUp = false);
// An amount paid, exactly: whole coins as yuan with as many of the four decimals as needed
// ("0.05", "0.0025"), for amounts smaller than a balance's fen shows.
std::string ExactYuan(long long coins);

}  // namespace screens
