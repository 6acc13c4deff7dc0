/*
 * Enters the five resource components in the engine's registry, one call per type; a new component
 * of this folder needs a line of its own here to be registered with them.
 */
#include "game/resources/resources_module.h"

#include "engine/assets/component_registry.h"
#include "game/resources/audio_manager.h"
#include "game/resources/background_music.h"
#include "game/resources/log_display.h"
#include "game/resources/resource_loader.h"
#include "game/resources/xml_root.h"

void RegisterResourcesModule() {
  engine::ComponentRegistry::Register<XMLRoot>();
  engine::ComponentRegistry::Register<ResourceLoader>();
  engine::ComponentRegistry::Register<AudioManager>();
  engine::ComponentRegistry::Register<BackgroundMusic>();
  engine::ComponentRegistry::Register<LogDisplay>();
}
