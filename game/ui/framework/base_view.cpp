#include "game/ui/framework/base_view.h"

#include "game/ui/framework/ui_manager.h"

void BaseView::Awake() {
  UIManager::RegisterView(this);
  OnEnter();
}

void BaseView::OnDestroy() {
  OnExit();
  UIManager::UnregisterView(this);
}
