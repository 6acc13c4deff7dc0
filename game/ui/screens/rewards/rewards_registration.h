// Registers the reward screens' components (and ViewAni) so templates can
// name them, and the screens' demo scene.
#pragma once

void RegisterRewardScreens();
