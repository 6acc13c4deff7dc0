/*
 * Switches a boolean and keeps grouped toggles exclusive. A tap or setter ends in Set, which
 * checks whether the group lets this toggle go off, stores the state, has the group switch its
 * others off, then updates the mark and raises the event. Toggle and group hold raw pointers to
 * each other, which OnDisable and both destructors clear.
 */
#include "engine/ui/toggle.h"

#include <algorithm>

#include "engine/core/game_object.h"

namespace engine {

Toggle::~Toggle() {
  if (registeredIn_) registeredIn_->Unregister(this);
}

void Toggle::OnEnable() {
  Selectable::OnEnable();
  if (ToggleGroup* g = group.get()) {
    g->Register(this);
    registeredIn_ = g;
    if (isOn_) g->NotifyToggleOn(this, false);
  }
  UpdateGraphic();
}

void Toggle::OnDisable() {
  Selectable::OnDisable();
  // Leaves the group it joined, not the one that group names now, as that may have been
  // reassigned.
  if (registeredIn_) registeredIn_->Unregister(this);
  registeredIn_ = nullptr;
}

void Toggle::SetIsOn(bool on) { Set(on, true); }
void Toggle::SetIsOnWithoutNotify(bool on) { Set(on, false); }

void Toggle::Set(bool on, bool notify) {
  if (isOn_ == on) return;
  ToggleGroup* g = group.get();
  if (g && !on && isActiveAndEnabled() && !g->allowSwitchOff && g->AnyTogglesOn() && isOn_) {
    // The group keeps one toggle on: switching this off needs another one on.
    bool otherOn = false;
    for (Toggle* t : g->ActiveToggles()) otherOn = otherOn || t != this;
    if (!otherOn) return;
  }
  // Stored before the group is told: with allowSwitchOff false, the others agree to switch off
  // because this toggle already counts as on.
  isOn_ = on;
  if (g && on && isActiveAndEnabled()) g->NotifyToggleOn(this, notify);
  UpdateGraphic();
  if (notify) onValueChanged.Invoke(isOn_);
}

void Toggle::OnPointerClick(PointerEventData&) {
  if (!IsInteractable()) return;
  SetIsOn(!isOn_);
}

void Toggle::UpdateGraphic() {
  if (Graphic* g = graphic.get()) g->SetEnabled(isOn_);
}

// ---- ToggleGroup ----------------------------------------------------------------

ToggleGroup::~ToggleGroup() {
  for (Toggle* t : toggles_) t->registeredIn_ = nullptr;
}

void ToggleGroup::Register(Toggle* t) {
  if (std::find(toggles_.begin(), toggles_.end(), t) == toggles_.end()) toggles_.push_back(t);
}

void ToggleGroup::Unregister(Toggle* t) { std::erase(toggles_, t); }

void ToggleGroup::NotifyToggleOn(Toggle* on, bool sendCallback) {
  // Iterates a copy, since a listener may enable or disable toggles and so change toggles_.
  auto list = toggles_;
  for (Toggle* t : list)
    if (t != on && t->isOn()) t->Set(false, sendCallback);
}

bool ToggleGroup::AnyTogglesOn() const {
  return std::any_of(toggles_.begin(), toggles_.end(), [](Toggle* t) { return t->isOn(); });
}

std::vector<Toggle*> ToggleGroup::ActiveToggles() const {
  std::vector<Toggle*> out;
  for (Toggle* t : toggles_)
    if (t->isOn()) out.push_back(t);
  return out;
}

void ToggleGroup::SetAllTogglesOff(bool sendCallback) {
  bool old = allowSwitchOff;
  // Lifted for the loop, or the last toggle still on would refuse to switch off.
  allowSwitchOff = true;
  auto list = toggles_;
  for (Toggle* t : list) t->Set(false, sendCallback);
  allowSwitchOff = old;
}

}  // namespace engine
