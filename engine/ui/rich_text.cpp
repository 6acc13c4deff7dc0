/*
 * Scans marked-up text once from left to right and cuts it into styled runs. Plain characters
 * gather in a pending buffer, while two stacks hold the open colours and sizes above their
 * defaults. The buffer is flushed before a recognised tag changes a stack, so text keeps the style
 * in force when it was read. Colours and sizes close independently, so their spans may overlap.
 */
#include "engine/ui/rich_text.h"

#include <cstdlib>

#include "engine/core/debug.h"

namespace engine {

namespace {
int Hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool ParseColor(const std::string& v, Color& out) {
  if (v.size() != 7 && v.size() != 9) return false;
  if (v[0] != '#') return false;
  uint8_t b[4] = {0, 0, 0, 255};
  // Seven characters give three rounds and leave alpha at 255: "#FF8000" becomes 255, 128, 0, 255.
  for (size_t i = 0; i < (v.size() - 1) / 2; ++i) {
    int hi = Hex(v[1 + 2 * i]), lo = Hex(v[2 + 2 * i]);
    if (hi < 0 || lo < 0) return false;
    b[i] = uint8_t(hi * 16 + lo);
  }
  out = Color::FromBytes(b[0], b[1], b[2], b[3]);
  return true;
}

bool ParseSize(const std::string& v, int& out) {
  // The length limit keeps atoi well inside an int, and the digit check rejects signs and spaces.
  if (v.empty() || v.size() > 6) return false;
  for (char c : v)
    if (c < '0' || c > '9') return false;
  out = std::atoi(v.c_str());
  return out > 0;
}

void Append(std::vector<TextRun>& runs, const std::string& s, Color c, int size) {
  if (s.empty()) return;
  if (!runs.empty() && runs.back().color == c && runs.back().size == size) runs.back().text += s;
  else runs.push_back({s, c, size});
}
}  // namespace

std::vector<TextRun> ParseRichText(const std::string& text, Color defaultColor, int defaultSize) {
  std::vector<TextRun> runs;
  std::vector<Color> colors{defaultColor};
  std::vector<int> sizes{defaultSize};
  std::string pending;
  auto flush = [&] {
    Append(runs, pending, colors.back(), sizes.back());
    pending.clear();
  };
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '<') {
      pending += text[i++];
      continue;
    }
    size_t close = text.find('>', i + 1);
    // With no '>' left, no later '<' can form a tag either, so the rest is literal.
    if (close == std::string::npos) {
      pending += text.substr(i);
      break;
    }
    std::string tag = text.substr(i + 1, close - i - 1);
    bool used = false;
    if (tag.rfind("color=", 0) == 0) {
      std::string value = tag.substr(6);
      if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
      Color c;
      if (!ParseColor(value, c)) {
        Debug::LogWarning("UI: malformed colour '" + value + "' in rich text; using the default colour");
        c = defaultColor;
      }
      flush();
      // A bad value still pushes an entry, so the matching closing tag pops this one and not an
      // outer colour.
      colors.push_back(c);
      used = true;
    } else if (tag == "/color" && colors.size() > 1) {
      flush();
      colors.pop_back();
      used = true;
    } else if (tag.rfind("size=", 0) == 0) {
      int n = 0;
      if (ParseSize(tag.substr(5), n)) {
        flush();
        sizes.push_back(n);
        used = true;
      }
    } else if (tag == "/size" && sizes.size() > 1) {
      flush();
      sizes.pop_back();
      used = true;
    }
    if (used) {
      i = close + 1;
    } else {
      // Only the '<' becomes text and scanning resumes right after it, so in "a <b <size=20>" the
      // size tag is still found.
      pending += '<';
      ++i;
    }
  }
  flush();
  return runs;
}

}  // namespace engine
