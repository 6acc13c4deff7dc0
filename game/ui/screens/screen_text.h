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

}  // namespace screens
