// The primary pointer's per-frame states from simulated input and from real
// SDL events (pushed under the dummy video driver), touches, text and quit.
#include <gtest/gtest.h>

#include <SDL.h>

#include "engine/core/engine.h"
#include "engine/input/input.h"
#include "engine/render/screen.h"
#include "tests/support/fixtures.h"

using namespace engine;

namespace {

// Feeds pointer, touch, text and quit input in by two routes, simulated calls and events pushed
// into SDL's queue, and checks what Input reports after each stepped frame. Both routes only
// queue: nothing shows until a frame runs, so the tests follow the pattern of queue, step, check.
// The table-driven test covers the down, held and up states through Queue. The SDL fixture brings
// up the dummy video driver and the event pump, and has to undo both so that later tests see
// simulated input alone.
struct PointerStates {
  bool down, held, up;
};

// One frame of input: what is queued before it, and what the frame reports.
struct PointerStep {
  // An action is queued before its frame; Tap queues a press and a release for the same frame.
  enum Action { None, Down, Move, Up, Tap } action;
  PointerStates expect;
};

struct PointerCase {
  // Becomes part of the test's name, so it must be unique in the table and hold only letters,
  // digits and underscores.
  const char* name;
  std::vector<PointerStep> steps;
};

class PointerSequenceTest : public testsupport::EngineTest, public ::testing::WithParamInterface<PointerCase> {};

void Queue(PointerStep::Action a, Vector2 p) {
  switch (a) {
    case PointerStep::Down: Input::SimulatePointerDown(p); break;
    case PointerStep::Move: Input::SimulatePointerMove(p); break;
    case PointerStep::Up: Input::SimulatePointerUp(p); break;
    case PointerStep::Tap: Input::SimulatePointerDown(p); Input::SimulatePointerUp(p); break;
    case PointerStep::None: break;
  }
}

TEST_P(PointerSequenceTest, StatesFollowTheQueuedEventsFrameByFrame) {
  int frame = 0;
  for (const PointerStep& s : GetParam().steps) {
    // The position shifts by one pixel per frame, so a Move really moves: in PressHoldRelease the
    // press is at x 10 and the move at x 12.
    Queue(s.action, {10.f + frame, 20});
    Frames(1);
    EXPECT_EQ(Input::GetMouseButtonDown(0), s.expect.down) << "frame " << frame;
    EXPECT_EQ(Input::GetMouseButton(0), s.expect.held) << "frame " << frame;
    EXPECT_EQ(Input::GetMouseButtonUp(0), s.expect.up) << "frame " << frame;
    EXPECT_FALSE(Input::GetMouseButton(1)) << "only the primary pointer is tracked";
    ++frame;
  }
}

// Down and up tell what happened during the frame, held tells how it ended, which is why a tap
// reads true, false, true. A release without a press reports nothing, and a second press while
// held is not a new down.
INSTANTIATE_TEST_SUITE_P(
    Simulated, PointerSequenceTest,
    ::testing::Values(
        PointerCase{"PressHoldRelease",
                    {{PointerStep::Down, {true, true, false}},
                     {PointerStep::None, {false, true, false}},
                     {PointerStep::Move, {false, true, false}},
                     {PointerStep::Up, {false, false, true}},
                     {PointerStep::None, {false, false, false}}}},
        PointerCase{"TapInOneFrame", {{PointerStep::Tap, {true, false, true}}, {PointerStep::None, {false, false, false}}}},
        PointerCase{"ReleaseWithoutPress", {{PointerStep::Up, {false, false, false}}}},
        PointerCase{"SecondPressWhileDown",
                    {{PointerStep::Down, {true, true, false}}, {PointerStep::Down, {false, true, false}}}}),
    [](const auto& info) { return std::string(info.param.name); });

class InputTest : public testsupport::EngineTest {};

TEST_F(InputTest, PositionIsTheLastEventsAndWaitsForTheInputPhase) {
  Input::SimulatePointerDown({100, 200});
  EXPECT_FALSE(Input::GetMouseButton(0)) << "queued, not applied yet";
  Frames(1);
  EXPECT_EQ(Input::mousePosition(), (Vector3{100, 200, 0}));
  EXPECT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
  // Two moves before one frame: only the last position, (130,220), is visible, and the phase is
  // Moved once.
  Input::SimulatePointerMove({120, 210});
  Input::SimulatePointerMove({130, 220});
  Frames(1);
  EXPECT_EQ(Input::mousePosition(), (Vector3{130, 220, 0}));
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
  Frames(1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);
  // The touch stays readable for the frame in which it ends, so its Ended phase can be seen, and
  // is gone one frame later.
  Input::SimulatePointerUp({130, 220});
  Frames(1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
  Frames(1);
  EXPECT_EQ(Input::touchCount(), 0);
}

TEST_F(InputTest, NonFinitePositionsAreRefused) {
  testsupport::LogRecorder log;
  // One bad coordinate is enough to refuse the call. Each refusal returns false, logs one warning
  // and queues nothing, so the position stays at the origin.
  EXPECT_FALSE(Input::SimulatePointerDown({NAN, 5}));
  EXPECT_FALSE(Input::SimulatePointerMove({5, INFINITY}));
  EXPECT_FALSE(Input::SimulatePointerUp({-INFINITY, 0}));
  Frames(1);
  EXPECT_FALSE(Input::GetMouseButtonDown(0));
  EXPECT_EQ(Input::mousePosition(), (Vector3{0, 0, 0}));
  EXPECT_EQ(log.Count(LogType::Warning), 3);
  EXPECT_TRUE(log.Contains("INPUT:"));
}

TEST_F(InputTest, ResetClearsAHeldPointer) {
  Input::SimulatePointerDown({1, 1});
  Frames(1);
  Engine::Reset();
  EXPECT_FALSE(Input::GetMouseButton(0));
}

// Real SDL events: the event pump reads what SDL_PushEvent queued.
class SdlEventTest : public testsupport::EngineTest {
protected:
  void SetUp() override {
    EngineTest::SetUp();
    // The hint has to come before the init call, because SDL picks its video driver when the video
    // subsystem starts.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS), 0) << SDL_GetError();
    // Starting video can queue window events of its own; dropping them leaves only what a test
    // pushes.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    Input::SetEventPumpEnabled(true);
    // The expected positions depend on this size: y is flipped against 800, and finger coordinates
    // are scaled by 450 and 800.
    Screen::SetResolution(450, 800);
  }
  void TearDown() override {
    // The pump is turned off before SDL's subsystems go, so no later frame polls them.
    Input::SetEventPumpEnabled(false);
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    // The quit test leaves a request behind that would otherwise still be set afterwards.
    Engine::ClearQuit();
    EngineTest::TearDown();
  }
  static void PushButton(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT, Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    e.button.button = button;
    e.button.which = which;
    e.button.x = x;
    e.button.y = y;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    // SDL returns 1 when the event was queued and 0 when a filter dropped it. A failed ASSERT
    // leaves only this helper; the calling test goes on.
    ASSERT_EQ(SDL_PushEvent(&e), 1);
  }
  static void PushMotion(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
  }
  // Finger coordinates are fractions of the window from 0 to 1, measured from the top left, unlike
  // the pixels used for the mouse.
  static void PushFinger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
  }
};

TEST_F(SdlEventTest, MouseButtonGivesTheSameStatesAsSimulatedInput) {
  // Window y 50 in a height of 800 becomes screen y 750; the move to 60 below gives 740.
  PushButton(SDL_MOUSEBUTTONDOWN, 100, 50);
  Frames(1);
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  EXPECT_TRUE(Input::GetMouseButton(0));
  EXPECT_EQ(Input::mousePosition(), (Vector3{100, 750, 0})) << "window y runs down, screen y up";
  PushMotion(120, 60);
  Frames(1);
  EXPECT_FALSE(Input::GetMouseButtonDown(0));
  EXPECT_TRUE(Input::GetMouseButton(0));
  EXPECT_EQ(Input::mousePosition(), (Vector3{120, 740, 0}));
  PushButton(SDL_MOUSEBUTTONUP, 120, 60);
  Frames(1);
  EXPECT_TRUE(Input::GetMouseButtonUp(0));
  EXPECT_FALSE(Input::GetMouseButton(0));
  Frames(1);
  EXPECT_FALSE(Input::GetMouseButtonUp(0));
}

TEST_F(SdlEventTest, OtherButtonsAndTouchCopiesOfTheMouseAreIgnored) {
  PushButton(SDL_MOUSEBUTTONDOWN, 10, 10, SDL_BUTTON_RIGHT);
  // SDL marks mouse events it makes up from touches with this id. The finger events arrive as
  // well, so taking both would handle one touch twice.
  PushButton(SDL_MOUSEBUTTONDOWN, 10, 10, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID);
  Frames(1);
  EXPECT_FALSE(Input::GetMouseButton(0));
}

TEST_F(SdlEventTest, FirstFingerIsThePointer) {
  // Half of 450 is x 225; a quarter of 800 is 200 from the top, so y is 600. Had the second finger
  // taken over, the position would read (45,720).
  PushFinger(SDL_FINGERDOWN, 7, 0.5f, 0.25f);
  PushFinger(SDL_FINGERDOWN, 8, 0.1f, 0.1f);  // a second finger is not the pointer
  Frames(1);
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  EXPECT_EQ(Input::mousePosition(), (Vector3{225, 600, 0}));
  PushFinger(SDL_FINGERUP, 8, 0.1f, 0.1f);
  Frames(1);
  EXPECT_TRUE(Input::GetMouseButton(0)) << "lifting the other finger does not release the pointer";
  PushFinger(SDL_FINGERUP, 7, 0.5f, 0.25f);
  Frames(1);
  EXPECT_TRUE(Input::GetMouseButtonUp(0));
}

TEST_F(SdlEventTest, TextKeysAndCompositionReachTextFields) {
  SDL_Event t{};
  t.type = SDL_TEXTINPUT;
  // One character in three UTF-8 bytes, which must come through whole as a single text event.
  SDL_strlcpy(t.text.text, "\xE4\xBD\xA0", sizeof t.text.text);  // 你
  SDL_PushEvent(&t);
  SDL_Event ed{};
  ed.type = SDL_TEXTEDITING;
  SDL_strlcpy(ed.edit.text, "ni", sizeof ed.edit.text);
  ed.edit.start = 2;
  SDL_PushEvent(&ed);
  SDL_Event k{};
  k.type = SDL_KEYDOWN;
  k.key.keysym.sym = SDLK_BACKSPACE;
  SDL_PushEvent(&k);
  // The same struct can be reused at once because SDL_PushEvent copies the event into the queue.
  k.key.keysym.sym = SDLK_RETURN;
  SDL_PushEvent(&k);
  Frames(1);
  const auto& ev = Input::textEvents();
  ASSERT_EQ(ev.size(), 4u);
  EXPECT_EQ(ev[0].kind, TextInputEvent::Kind::Text);
  EXPECT_EQ(ev[0].text, "\xE4\xBD\xA0");
  EXPECT_EQ(ev[1].kind, TextInputEvent::Kind::Composition);
  EXPECT_EQ(ev[1].text, "ni");
  EXPECT_EQ(ev[1].cursor, 2);
  EXPECT_EQ(ev[2].kind, TextInputEvent::Kind::Backspace);
  EXPECT_EQ(ev[3].kind, TextInputEvent::Kind::Return);
  Frames(1);
  EXPECT_TRUE(Input::textEvents().empty()) << "text events last one frame";
}

TEST_F(SdlEventTest, ClosingTheWindowRequestsQuit) {
  SDL_Event e{};
  e.type = SDL_QUIT;
  SDL_PushEvent(&e);
  EXPECT_FALSE(Engine::QuitRequested());
  Frames(1);
  EXPECT_TRUE(Engine::QuitRequested());
}

// Window y 795 is screen y 5, so both events hit the same point. Order decides the result: were
// the release applied first, it would be ignored for lack of a press, and the pointer would stay
// held.
TEST_F(SdlEventTest, RealAndSimulatedEventsKeepTheirOrder) {
  Input::SimulatePointerDown({5, 5});
  PushButton(SDL_MOUSEBUTTONUP, 5, 795);
  Frames(1);
  // The simulated press was queued first, then the pump added the release.
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  EXPECT_TRUE(Input::GetMouseButtonUp(0));
  EXPECT_FALSE(Input::GetMouseButton(0));
}

}  // namespace
