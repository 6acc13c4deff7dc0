/*
 * Masks a nickname by decoding its UTF-8 into UTF-16 units, starring the middle units and encoding
 * the result back. ConcealName runs the two converters in turn and reads no member, so its result
 * depends on the name alone. OnEnter publishes the instance through Ins, and Start fills the
 * sample list.
 */
#include "game/ui/screens/game_string.h"

#include <cstdint>

namespace {

// UTF-8 → UTF-16 units; a malformed byte sequence becomes U+FFFD.
std::u16string ToUnits(const std::string& s) {
  std::u16string out;
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    // The lead byte tells how many continuation bytes follow; -1 marks a byte that cannot start a
    // sequence.
    int extra = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : -1;
    char32_t cp = extra == 0 ? c : extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
    bool ok = extra >= 0 && i + size_t(extra) < s.size();
    for (int k = 1; ok && k <= extra; ++k) {
      unsigned char cc = static_cast<unsigned char>(s[i + size_t(k)]);
      if ((cc >> 6) != 0x2) ok = false;
      else cp = (cp << 6) | (cc & 0x3F);
    }
    static constexpr char32_t MIN_FOR[] = {0, 0x80, 0x800, 0x10000};
    // Refuses overlong forms, encoded surrogates and values past U+10FFFF: C0 80 decodes to 0,
    // below the two-byte minimum of 0x80. Testing ok first keeps an extra of -1 from indexing
    // MIN_FOR.
    if (ok && (cp < MIN_FOR[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
    if (!ok) {
      out.push_back(u'\uFFFD');
      // Only one byte is skipped, so a valid character right after a broken lead byte is still
      // read.
      ++i;
      continue;
    }
    if (cp >= 0x10000) {
      // U+1F600 leaves 0xF600 here and becomes the pair D83D DE00.
      cp -= 0x10000;
      out.push_back(char16_t(0xD800 + (cp >> 10)));
      out.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(char16_t(cp));
    }
    i += size_t(extra) + 1;
  }
  return out;
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(char(cp));
  } else if (cp < 0x800) {
    out.push_back(char(0xC0 | (cp >> 6)));
    out.push_back(char(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(char(0xE0 | (cp >> 12)));
    out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(char(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(char(0xF0 | (cp >> 18)));
    out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(char(0x80 | (cp & 0x3F)));
  }
}

// UTF-16 units → UTF-8; an unpaired surrogate becomes U+FFFD.
std::string ToUtf8(const std::u16string& u) {
  std::string out;
  for (size_t i = 0; i < u.size(); ++i) {
    char16_t c = u[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < u.size() && u[i + 1] >= 0xDC00 && u[i + 1] <= 0xDFFF) {
      AppendUtf8(out, 0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(u[i + 1]) - 0xDC00));
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      AppendUtf8(out, 0xFFFD);
    } else {
      AppendUtf8(out, c);
    }
  }
  return out;
}

}  // namespace

void GameString::OnEnter() { Ins = this; }

void GameString::Start() {
  GameNames = {"李**", "大**", "红**", "风**", "快**", "萌**", "小**", "花**", "爆**",
               "梦**", "幸**", "张**", "惜**", "酒**", "王**", "初**", "瑶**"};
}

std::string GameString::ConcealName(const std::string& name) const {
  std::u16string units = ToUnits(name);
  size_t n = units.size();
  if (n <= 1) return name;
  std::u16string masked;
  masked.push_back(units.front());
  // "abcd" gives "a**d"; "ab" gives "a*", because the last unit is added only above two.
  masked.append(n > 2 ? n - 2 : 1, u'*');
  if (n > 2) masked.push_back(units.back());
  return ToUtf8(masked);
}
