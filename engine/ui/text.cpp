/*
 * Lays out UI text and draws it as textured quads. Compute splits styled runs into tokens, wraps
 * them into lines and places pieces in pixels with y down; Build then aligns that block in the
 * rect and converts it to canvas units with y up. Layout caches the result under a key of the
 * inputs and rebuilds when the key changes or when drawing first needs textures. DrawUI takes the
 * scale from the canvas and fills in the text's own colour late, which lets a colour change reuse
 * the cached pieces.
 */
#include "engine/ui/text.h"

#include <cmath>
#include <limits>
#include <sstream>

#include "engine/render/graphics.h"
#include "engine/render/texture.h"
#include "engine/ui/canvas.h"
#include "engine/ui/font_cache.h"
#include "engine/ui/layout_rebuilder.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/rich_text.h"

namespace engine {

namespace {
// Marks spans in the text's own colour, so colour changes need no new layout.
constexpr Color OWN_COLOR{-1, -1, -1, -1};

struct Token {
  std::string s;
  int run = 0;
  bool newline = false;
  bool space = false;
};

// Decodes one UTF-8 character starting at i, which must be inside s, and puts its byte count in
// len. A sequence cut off by the end of the string yields the bytes that are there, so len is at
// least 1 and callers advance. The shifted mask strips the lead byte's marker: E4 B8 AD gives 4,
// then 0x138, then 0x4E2D.
uint32_t DecodeAt(const std::string& s, size_t i, size_t& len) {
  unsigned char c = s[i];
  len = 1;
  if (c < 0x80) return c;
  int n = (c >= 0xF0) ? 3 : (c >= 0xE0) ? 2 : (c >= 0xC0) ? 1 : 0;
  uint32_t cp = c & (0x3F >> n);
  for (int k = 0; k < n && i + 1 + k < s.size(); ++k) cp = (cp << 6) | (s[i + 1 + k] & 0x3F);
  len = std::min<size_t>(1 + n, s.size() - i);
  return cp;
}

// Ideographs, kana and full-width forms can break between any two characters.
bool BreaksAnywhere(uint32_t cp) {
  return (cp >= 0x2E80 && cp <= 0x9FFF) || (cp >= 0xAC00 && cp <= 0xD7AF) || (cp >= 0xF900 && cp <= 0xFAFF) ||
         (cp >= 0xFF00 && cp <= 0xFFEF) || (cp >= 0x3000 && cp <= 0x303F);
}

// Tokens stay within one run, so each has a single size and colour. The text "ab  cd" becomes
// "ab", the two spaces and "cd", while a character that breaks anywhere is a token by itself.
std::vector<Token> Tokenise(const std::vector<TextRun>& runs) {
  std::vector<Token> out;
  for (size_t r = 0; r < runs.size(); ++r) {
    const std::string& s = runs[r].text;
    size_t i = 0;
    while (i < s.size()) {
      size_t len;
      uint32_t cp = DecodeAt(s, i, len);
      if (cp == '\n') {
        out.push_back({"", int(r), true, false});
        i += len;
        continue;
      }
      bool sp = cp == ' ' || cp == '\t';
      if (BreaksAnywhere(cp)) {
        out.push_back({s.substr(i, len), int(r), false, false});
        i += len;
        continue;
      }
      size_t j = i + len;
      while (j < s.size()) {
        size_t l2;
        uint32_t c2 = DecodeAt(s, j, l2);
        bool sp2 = c2 == ' ' || c2 == '\t';
        if (c2 == '\n' || BreaksAnywhere(c2) || sp2 != sp) break;
        j += l2;
      }
      out.push_back({s.substr(i, j - i), int(r), false, sp});
      i = j;
    }
  }
  return out;
}

struct LaidOut {
  std::vector<Text::Piece> pieces;  // rects in pixels: x from the left, y from the top (down)
  std::vector<int> pieceLine;
  std::vector<float> lineWidth, lineTop, lineHeight;
  Vector2 size;
};

LaidOut Compute(const std::vector<TextRun>& runs, const std::string& font, float scale, float maxWidthPx,
                float lineSpacing) {
  LaidOut out;
  if (!FontCache::IsAvailable(font)) return out;
  std::vector<int> px(runs.size());
  for (size_t r = 0; r < runs.size(); ++r) px[r] = std::max(1, int(std::lround(runs[r].size * scale)));
  std::vector<Token> tokens = Tokenise(runs);

  // Items point into tokens, so that vector must stay unchanged until the lines are merged below.
  struct Item { const Token* tok; float w; };
  std::vector<std::vector<Item>> lines(1);
  float x = 0;
  for (const Token& t : tokens) {
    if (t.newline) {
      lines.emplace_back();
      x = 0;
      continue;
    }
    Vector2 sz;
    FontCache::Measure(font, px[t.run], t.s, sz);
    // x > 0 lets a word wider than the limit stand alone on its line instead of leaving an empty
    // one before it. Spaces may hang past the limit.
    if (x > 0 && x + sz.x > maxWidthPx && !t.space) {
      // Trailing spaces do not count at a line end.
      while (!lines.back().empty() && lines.back().back().tok->space) lines.back().pop_back();
      lines.emplace_back();
      x = 0;
    }
    if (x == 0 && t.space && lines.size() > 1 && maxWidthPx < std::numeric_limits<float>::max()) continue;
    lines.back().push_back({&t, sz.x});
    x += sz.x;
  }

  float top = 0;
  for (size_t li = 0; li < lines.size(); ++li) {
    auto& line = lines[li];
    // Merge neighbouring tokens of one run into one piece.
    std::vector<std::pair<int, std::string>> merged;
    for (auto& it : line) {
      if (!merged.empty() && merged.back().first == it.tok->run) merged.back().second += it.tok->s;
      else merged.push_back({it.tok->run, it.tok->s});
    }
    float ascent = 0, skip = 0;
    // A blank line has no piece to take its height from, so it uses the first run's size.
    if (merged.empty()) {
      int p = px.empty() ? std::max(1, int(std::lround(14 * scale))) : px[0];
      ascent = FontCache::Ascent(font, p);
      skip = FontCache::LineSkip(font, p);
    }
    for (auto& [r, s] : merged) {
      ascent = std::max(ascent, FontCache::Ascent(font, px[r]));
      skip = std::max(skip, FontCache::LineSkip(font, px[r]));
    }
    float lx = 0;
    for (auto& [r, s] : merged) {
      Vector2 sz;
      FontCache::Measure(font, px[r], s, sz);
      // Lines up baselines: beside an ascent of 20, a piece with ascent 12 moves down 8 pixels.
      float yOff = ascent - FontCache::Ascent(font, px[r]);
      out.pieces.push_back({s, runs[r].color, px[r], {lx, top + yOff, sz.x, sz.y}, nullptr});
      out.pieceLine.push_back(int(li));
      lx += sz.x;
    }
    out.lineWidth.push_back(lx);
    out.lineTop.push_back(top);
    // Spacing stretches the step to the next line but not the last line: two lines with skip 20
    // and spacing 1.5 take 30 + 20 = 50.
    float h = skip * (li + 1 < lines.size() ? lineSpacing : 1.f);
    out.lineHeight.push_back(skip);
    out.size.x = std::max(out.size.x, lx);
    top += h;
  }
  out.size.y = top;
  return out;
}
}  // namespace


void Text::SetText(const std::string& t) {
  if (t == text_) return;
  text_ = t;
  LayoutRebuilder::MarkDirty();
}

std::string Text::FontPath() const { return font.empty() ? FontCache::DefaultFontPath() : font; }

static std::vector<TextRun> RunsOf(const Text& t) {
  if (!t.supportRichText) return {{t.text(), OWN_COLOR, t.fontSize}};
  return ParseRichText(t.text(), OWN_COLOR, t.fontSize);
}

float Text::preferredWidth() const {
  if (text_.empty()) return 0;
  return Compute(RunsOf(*this), FontPath(), 1.f, std::numeric_limits<float>::max(), lineSpacing).size.x;
}

// When wrapping, this uses the rect's present width, so the width has to be settled before the
// height is asked for.
float Text::preferredHeight() const {
  if (text_.empty()) return 0;
  RectTransform* rt = rectTransform();
  float w = horizontalOverflow == HorizontalWrapMode::Wrap && rt ? rt->rect().width : std::numeric_limits<float>::max();
  return Compute(RunsOf(*this), FontPath(), 1.f, w, lineSpacing).size.y;
}

// Colour is absent because pieces keep OWN_COLOR until drawn. Scale counts in thousandths, so
// 1.0004 and 1 share a layout.
std::string Text::CacheKey(float scale) const {
  RectTransform* rt = rectTransform();
  Rect r = rt ? rt->rect() : Rect{};
  std::ostringstream k;
  k << FontPath() << '|' << fontSize << '|' << int(alignment) << '|' << int(horizontalOverflow) << '|'
    << int(verticalOverflow) << '|' << lineSpacing << '|' << supportRichText << '|' << std::lround(scale * 1000) << '|'
    << r.x << ',' << r.y << ',' << r.width << ',' << r.height << '|' << text_;
  return k.str();
}

void Text::Build(float scale, bool rasterise) const {
  pieces_.clear();
  RectTransform* rt = rectTransform();
  if (!rt || text_.empty() || !(scale > 0)) return;
  Rect r = rt->rect();
  float maxW = horizontalOverflow == HorizontalWrapMode::Wrap ? r.width * scale : std::numeric_limits<float>::max();
  LaidOut lo = Compute(RunsOf(*this), FontPath(), scale, maxW, lineSpacing);
  blockSize_ = lo.size;
  // The anchor values form a 3 by 3 grid: MiddleRight is 5, giving column 2 and row 1.
  int col = int(alignment) % 3, row = int(alignment) / 3;
  float rectW = r.width * scale, rectH = r.height * scale;
  // Lines past the bottom are dropped when truncating; the first line always shows.
  int lastLine = int(lo.lineTop.size()) - 1;
  // The half pixel forgives rounding: in a 40 pixel rect, a last line ending at 40.4 stays and one
  // ending at 60 goes.
  if (verticalOverflow == VerticalWrapMode::Truncate)
    while (lastLine > 0 && lo.lineTop[lastLine] + lo.lineHeight[lastLine] > rectH + 0.5f) --lastLine;
  float blockH = lastLine >= 0 ? lo.lineTop[lastLine] + lo.lineHeight[lastLine] : 0;
  float yStart = row == 0 ? 0 : row == 1 ? (rectH - blockH) / 2 : rectH - blockH;
  for (size_t i = 0; i < lo.pieces.size(); ++i) {
    int line = lo.pieceLine[i];
    if (line > lastLine) break;
    Piece p = lo.pieces[i];
    float xOff = col == 0 ? 0 : col == 1 ? (rectW - lo.lineWidth[line]) / 2 : rectW - lo.lineWidth[line];
    if (rasterise) {
      p.texture = FontCache::Render(FontPath(), p.pixelSize, p.text);
      if (p.texture) {
        p.rect.width = float(p.texture->width());
        p.rect.height = float(p.texture->height());
      }
    }
    // Offsets are rounded to whole pixels before dividing by scale: a centred line with offset 7.5
    // starts 8 pixels from the rect's left edge.
    float left = r.x + (std::round(xOff) + p.rect.x) / scale;
    float topY = r.yMax() - (std::round(yStart) + p.rect.y) / scale;
    p.rect = {left, topY - p.rect.height / scale, p.rect.width / scale, p.rect.height / scale};
    pieces_.push_back(std::move(p));
  }
}

const std::vector<Text::Piece>& Text::Layout(float scale) const {
  std::string key = CacheKey(scale);
  bool raster = Graphics::isDrawing();
  // A layout built outside drawing has no textures, so the first draw rebuilds it even under the
  // same key; measuring afterwards reuses the drawn one.
  if (key != cacheKey_ || (raster && !cacheRasterised_)) {
    Build(scale, raster);
    cacheKey_ = key;
    cacheRasterised_ = raster;
  }
  return pieces_;
}

void Text::DrawUI(const Canvas& canvas, float alpha) {
  if (!Graphics::isDrawing() || text_.empty()) return;
  const Transform* t = transform();
  // Scale is the on-screen length of one local unit along y: at 2 pixels, a size 14 font is
  // rasterised at 28.
  Vector2 a = canvas.WorldToScreen(t->TransformPoint({0, 0, 0}));
  Vector2 b = canvas.WorldToScreen(t->TransformPoint({0, 1, 0}));
  float scale = (b - a).magnitude();
  if (!(scale > 1e-4f)) return;
  const auto& pieces = Layout(scale);
  Color own = EffectiveColor(alpha);
  for (const Piece& p : pieces) {
    if (!p.texture) continue;
    // Markup colours keep their own RGB but are multiplied by the text's alpha, so fades reach
    // them too.
    Color c = p.color.r < 0 ? own : Color{p.color.r, p.color.g, p.color.b, p.color.a * own.a};
    Rect q = p.rect;
    std::vector<UIVertex> v{{{q.xMin(), q.yMin()}, {0, 0}, c}, {{q.xMin(), q.yMax()}, {0, 1}, c},
                            {{q.xMax(), q.yMax()}, {1, 1}, c}, {{q.xMin(), q.yMin()}, {0, 0}, c},
                            {{q.xMax(), q.yMax()}, {1, 1}, c}, {{q.xMax(), q.yMin()}, {1, 0}, c}};
    DrawLocal(canvas, p.texture.get(), v);
  }
}

}  // namespace engine
