// Toggle: an on/off switch. onValueChanged is raised only when the state
// really changes. Toggles of one ToggleGroup are exclusive: turning one on
// turns the others off (and, unless the group allows it, the one that is on
// cannot be turned off by a tap).
#pragma once
#include <vector>

#include "engine/ui/selectable.h"
#include "engine/ui/ui_event.h"

namespace engine {

class ToggleGroup;

class Toggle : public Selectable, public IPointerClickHandler {
  DROVIK_COMPONENT(Toggle)

  Ref<Graphic> graphic;  // shown while on (the check mark)
  Ref<ToggleGroup> group;
  UIEvent<bool> onValueChanged;

  Toggle() = default;
  ~Toggle() override;

  bool isOn() const { return isOn_; }
  void SetIsOn(bool on);
  void SetIsOnWithoutNotify(bool on);

  void OnPointerClick(PointerEventData&) override;

  template <class V>
  void Fields(V& v) {
    SelectableFields(v);
    v("graphic", graphic);
    v("group", group);
    v("isOn", isOn_);
  }

protected:
  void OnEnable() override;
  void OnDisable() override;

private:
  friend class ToggleGroup;
  void Set(bool on, bool notify);
  void UpdateGraphic();
  bool isOn_ = true;
  ToggleGroup* registeredIn_ = nullptr;
};

class ToggleGroup : public Component {
  DROVIK_COMPONENT(ToggleGroup)

  bool allowSwitchOff = false;

  ToggleGroup() = default;
  ~ToggleGroup() override;

  bool AnyTogglesOn() const;
  std::vector<Toggle*> ActiveToggles() const;
  void SetAllTogglesOff(bool sendCallback = true);

  template <class V>
  void Fields(V& v) {
    v("allowSwitchOff", allowSwitchOff);
  }

private:
  friend class Toggle;
  void Register(Toggle* t);
  void Unregister(Toggle* t);
  void NotifyToggleOn(Toggle* t, bool sendCallback);
  std::vector<Toggle*> toggles_;
};

}  // namespace engine
