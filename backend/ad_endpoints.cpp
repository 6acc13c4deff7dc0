/*
 * Takes an ad network's callback from raw query text to a stored confirmation, and maps reward
 * paths to the placement names those confirmations carry. The checks run from form to signature to
 * content, and the first that fails answers with its reason.
 */
#include "backend/ad_endpoints.h"

#include "backend/request_check.h"

namespace backend {

namespace {

Reply Refused(std::string msg) {
  Reply r;
  r.code = CODE_AD_CONFIRMATION_REFUSED;
  r.msg = std::move(msg);
  return r;
}

}  // namespace

std::string_view AdPlacementOf(std::string_view path) {
  if (path == "/redPacket/reward") return AD_PLACEMENT_RED_PACKET;
  if (path == "/pass/reward") return AD_PLACEMENT_PASS_DOUBLE;
  return {};
}

Reply ReceiveAdConfirmation(Storage& storage, const AdKey& networkKey, std::string_view query, UnixSeconds now) {
  protocol::Params params;
  std::string why;
  AdConfirmation c;
  if (!ParseParams(query, &params, &why) || !AdConfirmation::FromParams(params, &c, &why)) return Refused(why);
  if (!networkKey.Verify(c.SignedText(), c.signature)) return Refused("the confirmation's signature does not hold");
  if (c.placement != AD_PLACEMENT_RED_PACKET && c.placement != AD_PLACEMENT_PASS_DOUBLE)
    return Refused("unknown placement");
  // With now = 10000, an `at` from 9400 to 10060 passes; the 60 seconds leave room for a network
  // clock running slightly ahead.
  if (c.at < now - AD_CONFIRMATION_LIFETIME_SECONDS) return Refused("the confirmation is too old");
  if (c.at > now + 60) return Refused("the confirmation is dated ahead of this server's clock");
  long long player = 0;
  if (!ParseInt(c.user, 1, (1LL << 53), &player) || !storage.Profile(player)) return Refused("no such player");
  // Storing comes last, so a refusal above does not use up the transaction id.
  if (!storage.RecordAdConfirmation(player, c.transId, c.placement, c.at, now))
    return Refused("this transaction was confirmed before");
  return Reply{};
}

}  // namespace backend
