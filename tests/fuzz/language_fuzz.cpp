// The language XML document from the resource server: any text either adds
// entries or stops with std::runtime_error, keeping the entries before it.
#include <map>
#include <stdexcept>

#include "game/resources/xml_root.h"
#include "tests/fuzz/fuzz_target.h"

DROVIK_FUZZ_TARGET(language) {
  fuzz::QuietLogs();
  std::string text = fuzz::Text(data, size);
  std::map<int, std::string> table{{-1, "kept"}};
  try {
    ReadLanguageXml(text, table);
  } catch (const std::runtime_error&) {
  }
  FUZZ_CHECK(table.count(-1) == 1);
  return 0;
}
