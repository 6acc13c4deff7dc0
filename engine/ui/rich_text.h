// Rich text markup of UI texts: <color=#RRGGBB> or <color=#RRGGBBAA> ...
// </color> and <size=N> ... </size>, nested. A tag that is not one of these
// (or a closing tag with nothing open) stays in the text as typed. A colour
// tag with a malformed value still opens a span, in the default colour, and
// logs one "UI:" warning.
#pragma once
#include <string>
#include <vector>

#include "engine/core/math.h"

namespace engine {

struct TextRun {
  std::string text;  // UTF-8, without markup
  Color color;
  int size = 0;      // font size in canvas units
  bool operator==(const TextRun&) const = default;
};

// Splits `text` into runs of one colour and size; neighbouring runs with the
// same style are merged; empty runs are left out.
std::vector<TextRun> ParseRichText(const std::string& text, Color defaultColor, int defaultSize);

}  // namespace engine
