// Registers the view framework's and the screens' components with the
// component registry, so templates can name them, and the HUD demo scene.
#pragma once

void RegisterUIModule();
