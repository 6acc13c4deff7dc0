// Language texts and server texts: any bytes as a composite format (filled
// from a fixed set of values) and as a server message with id tokens. A
// format either fills or raises std::invalid_argument.
#include <stdexcept>
#include <vector>

#include "game/resources/language.h"
#include "game/util/text_format.h"
#include "tests/fuzz/fuzz_target.h"

DROVIK_FUZZ_TARGET(text_format) {
  fuzz::QuietLogs();
  const std::string text = fuzz::Text(data, size);
  static const std::vector<LooseValue> values{LooseValue(1234.5), LooseValue("text"), LooseValue(int64_t(-7)),
                                              LooseValue(DateTime(2026, 12, 24, 1, 2, 3)), LooseValue(true)};
  try {
    TextFormat::Format(text, values);
  } catch (const std::invalid_argument&) {
  }
  // No language table is registered here: every readable token disappears.
  const std::string expanded = Language::GetServerLang(text);
  FUZZ_CHECK(expanded.size() <= text.size());
  return 0;
}
