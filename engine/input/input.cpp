/*
 * Turns SDL events and simulated input into one pointer and a list of text events per frame. The
 * sources only append to a queue; BeginFrame drains it in order of arrival into the state that the
 * getters read until the next frame. The left mouse button and the first finger share the pointer,
 * whose position is in screen pixels with the origin at the bottom left.
 */
#include "engine/input/input.h"

#include <SDL.h>

#include <cmath>
#include <deque>

#include "engine/core/debug.h"
#include "engine/core/engine.h"

namespace engine {

namespace {

struct PointerEvent {
  enum class Kind { Down, Move, Up } kind;
  Vector2 position;
};

// Both kinds share one queue so that taps and typing keep their order. isPointer tells which of
// the two parts is filled in.
struct QueuedEvent {
  bool isPointer = true;
  PointerEvent pointer{PointerEvent::Kind::Move, {}};
  TextInputEvent text;
};

// What one run of the world has seen of the pointer and the keyboard: made
// afresh by Engine::Reset (engine/core/module_state.h).
struct InputState : ModuleState {
  std::deque<QueuedEvent> queue;
  // `down` lasts as long as the press, while the other two hold for a single frame. A press and
  // release within one frame leaves both of them set and `down` false.
  bool down = false, wentDown = false, wentUp = false;
  bool moved = false;
  Vector2 position;
  std::vector<TextInputEvent> text;
  bool textActive = false;
  // Has meaning only while fingerDown is set; the value 0 does not stand for "no finger".
  SDL_FingerID finger = 0;
  bool fingerDown = false;
};

// The device side, set up once by the modules and kept across resets: whether
// SDL's queue is pumped, where the screen size comes from, the observer.
struct InputDevice {
  bool pump = false;
  std::function<Vector2()> screenSize;
  Input::EventObserver observer;
};

InputState& S() { return EngineState<InputState>(); }

InputDevice& D() {
  static InputDevice d;
  return d;
}

Vector2 ScreenSize() {
  auto& f = D().screenSize;
  // Used until a size source is set.
  return f ? f() : Vector2{450, 800};
}

// Real events pass through here as well. A position that is not a number would compare unequal
// even to itself, and would stay the pointer's position until the next event.
bool Queue(PointerEvent::Kind kind, Vector2 p, const char* what) {
  if (!std::isfinite(p.x) || !std::isfinite(p.y)) {
    Debug::LogWarning(std::string("INPUT: refused a simulated pointer ") + what + " at a position that is not finite");
    return false;
  }
  QueuedEvent e;
  e.pointer = {kind, p};
  S().queue.push_back(e);
  return true;
}

void QueueText(TextInputEvent::Kind k, std::string text = {}, int cursor = 0) {
  QueuedEvent e;
  e.isPointer = false;
  e.text.kind = k;
  e.text.text = std::move(text);
  e.text.cursor = cursor;
  S().queue.push_back(std::move(e));
}

// Window coordinates (top-left origin, window points) to screen pixels.
Vector2 FromWindow(Uint32 windowId, int x, int y) {
  Vector2 screen = ScreenSize();
  int ww = 0, wh = 0;
  // An unknown window leaves the size at 0, and the scale then falls back to 1 instead of dividing
  // by zero.
  if (SDL_Window* w = SDL_GetWindowFromID(windowId)) SDL_GetWindowSize(w, &ww, &wh);
  float sx = ww > 0 ? screen.x / float(ww) : 1.f;
  float sy = wh > 0 ? screen.y / float(wh) : 1.f;
  // Scales, then flips y. On a 450 x 800 screen in a 900 x 1600 window, the point (300, 400)
  // becomes (150, 600).
  return {float(x) * sx, screen.y - float(y) * sy};
}

}  // namespace

bool Input::GetMouseButtonDown(int b) { return b == 0 && S().wentDown; }
bool Input::GetMouseButton(int b) { return b == 0 && S().down; }
bool Input::GetMouseButtonUp(int b) { return b == 0 && S().wentUp; }
Vector3 Input::mousePosition() { return {S().position.x, S().position.y, 0}; }
// Still 1 in the frame of the release, so that a caller looping over touches gets to see the Ended
// phase.
int Input::touchCount() { return S().down || S().wentUp ? 1 : 0; }

Touch Input::GetTouch(int index) {
  Touch t;
  if (index != 0) return t;
  InputState& s = S();
  t.position = s.position;
  // Began is tested first, so it is what a press and release in the same frame report.
  if (s.wentDown) t.phase = TouchPhase::Began;
  else if (s.wentUp) t.phase = TouchPhase::Ended;
  else t.phase = s.moved ? TouchPhase::Moved : TouchPhase::Stationary;
  return t;
}

// Simulated positions are already in screen pixels, so they skip FromWindow. They take effect at
// the next BeginFrame.
bool Input::SimulatePointerDown(Vector2 p) { return Queue(PointerEvent::Kind::Down, p, "press"); }
bool Input::SimulatePointerMove(Vector2 p) { return Queue(PointerEvent::Kind::Move, p, "move"); }
bool Input::SimulatePointerUp(Vector2 p) { return Queue(PointerEvent::Kind::Up, p, "release"); }
void Input::SimulateText(const TextInputEvent& e) { QueueText(e.kind, e.text, e.cursor); }

const std::vector<TextInputEvent>& Input::textEvents() { return S().text; }

void Input::StartTextInput(const Rect& px) {
  S().textActive = true;
  // Without SDL video only the flag is set, so text input can still be simulated and queried with
  // no window.
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
  Vector2 screen = ScreenSize();
  // SDL measures from the top, so the rect's upper edge becomes its y: on a screen 800 high, a
  // rect from 100 to 140 starts at 660.
  SDL_Rect r{int(px.x), int(screen.y - px.yMax()), int(px.width), int(px.height)};
  SDL_SetTextInputRect(&r);
  SDL_StartTextInput();
}

void Input::StopTextInput() {
  S().textActive = false;
  if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_StopTextInput();
}

bool Input::isTextInputActive() { return S().textActive; }

void Input::SetEventObserver(EventObserver fn) { D().observer = std::move(fn); }
const Input::EventObserver& Input::eventObserver() { return D().observer; }
void Input::SetEventPumpEnabled(bool e) { D().pump = e; }
bool Input::eventPumpEnabled() { return D().pump; }
void Input::SetScreenSizeSource(std::function<Vector2()> fn) { D().screenSize = std::move(fn); }

// Returns whether the event was used. Input is only queued here, so the getters do not change
// until BeginFrame drains the queue.
bool Input::HandleSDLEvent(const SDL_Event& e) {
  InputState& s = S();
  switch (e.type) {
    case SDL_QUIT:
      Engine::RequestQuit();
      return true;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_CLOSE) Engine::RequestQuit();
      return e.window.event == SDL_WINDOWEVENT_CLOSE;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      // Touches arrive as finger events too; their mouse copies are ignored.
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) return false;
      Queue(e.type == SDL_MOUSEBUTTONDOWN ? PointerEvent::Kind::Down : PointerEvent::Kind::Up,
            FromWindow(e.button.windowID, e.button.x, e.button.y), "event");
      return true;
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID) return false;
      Queue(PointerEvent::Kind::Move, FromWindow(e.motion.windowID, e.motion.x, e.motion.y), "event");
      return true;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      // Only the first finger down is the pointer, until it lifts.
      if (e.type == SDL_FINGERDOWN) {
        // A second finger is ignored while the first is down. It does not take over when the first
        // lifts either: that needs a new finger-down event.
        if (s.fingerDown) return false;
        s.fingerDown = true;
        s.finger = e.tfinger.fingerId;
      } else if (!s.fingerDown || e.tfinger.fingerId != s.finger) {
        return false;
      }
      Vector2 screen = ScreenSize();
      // SDL gives finger positions as fractions of the window from its top left, so (0.25, 0.25)
      // on a 450 x 800 screen becomes (112.5, 600).
      Vector2 p{e.tfinger.x * screen.x, (1.f - e.tfinger.y) * screen.y};
      auto kind = e.type == SDL_FINGERDOWN ? PointerEvent::Kind::Down
                  : e.type == SDL_FINGERUP ? PointerEvent::Kind::Up
                                           : PointerEvent::Kind::Move;
      if (e.type == SDL_FINGERUP) s.fingerDown = false;
      Queue(kind, p, "event");
      return true;
    }
    case SDL_TEXTINPUT:
      QueueText(TextInputEvent::Kind::Text, e.text.text);
      return true;
    case SDL_TEXTEDITING:
      QueueText(TextInputEvent::Kind::Composition, e.edit.text, e.edit.start);
      return true;
    case SDL_KEYDOWN:
      // SDL repeats key-down events while a key is held, so holding Backspace queues one deletion
      // after another.
      switch (e.key.keysym.sym) {
        case SDLK_BACKSPACE: QueueText(TextInputEvent::Kind::Backspace); return true;
        case SDLK_DELETE: QueueText(TextInputEvent::Kind::Delete); return true;
        case SDLK_RETURN:
        case SDLK_KP_ENTER: QueueText(TextInputEvent::Kind::Return); return true;
        case SDLK_ESCAPE: QueueText(TextInputEvent::Kind::Escape); return true;
        case SDLK_LEFT: QueueText(TextInputEvent::Kind::Left); return true;
        case SDLK_RIGHT: QueueText(TextInputEvent::Kind::Right); return true;
        case SDLK_HOME: QueueText(TextInputEvent::Kind::Home); return true;
        case SDLK_END: QueueText(TextInputEvent::Kind::End); return true;
        default: return false;
      }
    default:
      return false;
  }
}

void Input::BeginFrame() {
  InputState& s = S();
  // Pumped before the drain below, so that events already waiting in SDL count for this frame.
  if (D().pump) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) HandleSDLEvent(e);
  }
  s.wentDown = s.wentUp = s.moved = false;
  s.text.clear();
  while (!s.queue.empty()) {
    // Taken off the queue before the observer runs, so an observer may simulate input; what it
    // adds is handled in this same loop.
    QueuedEvent e = std::move(s.queue.front());
    s.queue.pop_front();
    if (!e.isPointer) {
      // The observer sees the text before it is moved into the frame's list, and must not keep the
      // pointer after the call.
      if (D().observer) D().observer('t', s.position, &e.text);
      s.text.push_back(std::move(e.text));
      continue;
    }
    if (D().observer)
      D().observer(e.pointer.kind == PointerEvent::Kind::Down ? 'd' : e.pointer.kind == PointerEvent::Kind::Up ? 'u' : 'm',
                   e.pointer.position, nullptr);
    // Collects over the frame: a pointer that moves away and comes back still counts as moved.
    if (!(e.pointer.position == s.position)) s.moved = true;
    s.position = e.pointer.position;
    switch (e.pointer.kind) {
      case PointerEvent::Kind::Down:
        // Only a real change sets the flag, so a second press without a release between them is
        // not reported as new.
        if (!s.down) s.wentDown = true;
        s.down = true;
        break;
      case PointerEvent::Kind::Up:
        if (s.down) s.wentUp = true;
        s.down = false;
        break;
      case PointerEvent::Kind::Move:
        break;
    }
  }
}

// Drops queued events and a held press without reporting a release. The device settings in D()
// stay.
void Input::Reset() { S() = InputState{}; }

void InstallInputModule() {
  // Repeated calls do nothing, which keeps BeginFrame from being added twice; a second run in a
  // frame would wipe the flags set by the first.
  static bool installed = false;
  if (installed) return;
  installed = true;
  Engine::InstallState<InputState>();
  Engine::AddSystem(FramePhase::Input, 0, "input", [] { Input::BeginFrame(); });
}

}  // namespace engine
