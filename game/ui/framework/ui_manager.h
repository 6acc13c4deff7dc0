// UIManager: the process-wide owner of every screen. It builds the UI root
// once (Prefabs/UIPrefabs/UIRoot with "FixedCanvas", "WindowCanvas",
// "TipCanvas" and the camera on "UICamera"), reads the view table
// (Json/UIConfig), opens views on their layer, keeps the open ones in
// opening order and parks closed ones in a per-type cache for reuse.
// Screens are never destroyed here, only detached and deactivated.
//
// The manager and the root survive scene loads. The UI camera's depth is 2
// while a view is being opened over the board and 0 after a Fixed-layer open
// or any close by id.
//
// It also keeps the registry of every live screen by its type: each view
// joins when its object wakes and leaves when it is destroyed, wherever it
// lives (opened here, parked in the cache, or placed in a scene of its own
// like the login panel). Finding a screen then costs a look-up by type, not a
// walk over every component of the scene with a dynamic_cast each, so the
// game and the full-flow bot may ask every frame. The registry needs no
// manager object: asking builds no UI root.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "game/ui/framework/base_view.h"
#include "game/ui/framework/ui_config_data.h"
#include "game/ui/framework/ui_types.h"
#include "game/ui/framework/view_cast_error.h"

namespace engine {
class Camera;
class GameObject;
class RectTransform;
class Transform;
}  // namespace engine

class UIManager : public engine::Component {
  DROVIK_COMPONENT(UIManager)

  UIManager() = default;

  // The singleton; the first use (and the first after its object was
  // destroyed) creates the object, builds the root and reads the table.
  static UIManager* Instance();

  // Opens a view of `type` and returns it as screen class T; null when the
  // table has no row for the type. Throws ViewCastError when the view is not
  // a T. With isReapt false an open view of the type is closed first (and
  // handed out again under a new id).
  template <class T>
  T* ShowView(UIType type, UIViewAniType ani = UIViewAniType::None, bool isReapt = false) {
    return Cast<T>(CreateView(type, ani, isReapt), type);
  }
  void ShowView(UIType type, UIViewAniType ani, bool isReapt) { CreateView(type, ani, isReapt); }

  // The most recently opened view of `type` that is still open, as T; null
  // when none is open. Throws ViewCastError when that view is not a T.
  template <class T>
  T* GetView(UIType type) {
    return Cast<T>(FindOpenView(type), type);
  }

  // Closes the open view with this id (an id not open changes nothing but
  // the camera depth, which becomes 0).
  void CloseView(int64_t viewid, UIViewAniType uiViewAniType);
  // Closes the most recent open view of the type, or all of them.
  void CloseView(UIType uiType, bool closeAll, UIViewAniType uiViewAniType);

  // ---- the registry of screens by type ----
  // The same as ViewRegistry::Add/Remove, which BaseView calls as its object
  // wakes and is destroyed (the registry sits below this manager).
  static void RegisterView(BaseView* view);
  static void UnregisterView(BaseView* view);
  // The live views whose own type is T (its DROVIK_COMPONENT, not a subclass
  // of T), in the order they woke.
  template <class T>
  static std::vector<T*> ViewsOfType() {
    AssertRegistrable<T>();
    std::vector<T*> out;
    for (BaseView* v : RegisteredViews(T::StaticTypeTag())) out.push_back(static_cast<T*>(v));
    return out;
  }
  // The first of them (in waking order) that is shown now: active and
  // enabled in the hierarchy. Null when none is.
  template <class T>
  static T* ShownView() {
    AssertRegistrable<T>();
    for (BaseView* v : RegisteredViews(T::StaticTypeTag()))
      if (v->isActiveAndEnabled()) return static_cast<T*>(v);
    return nullptr;
  }
  // How many views are registered, all types together.
  static size_t RegisteredViewCount();

  BaseView* GetTopView() const;
  engine::Transform* GetChildLayer(UILayer uiLayer) const;
  // A screen point (pixels) as a local point of the fixed layer, the HUD's
  // coordinates; (0, 0) before the UI root exists.
  engine::Vector2 ScreenToFixedLayerPoint(engine::Vector2 screen) const;

  // ---- state, as the views and the board read it ----
  engine::RectTransform* _fixedLayer = nullptr;  // rect of "FixedCanvas"; the HUD's coordinates
  engine::Camera* _uiCamera = nullptr;           // the camera on "UICamera"

  int64_t _instanceViewID = 0;  // last id handed out
  int64_t _curTopViewID = -1;   // id of the top view after the last open
  std::map<UIType, std::vector<engine::Ref<BaseView>>> _dicCacheView;  // parked views, a stack per type
  std::map<UILayer, std::vector<engine::Ref<BaseView>>> _dicOpenView;  // open views per layer, opening order
  std::vector<engine::Ref<BaseView>> _currentViewList;                 // all open views, opening order
  std::map<UIType, UIConfigData> _dicUIConfigs;                        // the view table

  // Template and table paths.
  static constexpr const char* UI_ROOT_PATH = "Prefabs/UIPrefabs/UIRoot";
  static constexpr const char* UI_CONFIG_PATH = "Json/UIConfig";

protected:
  void OnDestroy() override;

private:
  void InitRootUI();
  void InitUIConfigs();
  engine::GameObject* LoadUIPrefab(const std::string& path, engine::Transform* parent);
  BaseView* CreateView(UIType uiType, UIViewAniType uiViewAniType, bool isReapt);
  void CloseAllView(UIViewAniType uiViewAniType);
  void AddChildToLayer(BaseView* view);
  void RemoveChildFromLayer(BaseView* view, UIViewAniType uiViewAniType);
  void PushViewToCache(BaseView* view);
  BaseView* PopViewFromCache(UIType uiType);
  BaseView* FindOpenView(UIType uiType) const;
  void SetCameraDepth(float depth);

  template <class T>
  static T* Cast(BaseView* view, UIType type) {
    if (!view) return nullptr;
    if (T* t = dynamic_cast<T*>(view)) return t;
    ThrowCastError(view, type, T::kTypeName);
  }
  [[noreturn]] static void ThrowCastError(BaseView* view, UIType type, const char* wanted);
  // A type the registry can answer for: a screen that names its own type
  // (DROVIK_COMPONENT), so that a view registered under T's tag is a T.
  template <class T>
  static constexpr void AssertRegistrable() {
    static_assert(std::is_base_of_v<BaseView, T>, "the registry holds screens (BaseView)");
    static_assert(std::is_same_v<decltype(&T::TypeTag), const void* (T::*)() const>,
                  "the screen class must start with DROVIK_COMPONENT(ItsName)");
  }
  // The registered views of one component type (empty list when none).
  static const std::vector<BaseView*>& RegisteredViews(const void* typeTag);

  engine::Ref<engine::GameObject> _root;                 // the UIRoot copy
  engine::Ref<engine::Transform> _windowLayer, _tipsLayer;
  engine::Ref<engine::Transform> _fixedLayerRef;          // keeps _fixedLayer honest after a teardown
  engine::Ref<engine::Component> _uiCameraRef;
};
