// Text: a UI text in a TrueType font (the "font" setting by default, a
// Chinese-capable font), with size, colour, alignment in its rect,
// wrapping and rich-text markup (see rich_text.h). Rendered lines are kept
// as textures and redrawn from them; they are rasterised again only when
// the text, its size, font, wrapping width or on-screen scale changes. With
// the null renderer nothing is rasterised (layout still measures).
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/ui/graphic.h"

namespace engine {

class Texture;

enum class TextAnchor {
  UpperLeft = 0, UpperCenter = 1, UpperRight = 2,
  MiddleLeft = 3, MiddleCenter = 4, MiddleRight = 5,
  LowerLeft = 6, LowerCenter = 7, LowerRight = 8,
};
enum class HorizontalWrapMode { Wrap = 0, Overflow = 1 };
enum class VerticalWrapMode { Truncate = 0, Overflow = 1 };

class Text : public Graphic {
  DROVIK_COMPONENT(Text)

  Text() = default;

  std::string font;            // font file; empty: FontCache::DefaultFontPath()
  int fontSize = 14;           // canvas units
  TextAnchor alignment = TextAnchor::UpperLeft;
  HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
  VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;
  float lineSpacing = 1.f;
  bool supportRichText = true;

  const std::string& text() const { return text_; }
  void SetText(const std::string& t);

  // Size the text needs without wrapping (width) and wrapped at the current
  // rect width (height), in canvas units.
  float preferredWidth() const;
  float preferredHeight() const;
  Vector2 PreferredSize() const override { return {preferredWidth(), preferredHeight()}; }

  // One placed piece of the laid-out text, in local canvas units.
  struct Piece {
    std::string text;
    Color color;     // r < 0: the text's own colour
    int pixelSize;   // the rasterised size
    Rect rect;       // local space
    std::shared_ptr<Texture> texture;
  };
  // The current layout (built on demand, for drawing and tests). `pixelScale`
  // is screen pixels per canvas unit.
  const std::vector<Piece>& Layout(float pixelScale = 1.f) const;

  void DrawUI(const Canvas& canvas, float alpha) override;

  template <class V>
  void Fields(V& v) {
    GraphicFields(v);
    v("text", text_);
    v("font", font);
    v("fontSize", fontSize);
    v("alignment", alignment);
    v("horizontalOverflow", horizontalOverflow);
    v("verticalOverflow", verticalOverflow);
    v("lineSpacing", lineSpacing);
    v("supportRichText", supportRichText);
  }

private:
  std::string FontPath() const;
  std::string CacheKey(float pixelScale) const;
  void Build(float pixelScale, bool rasterise) const;

  std::string text_;
  mutable std::string cacheKey_;
  mutable bool cacheRasterised_ = false;
  mutable std::vector<Piece> pieces_;
  mutable Vector2 blockSize_;  // pixels
};

}  // namespace engine
