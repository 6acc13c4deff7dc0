// Input: the primary pointer (the left mouse button, or the first finger)
// and keyboard text for text fields. Positions are screen pixels with the
// origin at the bottom-left, y up.
//
// Real SDL events and simulated ones take the same path: they are queued
// and applied at the start of the frame (FramePhase::Input), so the
// per-frame states are the same for both:
//   GetMouseButtonDown(0)  the pointer went down this frame
//   GetMouseButton(0)      the pointer is down (after this frame's events)
//   GetMouseButtonUp(0)    the pointer went up this frame
// A press and release inside one frame reports both Down and Up that frame.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "engine/core/math.h"

union SDL_Event;

namespace engine {

enum class TouchPhase { Began = 0, Moved = 1, Stationary = 2, Ended = 3, Canceled = 4 };

struct Touch {
  int fingerId = 0;
  Vector2 position;  // pixels
  TouchPhase phase = TouchPhase::Began;
};

// Keyboard events for text fields, in the order typed.
struct TextInputEvent {
  enum class Kind { Text, Composition, Backspace, Delete, Return, Escape, Left, Right, Home, End };
  Kind kind = Kind::Text;
  std::string text;  // Text: UTF-8 typed; Composition: the IME's text in progress
  int cursor = 0;    // Composition: cursor within the composition, in characters
};

class Input {
public:
  // Pointer states; only button 0 (the primary pointer) is tracked.
  static bool GetMouseButtonDown(int button);
  static bool GetMouseButton(int button);
  static bool GetMouseButtonUp(int button);
  // Last pointer position in pixels (z = 0).
  static Vector3 mousePosition();
  // 1 while the primary pointer is down, else 0 (touches map to the pointer).
  static int touchCount();
  // Touch 0 is the primary pointer; others are not tracked.
  static Touch GetTouch(int index);

  // Simulated pointer, for tests and bots. Queued like real events and
  // applied at the next Input phase. Non-finite positions are refused with
  // an "INPUT:" warning.
  static bool SimulatePointerDown(Vector2 pixels);
  static bool SimulatePointerMove(Vector2 pixels);
  static bool SimulatePointerUp(Vector2 pixels);
  // Simulated keyboard text (same queue as SDL's text events).
  static void SimulateText(const TextInputEvent& e);

  // Text typed this frame (after the Input phase), in order.
  static const std::vector<TextInputEvent>& textEvents();
  // Asks the platform for text entry (IME on); `pixels` is where the text is edited.
  static void StartTextInput(const Rect& pixels = {});
  static void StopTextInput();
  static bool isTextInputActive();

  // Feeds one SDL event into the queue (the event pump does this; tests may
  // too). Returns true when the event was an input event it used.
  static bool HandleSDLEvent(const SDL_Event& e);
  // The SDL event pump of the Input phase: on while a window exists or when
  // a test turns it on (after initialising SDL's events).
  static void SetEventPumpEnabled(bool enabled);
  static bool eventPumpEnabled();
  // Size of the screen, for turning window coordinates (top-left origin)
  // into screen pixels; installed by the render module.
  static void SetScreenSizeSource(std::function<Vector2()> fn);

  // Called for every event as the Input phase applies it, in order: a
  // pointer event ('d' press, 'm' move, 'u' release, with its position) or
  // typed text ('t', with the event). For recording a run; empty: none.
  using EventObserver = std::function<void(char kind, Vector2 pixels, const TextInputEvent* text)>;
  static void SetEventObserver(EventObserver fn);
  // The observer set (to chain another in front of it).
  static const EventObserver& eventObserver();

  // Applies the queued events (the Input phase does this once per frame).
  static void BeginFrame();
  // Clears every state and the queue (engine reset).
  static void Reset();
};

void InstallInputModule();

}  // namespace engine
