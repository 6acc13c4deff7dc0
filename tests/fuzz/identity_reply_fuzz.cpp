// The identity check from both ends: the game's reader of the service's reply
// and the service's reading of a request body and of an ID number. A reply
// either reads or says why not; the service always answers a JSON object
// with a text code, and a number it calls valid has the shape it checked.
#include <nlohmann/json.hpp>

#include "backend/identity_service.h"
#include "game/login/identity_check.h"
#include "tests/fuzz/fuzz_target.h"

DROVIK_FUZZ_TARGET(identity_reply) {
  fuzz::QuietLogs();
  const std::string text = fuzz::Text(data, size);

  std::string why;
  std::optional<result> reply = ReadIdentityReply(text, &why);
  if (reply) {
    if (IdentityCheckPassed(*reply)) FUZZ_CHECK(reply->code == "6000" && reply->records.valid == 1);
  } else {
    FUZZ_CHECK(!why.empty());
  }

  const backend::IdentityConfig config{"com.drovik.game", "00112233445566778899aabbccddeeff",
                                       [] { return backend::CivilDate{2026, 12, 24}; }};
  const nlohmann::json answer = nlohmann::json::parse(backend::IdentityCheckReply(text, config), nullptr, false);
  FUZZ_CHECK(answer.is_object() && answer["code"].is_string());
  FUZZ_CHECK(ReadIdentityReply(answer.dump()).has_value());

  backend::CivilDate birth;
  if (backend::IsValidIdNumber(text, {2026, 12, 24}, &birth)) {
    FUZZ_CHECK(text.size() == 18);
    for (size_t i = 0; i < 17; ++i) FUZZ_CHECK(text[i] >= '0' && text[i] <= '9');
    FUZZ_CHECK(birth.year >= 1900 && birth.month >= 1 && birth.month <= 12 && birth.day >= 1 && birth.day <= 31);
  }
  return 0;
}
