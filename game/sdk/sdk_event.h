// SdkEvent: a public event of the SDK bridge (AdsManager::onRewardComplete).
// Subscribers add a listener and keep its id to remove it; raising an event
// without listeners does nothing. Listeners run in the order added, inside
// the call that raises the event; one that throws is logged and the others
// still run. Copying a component does not copy its listeners.
#pragma once
#include "engine/ui/ui_event.h"

namespace VantorSDK {

template <class... Args>
using SdkEvent = engine::UIEvent<Args...>;

}  // namespace VantorSDK
