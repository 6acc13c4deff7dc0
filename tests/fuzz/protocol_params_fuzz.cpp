// Request parameters as the reference server reads them: percent-encoded
// values, the timestamp and the nonce. Encoding then decoding gives the
// bytes back.
#include "protocol/clock.h"
#include "protocol/url_encoding.h"
#include "tests/fuzz/fuzz_target.h"

DROVIK_FUZZ_TARGET(protocol_params) {
  std::string text = fuzz::Text(data, size);
  for (bool plus : {false, true})
    if (std::optional<std::string> d = protocol::PercentDecode(text, plus)) FUZZ_CHECK(d->size() <= text.size());
  std::optional<std::string> back = protocol::PercentDecode(protocol::PercentEncode(text), false);
  FUZZ_CHECK(back && *back == text);
  if (std::optional<int64_t> ts = protocol::ParseTimestamp(text)) {
    protocol::TimestampFresh(*ts, protocol::UnixSecondsNow());
    protocol::TimestampText(*ts);
  }
  if (std::optional<int> n = protocol::ParseNonce(text)) protocol::NonceText(*n);
  return 0;
}
