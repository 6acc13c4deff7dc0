/*
 * Keeps a view in ViewRegistry from before OnEnter until after OnExit.
 */
#include "game/ui/framework/base_view.h"

#include "game/ui/framework/view_registry.h"

void BaseView::Awake() {
  ViewRegistry::Add(this);
  OnEnter();
}

void BaseView::OnDestroy() {
  OnExit();
  ViewRegistry::Remove(this);
}
