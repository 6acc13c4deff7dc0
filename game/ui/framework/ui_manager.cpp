/*
 * Opens, closes and reuses screens under a UI root that is built on first use. An open looks up
 * the table row, takes a parked view of that type or instantiates its template, gives it a fresh
 * id, activates it and then enters it in both the overall list and its layer's list. A close parks
 * the view in the cache first and then takes it out of both lists. Hooks run by these steps may
 * call back in here, so their order matters.
 */
#include "game/ui/framework/ui_manager.h"

#include <algorithm>
#include <stdexcept>
#include <unordered_map>

#include "engine/assets/resources.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/rect_transform_utility.h"
#include "game/ui/framework/view_registry.h"
#include "game/util/text_format.h"

using engine::Debug;
using engine::GameObject;
using engine::Ref;
using engine::Transform;

namespace {

// The singleton; empty again once its object is destroyed (an engine reset).
Ref<UIManager> g_instance;

// A view whose destruction has been requested counts as gone, even while its reference still
// resolves.
bool Alive(const Ref<BaseView>& v) { return v && !v->IsDestroyRequested(); }

void Erase(std::vector<Ref<BaseView>>& list, BaseView* view) {
  auto it = std::find_if(list.begin(), list.end(), [&](const Ref<BaseView>& r) { return r.get() == view; });
  if (it != list.end()) list.erase(it);
}

}  // namespace

void UIManager::RegisterView(BaseView* view) { ViewRegistry::Add(view); }
void UIManager::UnregisterView(BaseView* view) { ViewRegistry::Remove(view); }
const std::vector<BaseView*>& UIManager::RegisteredViews(const void* typeTag) { return ViewRegistry::Views(typeTag); }
size_t UIManager::RegisteredViewCount() { return ViewRegistry::Count(); }

UIManager* UIManager::Instance() {
  if (UIManager* m = g_instance.get()) return m;
  GameObject* go = GameObject::Create("UIManager");
  engine::DontDestroyOnLoad(go);
  auto* manager = go->AddComponent<UIManager>();
  // Stored before the root is built, so that anything the root's views do
  // while they wake finds this manager and not a second one.
  g_instance = manager;
  manager->InitRootUI();
  return manager;
}

// The comparison keeps a manager that is not the current singleton from clearing the reference to
// the one that is.
void UIManager::OnDestroy() {
  if (g_instance.get() == this) g_instance.reset();
}

void UIManager::InitRootUI() {
  if (GameObject* root = LoadUIPrefab(UI_ROOT_PATH, nullptr)) {
    root->name = "UIRoot";
    engine::DontDestroyOnLoad(root);
    _root = root;
    Transform* t = root->transform();
    Transform* fixed = t->Find("FixedCanvas");
    _fixedLayerRef = fixed;
    _fixedLayer = engine::ComponentCast<engine::RectTransform>(fixed);
    _windowLayer = t->Find("WindowCanvas");
    _tipsLayer = t->Find("TipCanvas");
    if (Transform* cam = t->Find("UICamera")) {
      _uiCamera = cam->gameObject()->GetComponent<engine::Camera>();
      _uiCameraRef = Ref<engine::Component>(_uiCamera);
    }
    if (!fixed || !_windowLayer || !_tipsLayer || !_uiCamera)
      Debug::LogError(std::string("UI: the UI root \"") + UI_ROOT_PATH +
                      "\" lacks one of FixedCanvas, WindowCanvas, TipCanvas or the camera on UICamera");
  } else {
    Debug::LogError(std::string("UI: the UI root template \"") + UI_ROOT_PATH + "\" could not be loaded");
  }
  // Runs whether or not the root loaded, so the manager starts from empty lists either way. Ids
  // are incremented before use, so the first is 1 and -1 can stand for no top view yet.
  _dicCacheView.clear();
  _dicOpenView.clear();
  _currentViewList.clear();
  _dicUIConfigs.clear();
  _instanceViewID = 0;
  _curTopViewID = -1;
  InitUIConfigs();
}

void UIManager::InitUIConfigs() {
  auto json = engine::Resources::LoadJson(UI_CONFIG_PATH);
  if (!json) return;  // the loader has said why
  auto table = UIConfigDatas::FromJson(*json);
  if (!table) return;
  for (const UIConfigData& row : table->Datas) {
    UIType type = static_cast<UIType>(row.uiType);
    // emplace keeps the first row of a type and reports the second as not inserted, which ends the
    // read with an exception that leaves through Instance().
    if (!_dicUIConfigs.emplace(type, row).second) {
      std::string msg = "UI: uiType " + std::to_string(row.uiType) + " appears more than once in " + UI_CONFIG_PATH;
      Debug::LogError(msg);
      throw std::runtime_error(msg);
    }
  }
}

GameObject* UIManager::LoadUIPrefab(const std::string& path, Transform* parent) {
  GameObject* tpl = engine::Resources::LoadPrefab(path);
  if (!tpl) return nullptr;
  return engine::Instantiate(tpl, parent, false);
}

BaseView* UIManager::CreateView(UIType uiType, UIViewAniType, bool isReapt) {
  auto row = _dicUIConfigs.find(uiType);
  if (row == _dicUIConfigs.end()) {
    Debug::LogError(TextFormat::Format("请在UIType={0},是否在UIConfig.json中配置！", {UITypeName(uiType)}));
    return nullptr;
  }
  const UIConfigData data = row->second;
  SetCameraDepth(2);
  // The view closed here is parked, and the pop below hands it out again: a single open view with
  // id 3 comes back as id 4 if that is next. With ids 3 and 7 open, 7 is parked first and 3 last,
  // so the former 3 is reused.
  if (!isReapt) CloseView(uiType, true, UIViewAniType::None);
  if (static_cast<UILayer>(data.uiLayer) == UILayer::Fixed) {
    // A Fixed screen replaces everything open, Window and Tips views included, and its depth 0
    // overrides the 2 set above.
    CloseAllView(UIViewAniType::None);
    SetCameraDepth(0);
  }

  BaseView* view = PopViewFromCache(uiType);
  if (!view) {
    Transform* layer = GetChildLayer(static_cast<UILayer>(data.uiLayer));
    GameObject* go = LoadUIPrefab(data.prefabPath, layer);
    if (!go)
      throw std::runtime_error("UI: the template \"" + data.prefabPath + "\" of " + UITypeName(uiType) +
                               " could not be loaded");
    view = go->GetComponent<BaseView>();
    if (!view) {
      // The copy is destroyed before the throw so that no unmanaged object stays behind under the
      // layer.
      engine::DestroyImmediate(go);
      throw std::runtime_error("UI: the template \"" + data.prefabPath + "\" of " + UITypeName(uiType) +
                               " has no view component");
    }
  }

  // Must come before AddChildToLayer, which asks the view for its layer.
  view->InitViewAttribute(++_instanceViewID, data);
  Ref<BaseView> keep(view);
  AddChildToLayer(view);
  // GetTopView passes over Tips, so opening a tip records the id of the Window or Fixed view
  // beneath it.
  if (BaseView* top = GetTopView()) _curTopViewID = top->GetViewID();
  // An OnActive hook may have destroyed its own view.
  return keep.get();
}

void UIManager::AddChildToLayer(BaseView* view) {
  Transform* layer = GetChildLayer(view->GetUILayer());
  if (!layer) return;
  // A None close leaves a view without a parent, so it is attached again here; one closed with an
  // animation kind is not detached by the close and can keep its place.
  if (!view->transform()->parent()) view->transform()->SetParent(layer, true);
  Ref<BaseView> keep(view);
  view->gameObject()->SetActive(true);
  // Activation may destroy the view, and a dead one must not be listed. Listing comes after
  // activation, so a look-up made from the view's own activation hook does not find it yet.
  if (!keep) return;
  _currentViewList.push_back(keep);
  _dicOpenView[view->GetUILayer()].push_back(keep);
}

void UIManager::RemoveChildFromLayer(BaseView* view, UIViewAniType uiViewAniType) {
  // Both lists are updated before the deactivation below, so code that runs during it no longer
  // sees this view as open.
  Erase(_currentViewList, view);
  if (auto it = _dicOpenView.find(view->GetUILayer()); it != _dicOpenView.end()) Erase(it->second, view);
  if (uiViewAniType != UIViewAniType::None) return;  // the caller's animation hides it
  view->transform()->SetParent(nullptr, true);
  view->gameObject()->SetActive(false);
}

void UIManager::PushViewToCache(BaseView* view) { _dicCacheView[view->GetUIType()].push_back(Ref<BaseView>(view)); }

BaseView* UIManager::PopViewFromCache(UIType uiType) {
  auto it = _dicCacheView.find(uiType);
  if (it == _dicCacheView.end() || it->second.empty()) return nullptr;
  Ref<BaseView> top = it->second.back();
  it->second.pop_back();
  // The entry is already off the stack, so a dead one is dropped and the caller builds a new view.
  return Alive(top) ? top.get() : nullptr;
}

void UIManager::CloseView(UIType uiType, bool closeAll, UIViewAniType uiViewAniType) {
  // Walk newest first. A hook run by a close may change the list, so every
  // step re-checks its index.
  for (size_t i = _currentViewList.size(); i-- > 0;) {
    if (i >= _currentViewList.size()) continue;
    BaseView* view = _currentViewList[i].get();
    if (!view) {
      _currentViewList.erase(_currentViewList.begin() + long(i));
      continue;
    }
    if (view->GetUIType() != uiType) continue;
    PushViewToCache(view);
    RemoveChildFromLayer(view, uiViewAniType);
    if (!closeAll) break;
  }
}

void UIManager::CloseView(int64_t viewid, UIViewAniType uiViewAniType) {
  SetCameraDepth(0);
  for (size_t i = _currentViewList.size(); i-- > 0;) {
    BaseView* view = _currentViewList[i].get();
    if (!view || view->GetViewID() != viewid) continue;
    PushViewToCache(view);
    RemoveChildFromLayer(view, uiViewAniType);
    // Each open takes a new id, so one match is enough, and stopping here means the index is not
    // used after a close has changed the list.
    break;
  }
}

void UIManager::CloseAllView(UIViewAniType uiViewAniType) {
  // Testing the list afresh on each pass also closes views that a hook opens meanwhile.
  while (!_currentViewList.empty()) {
    Ref<BaseView> last = _currentViewList.back();
    if (!last) {
      _currentViewList.pop_back();
      continue;
    }
    PushViewToCache(last.get());
    RemoveChildFromLayer(last.get(), uiViewAniType);
  }
}

// Searches Window before Fixed whatever the opening order, newest first within a layer, skipping
// references that have died.
BaseView* UIManager::GetTopView() const {
  for (UILayer layer : {UILayer::Window, UILayer::Fixed}) {
    auto it = _dicOpenView.find(layer);
    if (it == _dicOpenView.end()) continue;
    for (auto v = it->second.rbegin(); v != it->second.rend(); ++v)
      if (*v) return v->get();
  }
  return nullptr;
}

BaseView* UIManager::FindOpenView(UIType uiType) const {
  for (auto v = _currentViewList.rbegin(); v != _currentViewList.rend(); ++v)
    if (*v && (*v)->GetUIType() == uiType) return v->get();
  return nullptr;
}

engine::Vector2 UIManager::ScreenToFixedLayerPoint(engine::Vector2 screen) const {
  engine::Vector2 local;
  // The references are tested because the raw pointers beside them stay non-null after their
  // objects are destroyed.
  if (!_fixedLayerRef || !_uiCameraRef) return local;
  engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(_fixedLayer, screen, _uiCamera, local);
  return local;
}

Transform* UIManager::GetChildLayer(UILayer uiLayer) const {
  switch (uiLayer) {
    case UILayer::Fixed: return _fixedLayerRef.get();
    case UILayer::Window: return _windowLayer.get();
    case UILayer::Tips: return _tipsLayer.get();
  }
  // Reached when the number from the table names no layer, such as the default 0 of a row without
  // uiLayer.
  Debug::LogError("请检查UILayer的值是否正确!");
  return nullptr;
}

void UIManager::SetCameraDepth(float depth) {
  if (_uiCameraRef && _uiCamera) _uiCamera->depth = depth;
}

// ShowView casts after CreateView has finished, so a view of the wrong class is already open when
// this is thrown.
void UIManager::ThrowCastError(BaseView* view, UIType type, const char* wanted) {
  throw ViewCastError(std::string("UI: the view of ") + UITypeName(type) + " is a " + view->TypeName() +
                      ", not a " + wanted);
}
