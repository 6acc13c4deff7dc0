/*
 * Chooses between override and facade afresh on each Get call.
 */
#include "game/server/pass_calls.h"

#include "game/server/web_data_manager.h"

PassCalls* PassCalls::Get() { return override_ ? override_ : WebDataManager::inst(); }

void PassCalls::Override(PassCalls* calls) { override_ = calls; }
