// Addresses from outside (server replies, settings): the opener's checks,
// the loggable form, URL encoding and the "file://" path helpers.
#include "engine/net/detail/web_transfer.h"
#include "engine/platform/application.h"
#include "game/util/c_func.h"
#include "tests/fuzz/fuzz_target.h"

DROVIK_FUZZ_TARGET(url) {
  fuzz::QuietLogs();
  std::string text = fuzz::Text(data, size);
  std::string why;
  if (engine::Application::IsOpenableUrl(text, &why)) {
    for (char c : text) FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20 && c != 0x7f);
  } else {
    FUZZ_CHECK(!why.empty());
  }
  std::string loggable = engine::detail::LoggableUrl(text);
  // Queries and fragments can carry one-time credentials: never logged.
  FUZZ_CHECK(loggable.find_first_of("?#") == std::string::npos);
  std::string encoded = CFunc::WSQUrlEncode(text);
  for (char c : encoded)
    FUZZ_CHECK((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
               c == '~' || c == '.' || c == '%');
  CFunc::ReplaceFileStart(text);
  CFunc::GetFileDirectory(text);
  CFunc::FileGetExtension(text);
  return 0;
}
