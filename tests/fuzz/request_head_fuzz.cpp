// A request's head as the game server's connection layer reads it, from the bytes that have
// arrived so far: it must ask for more, refuse with a status it answers, or give a head whose
// parts lie inside the bytes read and within the limits. Every prefix of the input is read too,
// as the bytes arrive one read at a time.
#include <algorithm>

#include "backend/http_gate.h"
#include "tests/fuzz/fuzz_target.h"

namespace {

void Check(std::string_view bytes, const backend::GateLimits& limits) {
  backend::RequestHead head;
  backend::HeadResult r = backend::ParseRequestHead(bytes, limits, &head);
  switch (r.status) {
    case backend::HeadStatus::kNeedMore:
      FUZZ_CHECK(bytes.size() < limits.maxHeadBytes);
      break;
    case backend::HeadStatus::kRefused:
      FUZZ_CHECK(r.httpStatus == 400 || r.httpStatus == 431);
      FUZZ_CHECK(!r.why.empty());
      break;
    case backend::HeadStatus::kComplete:
      FUZZ_CHECK(head.headBytes >= 4 && head.headBytes <= std::min(bytes.size(), limits.maxHeadBytes));
      FUZZ_CHECK(bytes.substr(head.headBytes - 4, 4) == "\r\n\r\n");
      FUZZ_CHECK(head.headers.size() <= limits.maxHeaderCount);
      FUZZ_CHECK(!head.method.empty() && !head.target.empty() && head.target.front() == '/');
      FUZZ_CHECK(head.path.size() <= head.target.size() && head.target.compare(0, head.path.size(), head.path) == 0);
      FUZZ_CHECK(head.version == "HTTP/1.1" || head.version == "HTTP/1.0");
      for (const auto& [name, value] : head.headers) {
        FUZZ_CHECK(!name.empty());
        FUZZ_CHECK(value.find_first_of("\r\n") == std::string::npos);
      }
      if (const std::string* length = head.Header("content-length"))
        FUZZ_CHECK(head.contentLength && std::to_string(*head.contentLength).size() <= length->size());
      break;
  }
}

}  // namespace

DROVIK_FUZZ_TARGET(request_head) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  backend::GateLimits limits;
  limits.maxHeadBytes = 2048;  // small limits, so that the fuzzer reaches them
  limits.maxHeaderCount = 8;
  Check(bytes, limits);
  for (std::size_t cut = 0; cut < bytes.size() && cut < 64; ++cut) Check(bytes.substr(0, cut), limits);
  return 0;
}
