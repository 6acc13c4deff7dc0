// Language: the language codes and the lookups of localised texts. A text is
// found by its numeric id in the loader's language table (XMLRoot::langXML)
// and filled with values through TextFormat ("{0}", "{1:N2}", "{{", "}}").
// Texts from the server may carry id tokens "{=105}" that are replaced by
// the local text of that id.
#pragma once
#include <initializer_list>
#include <span>
#include <string>

#include "game/util/loose_value.h"

class Language {
public:
  static inline const std::string ZH = "zh";
  static inline const std::string CH = "ch";
  static inline const std::string EN = "en";
  static inline const std::string DE = "de";
  static inline const std::string ES = "es";
  static inline const std::string FR = "fr";
  static inline const std::string IT = "it";
  static inline const std::string JA = "ja";
  static inline const std::string KO = "ko";
  static inline const std::string PT = "pt";
  static inline const std::string RU = "ru";
  // An id token: "{=", a run of decimal digits, "}".
  static inline const std::string pattern = "{=[\\d]*?}";

  // "zh", whatever globalData::lang holds.
  static std::string GetNowLangue() { return ZH; }

  // The text of `nMsgID` filled with `values`; "" when the table does not
  // hold the id or no language table is registered yet. A text naming more
  // values than given raises std::invalid_argument (see TextFormat).
  static std::string GetLang(int nMsgID, std::span<const LooseValue> values);
  static std::string GetLang(int nMsgID, std::initializer_list<LooseValue> values = {}) {
    return GetLang(nMsgID, std::span<const LooseValue>(values.begin(), values.size()));
  }
  // The same, but an id that is not in the table raises std::out_of_range.
  static std::string GetLangStrict(int nMsgID, std::span<const LooseValue> values);
  static std::string GetLangStrict(int nMsgID, std::initializer_list<LooseValue> values = {}) {
    return GetLangStrict(nMsgID, std::span<const LooseValue>(values.begin(), values.size()));
  }
  // Every token of `sMsg` replaced by the text of its id ("" for an id not
  // in the table). Tokens are found in `sMsg` itself, so a replacement that
  // holds a token is not expanded again. A token that cannot be read as an
  // id ("{=}", more digits than an int holds) is left as it stands.
  static std::string GetServerLang(const std::string& sMsg);
};
