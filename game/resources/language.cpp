#include "game/resources/language.h"

#include <charconv>
#include <regex>
#include <stdexcept>

#include "game/resources/xml_root.h"
#include "game/util/text_format.h"

namespace {

const std::string* Find(int id) {
  XMLRoot* root = XMLRoot::inst();
  if (!root) return nullptr;
  auto it = root->langXML.find(id);
  return it == root->langXML.end() ? nullptr : &it->second;
}

}  // namespace

std::string Language::GetLang(int nMsgID, std::span<const LooseValue> values) {
  const std::string* text = Find(nMsgID);
  return text ? TextFormat::Format(*text, values) : std::string();
}

std::string Language::GetLangStrict(int nMsgID, std::span<const LooseValue> values) {
  const std::string* text = Find(nMsgID);
  if (!text) throw std::out_of_range("no language text with id " + std::to_string(nMsgID));
  return TextFormat::Format(*text, values);
}

std::string Language::GetServerLang(const std::string& sMsg) {
  // The token form of `pattern`, written for std::regex.
  static const std::regex token(R"(\{=\d*?\})");
  std::string result = sMsg;
  for (auto it = std::sregex_iterator(sMsg.begin(), sMsg.end(), token); it != std::sregex_iterator(); ++it) {
    const std::string tokenText = it->str();
    const std::string digits = tokenText.substr(2, tokenText.size() - 3);
    int id = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
    if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size()) continue;
    const std::string with = GetLang(id);
    for (size_t at = result.find(tokenText); at != std::string::npos; at = result.find(tokenText, at + with.size()))
      result.replace(at, tokenText.size(), with);
  }
  return result;
}
