// Widgets, their fields and their references load from prefab JSON and
// survive being instantiated.
#include <gtest/gtest.h>

#include "engine/assets/prefab_loader.h"
#include "engine/core/scene.h"
#include "engine/core/world.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/content_size_fitter.h"
#include "engine/ui/input_field.h"
#include "engine/ui/layout_group.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "engine/ui/toggle.h"
#include "tests/engine/ui/ui_fixture.h"

using namespace engine;
using uitest::UITest;

namespace {

// Loads widgets from prefab JSON and checks the fields and references that come out. The first
// test parses this text, builds it as a template in World::TemplateScene(), instantiates it under
// a canvas and destroys the template, so everything it reads belongs to the copy. The JSON holds
// some out-of-range values on purpose, to show that loading clamps them. References are written as
// paths from the prefab's root, not from the widget that holds them. The second test shows that a
// path leading nowhere makes the build return null.
const char* VIEW = R"({
  "name": "View", "transform": {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
  "components": [{"type": "CanvasGroup", "alpha": 0.5, "interactable": true}],
  "children": [
    {"name": "Buy", "transform": {"type": "RectTransform", "sizeDelta": [300, 120]},
     "components": [{"type": "Image", "color": [1, 0, 0, 1], "imageType": 3, "fillMethod": 0, "fillAmount": 2},
                    {"type": "Button", "interactable": false, "colors": {"pressedColor": "#808080"}}]},
    {"name": "Sound", "transform": {"type": "RectTransform"},
     "components": [{"type": "Toggle", "isOn": false, "group": null}]},
    {"name": "Level", "transform": {"type": "RectTransform"},
     "components": [{"type": "Slider", "minValue": 1, "maxValue": 40, "wholeNumbers": true, "value": 55,
                     "fillRect": "Level/Fill"}],
     "children": [{"name": "Fill", "transform": {"type": "RectTransform"}}]},
    {"name": "Name", "transform": {"type": "RectTransform"},
     "components": [{"type": "InputField", "characterLimit": 8, "textComponent": "Name/Text", "text": "玩家"}],
     "children": [{"name": "Text", "transform": {"type": "RectTransform"}, "components": [{"type": "Text", "fontSize": 30}]}]},
    {"name": "List", "transform": {"type": "RectTransform"},
     "components": [{"type": "ScrollRect", "content": "List/Content"}],
     "children": [{"name": "Content", "transform": {"type": "RectTransform"},
                   "components": [{"type": "VerticalLayoutGroup", "spacing": 12, "padding": {"top": 4}},
                                  {"type": "ContentSizeFitter", "verticalFit": 2}]}]}
  ]
})";

TEST_F(UITest, WidgetsLoadWithTheirFieldsAndReferences) {
  testsupport::LogRecorder log;
  GameObject* tmpl = PrefabLoader::BuildPrefab(nlohmann::json::parse(VIEW), World::TemplateScene(), "view");
  // The recorder was created before the build, so the last logged message can explain a failure.
  // The check for an empty list guards the call to back().
  ASSERT_NE(tmpl, nullptr) << (log.lines.empty() ? "" : log.lines.back().second);
  Canvas* canvas = MakeCanvas();
  GameObject* view = Instantiate(tmpl, canvas->transform());
  // The template goes before any check, so a reference still pointing into it could not pass for
  // one into the copy.
  DestroyImmediate(tmpl);
  Transform* t = view->transform();

  EXPECT_EQ(view->GetComponent<CanvasGroup>()->alpha, 0.5f);
  auto* img = t->Find("Buy")->gameObject()->GetComponent<Image>();
  // The JSON gives imageType as the number 3, which must map to Filled.
  EXPECT_EQ(img->type, Image::Type::Filled);
  EXPECT_EQ(img->fillAmount(), 1.f);  // clamped
  auto* buy = t->Find("Buy")->gameObject()->GetComponent<Button>();
  EXPECT_FALSE(buy->interactable());
  // Hex 80 is 128, so the string must give exactly these bytes.
  EXPECT_EQ(buy->colors.pressedColor, Color::FromBytes(128, 128, 128));
  EXPECT_EQ(buy->targetGraphic.get(), img);  // defaults to the image beside it

  EXPECT_FALSE(t->Find("Sound")->gameObject()->GetComponent<Toggle>()->isOn());
  auto* level = t->Find("Level")->gameObject()->GetComponent<Slider>();
  // The JSON asks for 55, above maxValue 40, so the value stops at 40.
  EXPECT_EQ(level->value(), 40);
  EXPECT_EQ(level->fillRect.get(), t->Find("Level/Fill"));  // points into the copy, not the template

  auto* name = t->Find("Name")->gameObject()->GetComponent<InputField>();
  EXPECT_EQ(name->characterLimit(), 8);
  EXPECT_EQ(name->textComponent.get(), t->Find("Name/Text")->gameObject()->GetComponent<Text>());
  // The field's own text is expected in its Text component after one frame has run. Its two
  // characters are well within the limit of 8.
  Frames(1);
  EXPECT_EQ(name->textComponent->text(), "玩家");

  auto* scroll = t->Find("List")->gameObject()->GetComponent<ScrollRect>();
  EXPECT_EQ(scroll->content.get(), t->Find("List/Content"));
  auto* group = t->Find("List/Content")->gameObject()->GetComponent<VerticalLayoutGroup>();
  EXPECT_EQ(group->spacing, 12);
  // The JSON gives padding as an object with only "top", so a partial padding must be accepted.
  EXPECT_EQ(group->padding.top, 4);
  // The number 2 in the JSON stands for PreferredSize.
  EXPECT_EQ(t->Find("List/Content")->gameObject()->GetComponent<ContentSizeFitter>()->verticalFit,
            ContentSizeFitter::FitMode::PreferredSize);
}

TEST_F(UITest, ABadWidgetFieldRefusesTheWholePrefab) {
  testsupport::LogRecorder log;
  auto doc = nlohmann::json::parse(R"({"name": "V", "transform": {"type": "RectTransform"},
      "components": [{"type": "Slider", "fillRect": "Missing/Fill"}]})");
  // One unresolved reference refuses the whole build: the result is null, not a slider with an
  // empty fillRect.
  EXPECT_EQ(PrefabLoader::BuildPrefab(doc, World::TemplateScene(), "bad"), nullptr);
  // The log must name the path that failed, so that whoever wrote the prefab can find it.
  EXPECT_TRUE(log.Contains("Missing/Fill"));
}

}  // namespace
