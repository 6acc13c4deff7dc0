/*
 * Formats floats with snprintf into fixed buffers; 64 characters are enough for the 39 digits of
 * the largest float.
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
  // Negative zero would print as "-0".
  return std::string(buf) == "-0" ? "0" : buf;
}

}  // namespace screens
