// Language documents from the resource server: any bytes. Reading either
// files entries or stops with std::runtime_error; entries already in the
// table are never lost or changed.
#include <map>
#include <stdexcept>
#include <string>

#include "game/resources/xml_root.h"
#include "tests/fuzz/fuzz_target.h"

DROVIK_FUZZ_TARGET(language_xml) {
  fuzz::QuietLogs();
  std::map<int, std::string> table{{-2147483647 - 1, "kept"}};
  try {
    ReadLanguageXml(fuzz::Text(data, size), table);
  } catch (const std::runtime_error&) {
  }
  FUZZ_CHECK(table.count(-2147483647 - 1) == 1 && table[-2147483647 - 1] == "kept");
  return 0;
}
