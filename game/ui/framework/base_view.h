// BaseView: the base of every screen component. It turns the object
// lifecycle into four hooks and carries the id and table row the view
// manager gave it at its last open.
//
// When the hooks run:
//   OnEnter     once, when the view object is created and first active (Awake)
//   OnActive    each time the view becomes active (OnEnable): right after
//               OnEnter, and again at each reopening from the cache
//   OnInactive  each time it becomes inactive (OnDisable): at a close with
//               None, and before destruction
//   OnExit      once, when the view object is destroyed (OnDestroy)
// Around them the view joins the view manager's registry of screens by type
// (before OnEnter) and leaves it (after OnExit), so that a screen is found
// without a walk over the scene's objects (UIManager::ShownView).
// A template saved active runs OnEnter and the first OnActive while it is
// copied, before the manager has set the id (still 0) and the row.
#pragma once
#include <cstdint>

#include "engine/core/component.h"
#include "game/ui/framework/ui_config_data.h"
#include "game/ui/framework/ui_types.h"

class BaseView : public engine::Component {
  DROVIK_COMPONENT(BaseView)

  BaseView() = default;

  int64_t GetViewID() const { return _viewID; }
  UIType GetUIType() const { return static_cast<UIType>(_configData.uiType); }
  UILayer GetUILayer() const { return static_cast<UILayer>(_configData.uiLayer); }
  const UIConfigData& GetUIConfigData() const { return _configData; }

  void SetViewID(int64_t id) { _viewID = id; }
  void SetUIConfigData(const UIConfigData& data) { _configData = data; }
  void InitViewAttribute(int64_t id, const UIConfigData& data) {
    SetViewID(id);
    SetUIConfigData(data);
  }

  // Not called by the framework; a screen may override it.
  virtual void ShowOnTop() {}

protected:
  virtual void OnEnter() {}
  virtual void OnExit() {}
  virtual void OnActive() {}
  virtual void OnInactive() {}

  void Awake() override;
  void OnEnable() override { OnActive(); }
  void OnDisable() override { OnInactive(); }
  void OnDestroy() override;

  int64_t _viewID = 0;        // 0 until the first open completes
  UIConfigData _configData;   // unset (uiType 0) until the first open completes
};
