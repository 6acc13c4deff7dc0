// CFunc: the game's first static helper library: tolerant conversions of loose
// values, the Base64 and MD5 texts of the server protocol, URL encoding, record
// identifiers, date formatting, file helpers that accept "file://" addresses,
// preference shortcuts, a colour parser and the product title.
//
// Decisions for this code base:
// - Text is UTF-8 std::string everywhere. WSQUrlEncode (and Fun::TextLength)
//   walk UTF-16 code units, surrogate pairs included (see utf16.h).
// - A loose value is a LooseValue (nothing, JSON, text, number, flag,
//   date-time). Conversions read text in the invariant culture: a point as the
//   decimal separator, no digit grouping, optional surrounding white space and
//   a leading sign.
// - Dates are DateTime (ticks of 100 ns since 0001-01-01, local or UTC).
// - CommonMD5 uses OpenSSL's digest; Base64 uses OpenSSL's block coder behind a
//   strict validity check (white space ignored, invalid text returned as it is).
// - myRandom is seeded from the process start clock, or from the engine seed
//   when the process was given one (--seed), so runs can be repeated.
// - Conversions never throw; EncodeBase64(nullptr), StrToColor on text that is
//   not hexadecimal and GetCultureMonth outside 1..12 throw standard exceptions.
#pragma once
#include <concepts>
#include <cstdint>
#include <functional>
#include <map>
#include <random>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/core/math.h"
#include "game/util/date_time.h"
#include "game/util/loose_value.h"

namespace engine {
class GameObject;
}

class CFunc {
public:
  // ---- State, set at process start ----
  // The local clock at start, in ticks; the seed source of randomn.
  static const int64_t tick;
  // Drawn from by myRandom; seeded lazily (see myRandom).
  static std::mt19937 randomn;
  // Counter of GetRecordID, 0 at start.
  static int iRDID2;
  static constexpr std::string_view filelink = "file://";

  // ---- Numbers and values ----
  // Uniform in [min, max); min when max <= min. Seeded with
  // int32(high 32 bits of tick) | int32(low 32 bits of tick), or from the
  // engine seed when one was chosen (re-seeded whenever that seed changes).
  static int myRandom(int min, int max);
  // Re-applies the seeding rule of myRandom (a repeated run starts here).
  static void ResetRandom();

  static std::string ObjToStr(const LooseValue& obj);
  // The text form read as a decimal integer; 0 for nothing, unreadable text or out of range.
  static int ObjToInt16(const LooseValue& obj);
  static int ObjToInt32(const LooseValue& obj);
  // A JSON value goes the loose way (its text form), not through its number.
  template <class J>
    requires std::same_as<J, nlohmann::json>
  static int ObjToInt32(const J& obj) { return ObjToInt32(LooseValue(obj)); }
  // Rounded to the nearest integer, ties to even; 0 outside the int range or for NaN.
  static int ObjToInt32(double value);
  // Numbers rounded as above (ties to even), flags 1 / 0, texts read as decimal
  // integers; 0 for nothing or when the conversion fails.
  static int64_t ObjToInt64(const LooseValue& obj);
  // The text form read as a number; 0 for nothing or unreadable text.
  static double ObjToDouble(const LooseValue& obj);
  static float ObjToFloat(const LooseValue& obj);
  // floor(value × t) in single precision, then ObjToInt32 of that.
  static int FloatToInt100(float value, int t);
  // The text form read as a date and time (see DateTime::TryParse); for
  // nothing or unreadable text, Fun::GetServerDate().
  static DateTime ObjToDateTime(const LooseValue& obj);

  // ---- Encodings ----
  // Standard Base64 of the bytes of `source`, "=" padded, no line breaks.
  static std::string EncodeBase64(const std::string& source);
  // Throws std::invalid_argument for nullptr (there is nothing to encode).
  static std::string EncodeBase64(const char* source);
  // Decodes Base64 (white space ignored) and reads the bytes as UTF-8, invalid
  // sequences as U+FFFD. Text that is not valid Base64 is returned unchanged.
  static std::string DecodeBase64(const std::string& result);
  // The same; the server protocol uses this one.
  static std::string DecodeBase64_Comm(const std::string& result);
  // MD5 of the bytes of `str`: 32 lowercase hexadecimal digits.
  static std::string CommonMD5(const std::string& str);
  // Per UTF-16 code unit: unchanged when one of a-z A-Z 0-9 - _ ~ . ; otherwise
  // "%" + the unit in uppercase hex without leading zeros (" " → "%20", U+4E2D → "%4E2D").
  static std::string WSQUrlEncode(const std::string& str);

  // ---- Text and time ----
  // ObjToInt32 of `headname` without every "line" and then every "block".
  static int getLayerID(const std::string& headname);
  // `json` without every "\r\n".
  static std::string JsonFormat(const std::string& json);
  // Local "yyyyMMddHHmmss" + the next counter value (001 to 991, then 001 again).
  static std::string GetRecordID();
  // "yyyy-MM-dd HH:mm:ss".
  static std::string DateTime2Str(const DateTime& dt);
  // The localised name of month `nm` (text ids 3801 to 3812). Throws
  // std::out_of_range outside 1..12; "" until a text source is registered.
  static std::string GetCultureMonth(int nm);
  // Where GetCultureMonth finds its texts: a language table by text id, each
  // text formatted with no values (the asset loader lends its own; not owned,
  // read at every call). Null: no texts.
  using LangTable = std::map<int, std::string>;
  static void SetLangLookup(const LangTable* table);
  // Takes `table` back if it is the one in use (its owner, before it goes; a later one stays).
  static void UnregisterLangLookup(const LangTable* table);
  // The digit `iWhere` places from the end of `openid`, counting ASCII digits
  // only (iWhere <= 1: the last one); 0 when there are not that many.
  static int Get_EndNumber(const std::string& openid, int iWhere);
  // Whole seconds, toward zero, from 1970-01-01 00:00:00 UTC taken as local
  // time to `time` (the Unix time of a local time). Saturates at the int range.
  static int ConvertDateTimeInt(const DateTime& time);

  // ---- Files (every path first goes through ReplaceFileStart) ----
  // A path starting with "file://" loses every "file://"; others are unchanged.
  static std::string ReplaceFileStart(const std::string& path);
  // "\" to "/", prefix stripped, then everything before the last "/" ("" when none).
  static std::string GetFileDirectory(const std::string& path);
  // The extension of the last path element with its ".", or "".
  static std::string FileGetExtension(const std::string& path);
  // "file://" + the persistent data folder / the packed data folder.
  static std::string GetLocalPath();
  static std::string GetLocalAssetsPath();
  static bool FileExists(const std::string& path);
  // False when the source is missing or the copy fails; otherwise creates the
  // target's folder, replaces any existing target and answers true.
  static bool FileCopy(const std::string& path, const std::string& pathto);
  // Errors are ignored.
  static void FileDelete(const std::string& path);
  // Create the folder if needed and replace the file with `data` (text as
  // UTF-8 without a byte-order mark). The new content is written beside the
  // target and moved over it, so a failed write leaves the old file whole; a
  // failure logs "文件写入失败:" + path + " Error:" + reason through Fun::Log.
  static void StreamWriter(const std::string& path, const std::string& data);
  static void StreamWriter(const std::string& path, std::span<const uint8_t> data);
  // The whole file as UTF-8 text: a UTF-8, UTF-16 or UTF-32 byte-order mark is
  // honoured, invalid UTF-8 reads as U+FFFD; "" when missing or unreadable.
  static std::string StreamReader(const std::string& path);

  // ---- Preferences and other helpers ----
  static void PPSetString(const std::string& key, const std::string& val);
  // "" when nothing is stored under `key`.
  static std::string PPGetString(const std::string& key);
  static bool IsIphoneXAbove() { return false; }
  // `hexStr` is up to eight hex digits, no "#" or "0x"; red, green and blue
  // are bits 16-23, 8-15 and 0-7 over 255. Throws std::invalid_argument for
  // text that is not hexadecimal and std::out_of_range for more than eight digits.
  static engine::Color StrToColor(const std::string& hexStr, float alpha);
  // Destroys at once every child of `oList`; nothing for nullptr.
  static void ClearChildObejct(engine::GameObject* oList);
  static std::string GetGameName() { return "Tessaly"; }
};
