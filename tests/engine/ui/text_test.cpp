// Rich-text markup, text layout and the font fallbacks.
#include <gtest/gtest.h>

#include "engine/platform/settings.h"
#include "engine/ui/font_cache.h"
#include "engine/ui/rich_text.h"
#include "engine/ui/text.h"
#include "tests/engine/ui/ui_fixture.h"

using namespace engine;
using uitest::UITest;

namespace {

// The channels match no colour in the markup cases, so a run left at the default cannot pass for a
// coloured one.
const Color DEF{0.1f, 0.2f, 0.3f, 1};
Color Hex(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) { return Color::FromBytes(r, g, b, a); }

struct RichCase {
  const char* what;
  std::string markup;
  std::vector<TextRun> runs;
  // Compared only with whether a warning was logged, not how many. A bad colour value warns, while
  // unknown tags and a bad size stay in the text silently.
  bool warns;
};

class RichTextTest : public ::testing::TestWithParam<RichCase> {};

TEST_P(RichTextTest, SplitsIntoStyledRuns) {
  const RichCase& c = GetParam();
  testsupport::LogRecorder log;
  std::vector<TextRun> got = ParseRichText(c.markup, DEF, 40);
  // Stops here on a mismatch, because the loop indexes c.runs with got's positions and could read
  // past its end.
  ASSERT_EQ(got.size(), c.runs.size()) << c.what;
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].text, c.runs[i].text) << c.what << " run " << i;
    EXPECT_EQ(got[i].color, c.runs[i].color) << c.what << " run " << i;
    EXPECT_EQ(got[i].size, c.runs[i].size) << c.what << " run " << i;
  }
  EXPECT_EQ(log.Count(LogType::Warning) > 0, c.warns) << c.what;
}

// Two kinds of refusal differ. An unknown, stray or unfinished tag stays in the text as typed,
// while a complete colour tag with a bad value is dropped with its closing tag, so the x inside
// and the y after it merge into the single run "xy". In the nested case "8" takes its colour from
// the outer tag and its size from the inner one.
INSTANTIATE_TEST_SUITE_P(
    Markup, RichTextTest,
    ::testing::Values(
        RichCase{"plain", "再合5个", {{"再合5个", DEF, 40}}, false},
        RichCase{"colour",
                 "再合<color=#E54B22>5</color>个",
                 {{"再合", DEF, 40}, {"5", Hex(0xE5, 0x4B, 0x22), 40}, {"个", DEF, 40}},
                 false},
        RichCase{"colour with alpha", "<color=#FF323280>a</color>", {{"a", Hex(0xFF, 0x32, 0x32, 0x80), 40}}, false},
        RichCase{"size", "12<size=80>元</size>", {{"12", DEF, 40}, {"元", DEF, 80}}, false},
        RichCase{"nested",
                 "<color=#FFE340>再赚<size=20>8</size></color>元",
                 {{"再赚", Hex(0xFF, 0xE3, 0x40), 40}, {"8", Hex(0xFF, 0xE3, 0x40), 20}, {"元", DEF, 40}},
                 false},
        RichCase{"unknown tags stay", "<b>粗</b><i>x", {{"<b>粗</b><i>x", DEF, 40}}, false},
        RichCase{"stray closing tag stays", "a</color>b", {{"a</color>b", DEF, 40}}, false},
        RichCase{"bad size stays", "<size=big>x</size>", {{"<size=big>x</size>", DEF, 40}}, false},
        RichCase{"unclosed angle", "a<color=#FF0000", {{"a<color=#FF0000", DEF, 40}}, false},
        RichCase{"malformed colour", "<color=#GG0000>x</color>y", {{"xy", DEF, 40}}, true},
        RichCase{"short colour", "<color=#FFF>x</color>", {{"x", DEF, 40}}, true},
        RichCase{"unclosed span runs to the end", "<color=#000000>ab", {{"ab", Hex(0, 0, 0), 40}}, false}),
    [](const auto& info) {
      // gtest takes only letters, digits and underscores in test names, so "bad size stays"
      // becomes bad_size_stays.
      std::string n = info.param.what;
      for (char& ch : n) if (ch == ' ') ch = '_';
      return n;
    });

class TextLayoutTest : public UITest {
protected:
  // Anchors and pivot sit at the centre, so layout coordinates run half the size either way from
  // zero: a 300 by 400 box spans -150 to 150 and -200 to 200, with y upwards.
  Text* MakeText(const std::string& s, Vector2 size, int fontSize = 40) {
    Canvas* canvas = MakeCanvas();
    RectTransform* rt = MakeRect("Text", canvas->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, size);
    auto* t = rt->gameObject()->AddComponent<Text>();
    t->fontSize = fontSize;
    t->SetText(s);
    return t;
  }
};

TEST_F(TextLayoutTest, ChineseTextWrapsWithinItsWidth) {
  // Real glyph widths are needed, so the test is skipped where the default font is missing.
  if (!FontCache::IsAvailable(FontCache::DefaultFontPath())) GTEST_SKIP() << "font not installed";
  Text* t = MakeText("每日合成5个西瓜共7天即可提现，目前累计6天", {300, 400});
  const auto& pieces = t->Layout();
  ASSERT_FALSE(pieces.empty());
  float top = -1e9f, bottom = 1e9f;
  for (auto& p : pieces) {
    EXPECT_GE(p.rect.xMin(), -150 - 0.5f);
    EXPECT_LE(p.rect.xMax(), 150 + 0.5f);
    top = std::max(top, p.rect.yMax());
    bottom = std::min(bottom, p.rect.yMin());
  }
  EXPECT_GT(top - bottom, 80);  // more than one line
  EXPECT_NEAR(top, 200, 2);     // upper-left alignment: starts at the top edge
  // Wider than the 300 box, so preferredWidth measures the text without wrapping it.
  EXPECT_GT(t->preferredWidth(), 300);
}

TEST_F(TextLayoutTest, AlignmentPlacesTheBlock) {
  if (!FontCache::IsAvailable(FontCache::DefaultFontPath())) GTEST_SKIP() << "font not installed";
  Text* t = MakeText("元", {400, 400});
  struct Case {
    TextAnchor anchor;
    float cx, cy;  // expected centre of the glyph, roughly
  };
  // A glyph of about 40 units in a corner of the 400 box has its centre about 20 in from each
  // edge: 200 - 20 = 180.
  const std::vector<Case> cases = {{TextAnchor::UpperLeft, -180, 180}, {TextAnchor::MiddleCenter, 0, 0},
                                   {TextAnchor::LowerRight, 180, -180}};
  for (const Case& c : cases) {
    // No refresh is requested after the change, so Layout has to notice the new anchor itself.
    t->alignment = c.anchor;
    const auto& p = t->Layout();
    ASSERT_EQ(p.size(), 1u);
    EXPECT_NEAR(p[0].rect.center().x, c.cx, 6) << int(c.anchor);
    EXPECT_NEAR(p[0].rect.center().y, c.cy, 8) << int(c.anchor);
  }
}

TEST_F(TextLayoutTest, NullRendererNeverRasterises) {
  Text* t = MakeText("<color=#FF0000>红</color>包", {400, 100});
  // Only the difference counts, since earlier tests in the same process may have rasterised
  // glyphs.
  int before = FontCache::renderCount();
  Frames(3);
  t->Layout();
  EXPECT_EQ(FontCache::renderCount(), before);
  for (auto& p : t->Layout()) EXPECT_EQ(p.texture, nullptr);
}

TEST_F(TextLayoutTest, MissingFontLogsOnceAndSkipsTheText) {
  testsupport::LogRecorder log;
  Text* a = MakeText("abc", {400, 100});
  Text* b = MakeText("def", {400, 100});
  // Both texts share one bad path, so the single error expected below is per path, not per Text.
  a->font = b->font = "/nonexistent/font.ttf";
  EXPECT_TRUE(a->Layout().empty());
  EXPECT_TRUE(b->Layout().empty());
  EXPECT_EQ(a->preferredWidth(), 0);
  Frames(2);
  auto errors = [&] {
    int n = 0;
    for (auto& [type, msg] : log.lines)
      if (type == LogType::Error && msg.find("/nonexistent/font.ttf") != std::string::npos) ++n;
    return n;
  };
  EXPECT_EQ(errors(), 1);
  // A new run tries the font again (it may have been installed meanwhile)
  // and reports it once more.
  Engine::Reset();
  Text* c = MakeText("ghi", {400, 100});
  c->font = "/nonexistent/font.ttf";
  EXPECT_TRUE(c->Layout().empty());
  // The recorder spans the reset, so this is the earlier error plus one new one.
  EXPECT_EQ(errors(), 2);
}

TEST_F(TextLayoutTest, FontComesFromTheSettings) {
  // Settings outlive the test body, so the old value is put back at the end. EXPECT carries on
  // after a failure, which lets the restoring line run.
  const std::string saved = Settings::GetString("font");
  Settings::Set("font", "/elsewhere/other.ttf");
  EXPECT_EQ(FontCache::DefaultFontPath(), "/elsewhere/other.ttf");
  Settings::Set("font", "");
  EXPECT_EQ(FontCache::DefaultFontPath(), "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc");
  Settings::Set("font", saved);
}

}  // namespace
