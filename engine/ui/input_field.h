// InputField: a one-line text box. A tap focuses it and starts the
// platform's text entry (keyboard and IME); typed text is inserted at the
// caret up to `characterLimit` characters (0 = no limit), an IME
// composition is shown at the caret until committed, Backspace/Delete and
// the arrow keys edit, and Return, Escape or a tap elsewhere end the edit.
// onValueChanged follows every change of the text; onEndEdit gets the text
// when the edit ends.
#pragma once
#include <string>

#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_event.h"

namespace engine {

class InputField : public Selectable, public IPointerClickHandler, public ISelectHandler, public IDeselectHandler {
  DROVIK_COMPONENT(InputField)

  InputField() = default;

  Ref<Text> textComponent;  // shows the text
  Ref<Graphic> placeholder;  // shown while the text is empty
  UIEvent<const std::string&> onValueChanged;
  UIEvent<const std::string&> onEndEdit;

  const std::string& text() const { return text_; }
  // Sets the text (cut to the limit), raising onValueChanged when it changes.
  void SetText(const std::string& t);
  void SetTextWithoutNotify(const std::string& t);
  int characterLimit() const { return characterLimit_; }
  void SetCharacterLimit(int limit);

  bool isFocused() const { return focused_; }
  void ActivateInputField();
  void DeactivateInputField();
  // Caret position in characters; the IME text being composed.
  int caretPosition() const { return caret_; }
  const std::string& compositionString() const { return composition_; }

  void OnPointerClick(PointerEventData&) override;
  void OnSelect() override {}
  void OnDeselect() override { DeactivateInputField(); }

  template <class V>
  void Fields(V& v) {
    SelectableFields(v);
    v("textComponent", textComponent);
    v("placeholder", placeholder);
    v("text", text_);
    v("characterLimit", characterLimit_);
  }

protected:
  void Start() override { UpdateLabel(); }
  void Update() override;
  void OnDisable() override;

private:
  void Assign(const std::string& t, bool notify);
  void UpdateLabel();
  void Insert(const std::string& utf8);

  std::string text_;
  int characterLimit_ = 0;
  bool focused_ = false;
  int caret_ = 0;  // characters
  std::string composition_;
};

// UTF-8 helpers for text editing.
int Utf8Length(const std::string& s);
// Byte offset of character `index` (clamped to the end).
size_t Utf8Offset(const std::string& s, int index);

}  // namespace engine
