/*
 * Builds the language-specific resource address and overwrites the default addresses with those
 * the settings hold, through one shared reader.
 */
#include "game/resources/global_data.h"

#include "engine/platform/settings.h"

void globalData::setResUrl(const std::string& url, const std::string& lan_sys) {
  // A code shorter than two characters has no region part either.
  _nowResUrl = url + "/en" + (lan_sys.size() > 2 ? lan_sys.substr(2) : std::string());
}

namespace {

// Trailing slashes go until one character is left: "host//" becomes "host", a lone "/" stays. An
// empty value leaves the field as it was.
void Read(const char* key, std::string& field) {
  if (!engine::Settings::Has(key)) return;
  std::string value = engine::Settings::GetString(key, field);
  while (value.size() > 1 && value.back() == '/') value.pop_back();
  if (!value.empty()) field = value;
}

}  // namespace

void globalData::LoadSettings() {
  Read("server.base", formalUrl);
  Read("web.wsq", wsqweb);
  Read("resources.base", _resUrl);
  Read("web.base", _webUrl);
  Read("pages.privacy", _policyUrl);
  Read("pages.terms", _termUrl);
}
