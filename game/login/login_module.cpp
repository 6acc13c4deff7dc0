/*
 * Makes both login screens known to the component registry in a single call.
 */
#include "game/login/login_module.h"

#include "engine/assets/component_registry.h"
#include "game/login/certifiction_panel.h"
#include "game/login/login_panel.h"

void RegisterLoginModule() {
  engine::ComponentRegistry::Register<LoginPanel>();
  engine::ComponentRegistry::Register<CertifictionPanel>();
}
