#include "game/resources/language.h"

#include <charconv>
#include <stdexcept>
#include <string_view>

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

// The tokens `pattern` describes, found by a plain scan: "{=", a run of
// digits, "}". (A backtracking regular expression recurses once per digit and
// a long token from the server would overflow the stack.)
std::string Language::GetServerLang(const std::string& sMsg) {
  std::string result = sMsg;
  for (size_t at = sMsg.find("{="); at != std::string::npos; at = sMsg.find("{=", at + 1)) {
    size_t end = at + 2;
    while (end < sMsg.size() && sMsg[end] >= '0' && sMsg[end] <= '9') ++end;
    if (end >= sMsg.size() || sMsg[end] != '}') continue;
    const std::string tokenText = sMsg.substr(at, end + 1 - at);
    const std::string_view digits(sMsg.data() + at + 2, end - at - 2);
    int id = 0;
    auto [stop, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
    if (!digits.empty() && ec == std::errc() && stop == digits.data() + digits.size()) {
      const std::string with = GetLang(id);
      for (size_t r = result.find(tokenText); r != std::string::npos; r = result.find(tokenText, r + with.size()))
        result.replace(r, tokenText.size(), with);
    }
    at = end;  // the next match starts after this one
  }
  return result;
}
