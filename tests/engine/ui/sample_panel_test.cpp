// A sample panel (buttons, a toggle, a slider, Chinese rich text) built from
// prefab JSON, drawn off-screen and checked pixel by pixel.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/assets/json_math.h"
#include "engine/assets/prefab_loader.h"
#include "engine/core/scene.h"
#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/render/graphics.h"
#include "engine/ui/button.h"
#include "engine/ui/font_cache.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "engine/ui/toggle.h"
#include "engine/ui/ui_module.h"
#include "tests/engine/ui/ui_fixture.h"

using namespace engine;
using uitest::UITest;

namespace {

// Reference layout 1080 × 1920, drawn on a 450 × 800 frame (scale 5/12).
const char* PANEL = R"({
  "name": "SamplePanel",
  "transform": {"type": "RectTransform"},
  "components": [{"type": "Canvas", "sortingOrder": 1}, {"type": "CanvasScaler"}],
  "children": [
    {"name": "Panel", "transform": {"type": "RectTransform", "sizeDelta": [900, 1300]},
     "components": [{"type": "Image", "color": "#2B3A67"}],
     "children": [
       {"name": "Title", "transform": {"type": "RectTransform", "anchorMin": [0, 1], "anchorMax": [1, 1],
                                      "pivot": [0.5, 1], "anchoredPosition": [0, -40], "sizeDelta": [-80, 200]},
        "components": [{"type": "Text", "fontSize": 72, "alignment": 4, "color": "#FFFFFF",
                        "text": "再赚<color=#FF3232>887.7</color>元可提现<size=48><color=#FFE340>888元</color></size>"}]},
       {"name": "OkButton", "transform": {"type": "RectTransform", "anchoredPosition": [-200, -450], "sizeDelta": [320, 140]},
        "components": [{"type": "Image", "color": "#3CB371"}, {"type": "Button", "targetGraphic": "Panel/OkButton"}],
        "children": [{"name": "Label", "transform": {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
                      "components": [{"type": "Text", "text": "提现", "fontSize": 60, "alignment": 4, "raycastTarget": false}]}]},
       {"name": "CloseButton", "transform": {"type": "RectTransform", "anchoredPosition": [200, -450], "sizeDelta": [320, 140]},
        "components": [{"type": "Image", "color": "#E54B22"}, {"type": "Button"}],
        "children": [{"name": "Label", "transform": {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
                      "components": [{"type": "Text", "text": "关闭", "fontSize": 60, "alignment": 4, "raycastTarget": false}]}]},
       {"name": "Toggle", "transform": {"type": "RectTransform", "anchoredPosition": [-300, 100], "sizeDelta": [120, 120]},
        "components": [{"type": "Image", "color": "#FFFFFF"},
                       {"type": "Toggle", "graphic": "Panel/Toggle/Check", "isOn": true}],
        "children": [{"name": "Check", "transform": {"type": "RectTransform", "sizeDelta": [80, 80]},
                      "components": [{"type": "Image", "color": "#1E90FF", "raycastTarget": false}]}]},
       {"name": "Slider", "transform": {"type": "RectTransform", "anchoredPosition": [60, -150], "sizeDelta": [600, 60]},
        "components": [{"type": "Image", "color": "#555555"},
                       {"type": "Slider", "fillRect": "Panel/Slider/Fill", "maxValue": 10, "value": 5, "wholeNumbers": true}],
        "children": [{"name": "Fill", "transform": {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0.5, 1], "sizeDelta": [0, 0]},
                      "components": [{"type": "Image", "color": "#FFD700", "raycastTarget": false}]}]}
     ]}
  ]
})";

::testing::AssertionResult Near(Color got, Color want, float tol = 0.04f) {
  // The largest difference of the three colour channels decides; alpha is ignored. The default
  // tolerance of 0.04 is about 10 steps out of 255.
  float d = std::max({std::fabs(got.r - want.r), std::fabs(got.g - want.g), std::fabs(got.b - want.b)});
  if (d <= tol) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got (" << got.R8() << ", " << int(got.G8()) << ", " << int(got.B8())
                                       << ") want (" << int(want.R8()) << ", " << int(want.G8()) << ", "
                                       << int(want.B8()) << ")";
}

// Wraps the string in a JSON value so that the Color conversion for JSON does the parsing.
Color Hex(const char* s) { return nlohmann::json(s).get<Color>(); }

// Builds the panel afresh for each test, draws it off-screen and offers helpers that turn
// reference units into pixels. Tests can read pixels at once, because SetUp ends with a drawn
// frame.
class SamplePanelTest : public UITest {
protected:
  void SetUp() override {
    UITest::SetUp();
    // The pixel helpers below hard-code this size, so they must change with it. A fatal failure in
    // SetUp skips the test body, but TearDown still runs.
    ASSERT_TRUE(Graphics::EnableOffscreen(450, 800));
    GameObject* camGo = GameObject::Create("Main Camera");
    camGo->tag = "MainCamera";
    camGo->transform()->SetPosition({0, 0, -10});
    auto* cam = camGo->AddComponent<Camera>();
    cam->backgroundColor = Hex("#101018");
    // Built as a template (never woken), then copied into the scene as the game does.
    GameObject* tmpl = PrefabLoader::BuildPrefab(nlohmann::json::parse(PANEL), World::TemplateScene(), "panel");
    ASSERT_NE(tmpl, nullptr);
    root = Instantiate(tmpl);
    // Only the template goes; root is a separate copy and stays alive for the test.
    DestroyImmediate(tmpl);
    GameObject::Create("EventSystem")->AddComponent<EventSystem>();
    // Needed before any pixel is read: the first test samples colours without running a frame of
    // its own.
    Frames(1);
  }
  void TearDown() override {
    Graphics::DisableOffscreen();
    UITest::TearDown();
  }
  // Screen pixel of a point given in reference units from the screen centre.
  static Color At(float refX, float refY) {
    // 450 / 1080 is 5/12, and (225, 400) is the middle of the frame. The point (350, 300) becomes
    // (370.8, 525), cut down to pixel (370, 525).
    const float s = 450.f / 1080.f;
    return Graphics::ReadPixel(int(225 + refX * s), int(400 + refY * s));
  }
  // The same mapping as At but without rounding, for pointer input. Inside this class the name
  // hides the engine's Screen.
  static Vector2 Screen(float refX, float refY) {
    const float s = 450.f / 1080.f;
    return {225 + refX * s, 400 + refY * s};
  }
  // Pixels inside a reference-unit box whose colour is near `c`.
  static int CountNear(Rect refBox, Color c) {
    const float s = 450.f / 1080.f;
    int n = 0;
    // Both loops leave out their upper bound. The title box used below covers x 54 to 394 and y
    // 570 to 653. The tolerance is wider than in the single-pixel checks, so slightly blended
    // glyph pixels still count.
    for (int y = int(400 + refBox.yMin() * s); y < int(400 + refBox.yMax() * s); ++y)
      for (int x = int(225 + refBox.xMin() * s); x < int(225 + refBox.xMax() * s); ++x)
        if (Near(Graphics::ReadPixel(x, y), c, 0.12f)) ++n;
    return n;
  }
  // The live copy. Find paths start below it, so they begin with "Panel" and not with
  // "SamplePanel".
  GameObject* root = nullptr;
};

TEST_F(SamplePanelTest, DrawsWidgetsInTheirColoursAndPlaces) {
  struct Probe {
    const char* what;
    Vector2 ref;
    const char* colour;
  };
  // The points avoid overlapping parts. The button probes lie 30 units inside the outer edge,
  // clear of the centred label. The toggle probe at x -350 falls in the 20-unit ring between the
  // frame's edge at -360 and the check's at -340. The slider runs from -240 to 360, so value 5 of
  // 10 fills it up to 60, between the two slider probes.
  const std::vector<Probe> probes = {
      {"background outside the panel", {500, 900}, "#101018"},
      {"panel", {350, 300}, "#2B3A67"},
      {"ok button edge", {-330, -450}, "#3CB371"},
      {"close button edge", {330, -450}, "#E54B22"},
      {"toggle frame", {-350, 100}, "#FFFFFF"},
      {"toggle check", {-300, 100}, "#1E90FF"},
      {"slider fill (value 5 of 10)", {-100, -150}, "#FFD700"},
      {"slider track past the value", {250, -150}, "#555555"},
  };
  for (const Probe& p : probes) EXPECT_TRUE(Near(At(p.ref.x, p.ref.y), Hex(p.colour))) << p.what;

  // The colour probes above need no font and have already run; only the glyph counts and the
  // screenshot are skipped.
  if (!FontCache::IsAvailable(FontCache::DefaultFontPath())) GTEST_SKIP() << "font not installed";
  // The title is white with a red span and a smaller yellow one; the button labels are white on green.
  Rect title{-410, 410, 820, 200};
  // The box matches the title's rect: the panel's top is at 650, less 40 gives 610, and 200 units
  // of height reach down to 410. The counts are low floors that show each colour is present, not
  // exact glyph areas.
  EXPECT_GT(CountNear(title, Hex("#FFFFFF")), 50);
  EXPECT_GT(CountNear(title, Hex("#FF3232")), 30);
  EXPECT_GT(CountNear(title, Hex("#FFE340")), 20);
  // This box lies wholly inside the green button, so white pixels in it can only come from the
  // label.
  EXPECT_GT(CountNear({-340, -500, 280, 100}, Hex("#FFFFFF")), 30);

  std::string dir = ::testing::TempDir();
  std::string path = (std::filesystem::path(dir) / "ui_sample_panel.png").string();
  // When the variable is set, its value replaces the whole file path, not just the folder.
  if (const char* out = std::getenv("DROVIK_UI_SCREENSHOT")) path = out;
  ASSERT_TRUE(Graphics::SavePNG(path));
  // Rules out an empty or cut-off file; the picture itself is judged by the probes above.
  EXPECT_GT(std::filesystem::file_size(path), 1000u);
}

TEST_F(SamplePanelTest, PressedButtonIsTintedAndWidgetsRespondToTheirPixels) {
  auto* ok = root->transform()->Find("Panel/OkButton")->gameObject()->GetComponent<Button>();
  int clicks = 0;
  ok->onClick.AddListener([&] { ++clicks; });
  // The pixel is read straight after the press, with no Frames call between, so the pressed state
  // must already be drawn when Down returns.
  Down(Screen(-330, -450));
  Color pressed = At(-330, -450);
  Color normal = Hex("#3CB371");
  Color tint = ok->colors.pressedColor;
  // The tint multiplies the image colour channel by channel: a tint of 0.5 would take the green of
  // 179 to about 90.
  EXPECT_TRUE(Near(pressed, {normal.r * tint.r, normal.g * tint.g, normal.b * tint.b, 1}));
  Up(Screen(-330, -450));
  // A press and release on the same spot count as exactly one click, and the tint must be gone
  // afterwards.
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(Near(At(-330, -450), normal));

  auto* toggle = root->transform()->Find("Panel/Toggle")->gameObject()->GetComponent<Toggle>();
  // The point is on the check mark, which is not a raycast target, so the tap goes to the frame
  // that carries the toggle. It starts on, so one tap turns it off.
  Tap(Screen(-300, 100));
  EXPECT_FALSE(toggle->isOn());
  EXPECT_TRUE(Near(At(-300, 100), Hex("#FFFFFF")));  // check mark hidden

  auto* slider = root->transform()->Find("Panel/Slider")->gameObject()->GetComponent<Slider>();
  // This is x 300, which lies 540 units from the track's left end at -240. 540 / 600 of the range
  // 0 to 10 gives 9.
  Tap(Screen(60 + 300 - 60, -150));  // 90 % along the track
  EXPECT_EQ(slider->value(), 9);
  // The fill now reaches x 300, so the point that showed bare track at value 5 is covered.
  EXPECT_TRUE(Near(At(250, -150), Hex("#FFD700")));
}

TEST_F(SamplePanelTest, TextTexturesAreMadeOnlyWhenTheTextChanges) {
  if (!FontCache::IsAvailable(FontCache::DefaultFontPath())) GTEST_SKIP() << "font not installed";
  auto* title = root->transform()->Find("Panel/Title")->gameObject()->GetComponent<Text>();
  // The counter is shared by all text and SetUp has already drawn some, so only the difference
  // from here means anything.
  int before = FontCache::renderCount();
  Frames(3);
  EXPECT_EQ(FontCache::renderCount(), before);
  title->color = Hex("#00FF00");  // a colour change re-tints, it does not re-render
  Frames(1);
  EXPECT_EQ(FontCache::renderCount(), before);
  title->SetText("新的文字");
  Frames(1);
  // Exactly one more render: the new title is made once and the unchanged button labels are not
  // made again.
  EXPECT_EQ(FontCache::renderCount(), before + 1);
}

}  // namespace
