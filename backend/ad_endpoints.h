// The game server's side of rewarded videos: the callback at which the ad network confirms a
// watched video (kAdCallbackPath). A confirmation whose signature holds against the network's
// public key, made recently, for a known player and placement, and never received before, is kept
// for that player's next reward at that placement (Credit::adPlacement).
#pragma once

#include <string_view>

#include "backend/ad_confirmation.h"
#include "backend/endpoints.h"

namespace backend {

// `query`: the callback's raw query text. Answers CODE_AD_CONFIRMATION_REFUSED with the reason
// for a forged, stale, replayed or unplaceable confirmation; nothing is stored then.
Reply ReceiveAdConfirmation(Storage& storage, const AdKey& networkKey, std::string_view query, UnixSeconds now);

// The placement a reward call's video is tied to, "" when the call names no video.
std::string_view AdPlacementOf(std::string_view path);

}  // namespace backend
