// Widget logic: toggles, toggle groups, sliders and text fields.
#include <gtest/gtest.h>

#include "engine/ui/input_field.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "engine/ui/toggle.h"
#include "tests/engine/ui/ui_fixture.h"

using namespace engine;
using uitest::UITest;

namespace {

class WidgetsTest : public UITest {
protected:
  void SetUp() override {
    UITest::SetUp();
    // Made after the base set-up has chosen the 1080 by 1920 screen, so {540, 960} is the middle
    // of the canvas, where the boxes sit and the taps land.
    canvas = MakeCanvas();
  }
  Toggle* MakeToggle(const char* name, std::vector<bool>* events) {
    Image* img = MakeBox(name, canvas->transform(), {0, 0}, {100, 100});
    auto* t = img->gameObject()->AddComponent<Toggle>();
    // The listener keeps this raw pointer, so the vector must outlive every event the toggle can
    // raise.
    t->onValueChanged.AddListener([events](bool on) { events->push_back(on); });
    return t;
  }
  Canvas* canvas = nullptr;
};

TEST_F(WidgetsTest, ToggleRaisesItsEventOnlyOnARealChange) {
  std::vector<bool> events;
  Toggle* t = MakeToggle("T", &events);
  ASSERT_TRUE(t->isOn());
  struct Step {
    bool set;
    std::vector<bool> eventsAfter;
  };
  // eventsAfter is the whole history, not the step's own event. The toggle starts on, so setting
  // true adds nothing, the first false adds one entry and the second none.
  const std::vector<Step> steps = {{true, {}}, {false, {false}}, {false, {false}}, {true, {false, true}}};
  for (size_t i = 0; i < steps.size(); ++i) {
    t->SetIsOn(steps[i].set);
    EXPECT_EQ(events, steps[i].eventsAfter) << "step " << i;
  }
  t->SetIsOnWithoutNotify(false);
  EXPECT_FALSE(t->isOn());
  EXPECT_EQ(events.size(), 2u);
  Tap({540, 960});
  EXPECT_TRUE(t->isOn());
  EXPECT_EQ(events.back(), true);
}

TEST_F(WidgetsTest, ToggleShowsItsCheckMarkOnlyWhileOn) {
  std::vector<bool> events;
  Toggle* t = MakeToggle("T", &events);
  Image* mark = MakeBox("Check", t->transform(), {0, 0}, {50, 50});
  t->graphic = Ref<Graphic>(mark);
  // Off comes first because a new toggle is already on, and setting the same value again counts as
  // no change.
  t->SetIsOn(false);
  EXPECT_FALSE(mark->enabled());
  t->SetIsOn(true);
  EXPECT_TRUE(mark->enabled());
}

TEST_F(WidgetsTest, ToggleGroupKeepsExactlyOneOn) {
  auto* group = canvas->gameObject()->AddComponent<ToggleGroup>();
  std::vector<bool> e0, e1, e2;
  Toggle* t[3] = {MakeToggle("A", &e0), MakeToggle("B", &e1), MakeToggle("C", &e2)};
  for (Toggle* x : t) {
    // Silently off before joining, so the event lists start empty and no two toggles are on when
    // the group takes them.
    x->SetIsOnWithoutNotify(false);
    x->group = Ref<ToggleGroup>(group);
    x->gameObject()->SetActive(false);
    x->gameObject()->SetActive(true);  // registers with the group
  }
  t[0]->SetIsOn(true);
  t[2]->SetIsOn(true);
  EXPECT_FALSE(t[0]->isOn());
  EXPECT_TRUE(t[2]->isOn());
  // Switching C on makes the group switch A off, and A reports that like any other change.
  EXPECT_EQ(e0, (std::vector<bool>{true, false}));
  EXPECT_EQ(e2, (std::vector<bool>{true}));
  // The one that is on cannot be switched off on its own.
  t[2]->SetIsOn(false);
  EXPECT_TRUE(t[2]->isOn());
  group->allowSwitchOff = true;
  t[2]->SetIsOn(false);
  EXPECT_FALSE(group->AnyTogglesOn());
}

struct SliderCase {
  const char* what;
  float min, max;
  bool whole;
  float set;
  float expected;
};

// UITest is already a gtest fixture, so only the parameter interface is added; TestWithParam would
// bring in a second Test base.
class SliderClampTest : public UITest, public ::testing::WithParamInterface<SliderCase> {};

TEST_P(SliderClampTest, ValueIsClampedAndRounded) {
  const SliderCase& c = GetParam();
  Canvas* canvas = MakeCanvas();
  auto* s = MakeBox("S", canvas->transform(), {0, 0}, {400, 40})->gameObject()->AddComponent<Slider>();
  s->SetMinValue(c.min);
  s->SetMaxValue(c.max);
  s->SetWholeNumbers(c.whole);
  // The value is set last, so range and rounding are in place: 4.6 becomes 5 with whole numbers, 0
  // becomes -1 in the range -5 to -1, and NaN gives the minimum.
  s->SetValue(c.set);
  EXPECT_FLOAT_EQ(s->value(), c.expected) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Cases, SliderClampTest,
                         ::testing::Values(SliderCase{"inside", 0, 10, false, 4.5f, 4.5f},
                                           SliderCase{"below", 0, 10, false, -3, 0},
                                           SliderCase{"above", 0, 10, false, 12, 10},
                                           SliderCase{"whole rounds", 0, 10, true, 4.6f, 5},
                                           SliderCase{"whole above", 0, 5, true, 7.2f, 5},
                                           SliderCase{"not a number", 2, 5, false, NAN, 2},
                                           SliderCase{"negative range", -5, -1, false, 0, -1}),
                         [](const auto& info) {
                           std::string n = info.param.what;
                           for (char& ch : n) if (ch == ' ') ch = '_';
                           return n;
                         });

TEST_F(WidgetsTest, SliderReclampsWhenItsRangeShrinksAndDrivesItsFill) {
  RectTransform* area = MakeRect("Area", canvas->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {400, 40});
  area->gameObject()->AddComponent<Image>();
  auto* s = area->gameObject()->AddComponent<Slider>();
  // Zero size and equal x anchors give the fill no width of its own; the slider widens it by
  // moving anchorMax.x.
  RectTransform* fill = MakeRect("Fill", area, {0, 0}, {0, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
  s->fillRect = Ref<RectTransform>(fill);
  std::vector<float> events;
  s->onValueChanged.AddListener([&](float v) { events.push_back(v); });
  s->SetMaxValue(10);
  s->SetValue(8);
  s->SetMaxValue(5);  // the task table sets the range first, then the value
  EXPECT_FLOAT_EQ(s->value(), 5);
  // Shrinking the maximum to 5 pulls 8 down and raises an event, just as SetValue does.
  EXPECT_EQ(events, (std::vector<float>{8, 5}));
  s->SetValue(2);
  // 2 in the range 0 to 5 is 0.4 of the way, and 0.4 of the 400 wide area is 160.
  EXPECT_FLOAT_EQ(fill->anchorMax().x, 0.4f);
  EXPECT_NEAR(fill->rect().width, 160, 1e-3f);
  // Pressing at three quarters of the area sets the value there.
  Tap({540 - 200 + 300, 960});
  // The area starts at 540 - 200 = 340, so the press is 300 of 400 along: 0.75 * 5 = 3.75.
  EXPECT_NEAR(s->value(), 3.75f, 1e-4f);
}

class InputFieldTest : public WidgetsTest {
protected:
  void SetUp() override {
    WidgetsTest::SetUp();
    Image* box = MakeBox("Field", canvas->transform(), {0, 0}, {600, 100});
    field = box->gameObject()->AddComponent<InputField>();
    RectTransform* label = MakeRect("Text", box->transform(), {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    text = label->gameObject()->AddComponent<Text>();
    field->textComponent = Ref<Text>(text);
    field->onValueChanged.AddListener([this](const std::string& s) { changes.push_back(s); });
    field->onEndEdit.AddListener([this](const std::string& s) { ends.push_back(s); });
  }
  // Runs a frame per event, so each one is handled before the next is sent or checked.
  static void Type(TextInputEvent::Kind k, const std::string& s = "") {
    Input::SimulateText({k, s, 0});
    Frames(1);
  }
  InputField* field = nullptr;
  Text* text = nullptr;
  std::vector<std::string> changes, ends;
};

TEST_F(InputFieldTest, TypingEditingAndEndingAnEdit) {
  using K = TextInputEvent::Kind;
  Type(K::Text, "ignored");  // not focused yet
  EXPECT_EQ(field->text(), "");
  Tap({540, 960});
  ASSERT_TRUE(field->isFocused());
  EXPECT_TRUE(Input::isTextInputActive());
  Type(K::Text, "张三");
  Type(K::Composition, "feng");
  EXPECT_EQ(field->text(), "张三");
  EXPECT_EQ(text->text(), "张三feng");  // the composition shows but is not committed
  Type(K::Text, "丰");
  EXPECT_EQ(text->text(), "张三丰");
  // Moves the caret between the second and third characters, so Backspace removes the second one
  // whole, though it takes three bytes in UTF-8.
  Type(K::Left);
  Type(K::Backspace);
  EXPECT_EQ(field->text(), "张丰");
  Type(K::Return);
  EXPECT_FALSE(field->isFocused());
  // The composition raises no change event, so only the two commits and the deletion are listed.
  EXPECT_EQ(changes, (std::vector<std::string>{"张三", "张三丰", "张丰"}));
  EXPECT_EQ(ends, (std::vector<std::string>{"张丰"}));
}

TEST_F(InputFieldTest, CharacterLimitCountsCharactersNotBytes) {
  field->SetCharacterLimit(4);
  Tap({540, 960});
  // Five characters in fifteen bytes: the limit of 4 keeps the first four, which is twelve bytes.
  Type(TextInputEvent::Kind::Text, "身份证号码");
  EXPECT_EQ(field->text(), "身份证号");
  Type(TextInputEvent::Kind::Text, "x");
  EXPECT_EQ(field->text(), "身份证号");
  // Text set from code is cut to the limit too.
  field->SetText("1234567890");
  EXPECT_EQ(field->text(), "1234");
}

TEST_F(InputFieldTest, TappingElsewhereEndsTheEdit) {
  Tap({540, 960});
  Type(TextInputEvent::Kind::Text, "abc");
  // The field covers x 240 to 840 and y 910 to 1010, so this tap misses it.
  Tap({100, 100});
  EXPECT_FALSE(field->isFocused());
  EXPECT_EQ(ends, (std::vector<std::string>{"abc"}));
}

}  // namespace
