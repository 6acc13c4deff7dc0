// Registers the resource components (loader, interface sounds, log view).
#pragma once

void RegisterResourcesModule();
