// AdNetworkVideo: a rewarded video from the ad network the game server trusts (in development the
// simulated one, drovik-server --ad-network). The network confirms a video watched to its end to
// the game server itself, signed with its key; the game only learns whether it did, and then
// claims the reward the video earns (the red envelope's or the pass reward's "type" = "ad"),
// which the server pays against that confirmation once.
//
//   host->StartCoroutine(VantorSDK::AdNetworkVideo::Watch(
//       networkBase, UserData::inst()->UserUniqueID, "pass_double",
//       [](const VantorSDK::AdVideoOutcome& o) { if (o.confirmed) WebDataManager::inst()->GetPassReward(level, true); },
//       [panel] { return panel->closedEarly; }));
//
// Main thread only, as every routine; the transfers advance in the frame loop.
#pragma once
#include <functional>
#include <string>

#include "engine/core/routine.h"

namespace VantorSDK {

struct AdVideoOutcome {
  bool confirmed = false;  // the network confirmed the video to the game server
  int seconds = 0;         // how long the video ran
  std::string transId;     // the network's transaction id of the confirmation
  std::string why;         // when not confirmed: one line on why
};

class AdNetworkVideo {
public:
  // Placements the game server knows.
  static constexpr const char* PLACEMENT_RED_PACKET = "red_packet";
  static constexpr const char* PLACEMENT_PASS_DOUBLE = "pass_double";

  // Asks the network at `networkBase` ("http://127.0.0.1:PORT") for a video for player `user` at
  // `placement`, lets it run its seconds (real time) unless `closedEarly` holds first, and then has
  // it confirmed, or dropped when it was closed early. `done` runs once, in every case.
  static engine::Routine Watch(std::string networkBase, std::string user, std::string placement,
                               std::function<void(const AdVideoOutcome&)> done,
                               std::function<bool()> closedEarly = {});
};

}  // namespace VantorSDK
