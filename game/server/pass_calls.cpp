#include "game/server/pass_calls.h"

PassCalls* PassCalls::Get() { return override_; }

void PassCalls::Override(PassCalls* calls) { override_ = calls; }
