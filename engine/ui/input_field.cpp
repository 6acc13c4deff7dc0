/*
 * Edits one line of UTF-8 text from the input module's queued events while the field has focus.
 * Caret and limit count code points, and Utf8Offset converts them to byte positions just before a
 * string is changed. Edits and setters go through Assign, which cleans and cuts the text, clamps
 * the caret, refreshes the label and only then raises the change event. Text still being composed
 * lives apart in composition_ and reaches only the label.
 */
#include "engine/ui/input_field.h"

#include <algorithm>

#include "engine/input/input.h"
#include "engine/ui/event_system.h"
#include "engine/ui/rect_transform.h"

namespace engine {

int Utf8Length(const std::string& s) {
  int n = 0;
  // Counts the bytes that are not continuation bytes (10xxxxxx), so a two-byte "é" counts as 1.
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

size_t Utf8Offset(const std::string& s, int index) {
  if (index <= 0) return 0;
  int n = 0;
  for (size_t i = 0; i < s.size(); ++i)
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
      if (n == index) return i;
      ++n;
    }
  return s.size();
}

namespace {
std::string Cut(const std::string& s, int limit) {
  if (limit <= 0 || Utf8Length(s) <= limit) return s;
  return s.substr(0, Utf8Offset(s, limit));
}
// Single-line field: line breaks and other control characters are dropped.
std::string Clean(const std::string& s) {
  std::string out;
  // Bytes from 0x80 up pass because c is unsigned, which keeps multi-byte characters whole.
  for (unsigned char c : s)
    if (c >= 0x20 && c != 0x7F) out += char(c);
  return out;
}
}  // namespace


void InputField::Assign(const std::string& t, bool notify) {
  std::string v = Cut(Clean(t), characterLimit_);
  caret_ = std::min(caret_, Utf8Length(v));
  // Unchanged text raises no event, but the label is still refreshed because the composition may
  // have changed.
  if (v == text_) {
    UpdateLabel();
    return;
  }
  text_ = v;
  UpdateLabel();
  if (notify) onValueChanged.Invoke(text_);
}

void InputField::SetText(const std::string& t) { Assign(t, true); }
void InputField::SetTextWithoutNotify(const std::string& t) { Assign(t, false); }

void InputField::SetCharacterLimit(int limit) {
  characterLimit_ = std::max(0, limit);
  Assign(text_, true);
}

void InputField::UpdateLabel() {
  std::string shown = text_;
  if (!composition_.empty()) shown.insert(Utf8Offset(shown, caret_), composition_);
  if (Text* t = textComponent.get()) t->SetText(shown);
  if (Graphic* p = placeholder.get()) p->SetEnabled(shown.empty());
}

void InputField::ActivateInputField() {
  if (focused_ || !IsInteractable()) return;
  focused_ = true;
  caret_ = Utf8Length(text_);
  composition_.clear();
  Rect px;
  if (auto* rt = ComponentCast<RectTransform>(transform())) {
    Vector3 c[4];
    rt->GetWorldCorners(c);
    px = {c[0].x, c[0].y, c[2].x - c[0].x, c[2].y - c[0].y};
  }
  Input::StartTextInput(px);
  if (EventSystem* es = EventSystem::current(); !es->isInert() && es->currentSelectedGameObject() != gameObject())
    es->SetSelectedGameObject(gameObject());
}

void InputField::DeactivateInputField() {
  if (!focused_) return;
  // Cleared before the callbacks, so a nested call returns at the guard above and onEndEdit is
  // raised once per edit.
  focused_ = false;
  composition_.clear();
  Input::StopTextInput();
  UpdateLabel();
  onEndEdit.Invoke(text_);
}

void InputField::OnPointerClick(PointerEventData&) { ActivateInputField(); }

void InputField::OnDisable() {
  DeactivateInputField();
  Selectable::OnDisable();
}

void InputField::Insert(const std::string& utf8) {
  std::string add = Clean(utf8);
  if (add.empty()) return;
  if (characterLimit_ > 0) {
    int room = characterLimit_ - Utf8Length(text_);
    if (room <= 0) return;
    // Trims the new text, not the tail of the old: with limit 5, "xy" typed before "abcd" gives
    // "xabcd".
    add = Cut(add, room);
  }
  std::string t = text_;
  t.insert(Utf8Offset(t, caret_), add);
  // Moved before Assign so that the label and listeners see the new caret.
  caret_ += Utf8Length(add);
  Assign(t, true);
}

void InputField::Update() {
  Selectable::Update();
  if (!focused_) return;
  for (const TextInputEvent& e : Input::textEvents()) {
    // Return, Escape or a listener can end the edit mid-loop; the frame's remaining events are
    // then ignored.
    if (!focused_) break;
    using K = TextInputEvent::Kind;
    switch (e.kind) {
      case K::Text:
        composition_.clear();
        Insert(e.text);
        break;
      case K::Composition:
        composition_ = Clean(e.text);
        UpdateLabel();
        break;
      case K::Backspace:
        if (!composition_.empty()) break;  // the IME edits its own text
        if (caret_ > 0) {
          std::string t = text_;
          // Erases the whole character before the caret: in "aé" with the caret at 2 the offsets
          // are 1 and 3, so two bytes go.
          size_t a = Utf8Offset(t, caret_ - 1), b = Utf8Offset(t, caret_);
          t.erase(a, b - a);
          --caret_;
          Assign(t, true);
        }
        break;
      case K::Delete:
        if (!composition_.empty()) break;
        if (caret_ < Utf8Length(text_)) {
          std::string t = text_;
          size_t a = Utf8Offset(t, caret_), b = Utf8Offset(t, caret_ + 1);
          t.erase(a, b - a);
          Assign(t, true);
        }
        break;
      case K::Left: caret_ = std::max(0, caret_ - 1); break;
      case K::Right: caret_ = std::min(Utf8Length(text_), caret_ + 1); break;
      case K::Home: caret_ = 0; break;
      case K::End: caret_ = Utf8Length(text_); break;
      case K::Return:
      case K::Escape: DeactivateInputField(); break;
    }
  }
}

}  // namespace engine
