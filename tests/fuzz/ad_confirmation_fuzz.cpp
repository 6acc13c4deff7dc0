// The ad network's callback query ("/ads/reward/callback"): any text is either read as one
// confirmation, whose fields are names and whose time is a number, or refused with a reason; no
// text made without the network's private key passes the signature check.
#include <memory>

#include "backend/ad_confirmation.h"
#include "backend/request_check.h"
#include "tests/fuzz/fuzz_target.h"

DROVIK_FUZZ_TARGET(ad_confirmation) {
  static const std::unique_ptr<backend::AdKey> key = backend::AdKey::Generate();
  const std::string query = fuzz::Text(data, size);
  protocol::Params params;
  std::string why;
  if (!backend::ParseParams(query, &params, &why)) return 0;
  backend::AdConfirmation c;
  if (backend::AdConfirmation::FromParams(params, &c, &why)) {
    FUZZ_CHECK(!c.user.empty() && !c.placement.empty() && !c.reward.empty() && !c.transId.empty());
    FUZZ_CHECK(c.at >= 0 && c.signature.size() <= 128);
    FUZZ_CHECK(!key->Verify(c.SignedText(), c.signature));
    backend::AdConfirmation again;
    FUZZ_CHECK(backend::AdConfirmation::FromParams(c.ToParams(), &again, &why) && again.SignedText() == c.SignedText());
  } else {
    FUZZ_CHECK(!why.empty());
  }
  return 0;
}
