// Fun: the game's second static helper library: log wrappers, the MD5 text of
// the server protocol, the estimated server clock, big numbers held as a
// mantissa and a power of ten, picture-type detection, text length, time
// buckets, line colours, the shielded-word stubs and a deep copy.
//
// Decisions for this code base:
// - Text is UTF-8 std::string; TextLength counts UTF-16 code units.
// - GetServerDate reads the clock anchor the asset loader lends with
//   SetServerClock; until one is lent it answers the local time.
// - Md5Sum uses OpenSSL's digest (the same text as CFunc::CommonMD5).
// - DeepCopy copies through a JSON round trip: a type without JSON
//   conversions (to_json / from_json) does not compile; a conversion that
//   fails raises its exception to the caller.
// - Random colours draw from engine::Random, so --seed makes them repeatable.
#pragma once
#include <concepts>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/math.h"
#include "game/util/date_time.h"
#include "game/util/loose_value.h"
#include "game/util/server_time.h"

namespace engine {
class Object;
}

// Picture and archive signatures: the decimal texts of a file's first two
// bytes, one after the other, read as a number.
enum class FileExtension : int {
  JPG = 255216,
  GIF = 7173,
  PNG = 13780,
  SWF = 6787,
  RAR = 8297,
  ZIP = 8075,
  _7Z = 55122,
  VALIDFILE = 9999999,
};

// A type DeepCopy can copy: it converts to and from JSON.
template <class T>
concept JsonRoundTrip = requires(const T& value, const nlohmann::json& j) {
  { nlohmann::json(value) };
  { j.template get<T>() } -> std::same_as<T>;
};

class Fun {
public:
  // ---- State. No operation reads these; they are kept for the screens. ----
  static int MenuHeight;   // 204
  static int bangTop;      // 86
  static int bangBottom;   // 50
  static DateTime m_dServerStart;  // DateTime::MinValue()
  static DateTime m_dServerDate;   // DateTime::MinValue()
  static DateTime MbClickTime;     // the local time at process start
  // Suffixes of big amounts, entry i for 1000^i: "", "k", "m", "b", "t", then
  // "aa" to "zz" (681 entries).
  static const std::vector<std::string> bigUnit;
  // The shielded words (replaced as a whole by the language loader).
  static std::vector<std::string> szBadChar;

  // ---- Big numbers: m × 10^e, m single precision; normalised when 1 <= |m| < 10 or m = 0 ----
  // Normalises (nowm, nowe); always answers 1.
  static int checkE(float nowm, int nowe, float& m, int& e);
  // Sum; answers 0 (and gives the first number back) when addm < 0.
  static int addE(float nowm, int nowe, float addm, int adde, float& m, int& e);
  // Difference; answers 0 (and gives the first number back) when addm < 0 or
  // when canSub refuses.
  static int subE(float nowm, int nowe, float addm, int adde, float& m, int& e);
  // 1 when (subm, sube) can be taken from (nowm, nowe), else 0.
  static int canSub(float nowm, int nowe, float subm, int sube);
  static void multiplyE(float nowm, int nowe, float addm, int adde, float& m, int& e);
  static void divideE(float nowm, int nowe, float addm, int adde, float& m, int& e);

  // ---- Other helpers ----
  // "GIF" when the first two bytes carry the GIF signature, else "".
  static std::string GetPicType(std::span<const uint8_t> bs);
  // MD5 of the bytes of `input`: 32 lowercase hexadecimal digits.
  static std::string Md5Sum(const std::string& input);
  // 1 per UTF-16 code unit below U+0080, 2 per other code unit (4 per
  // character outside the basic plane).
  static int TextLength(const std::string& Text);
  // Whole `size`-second periods since 0001-01-01, kept to 32 bits; 0 when size is 0.
  static int TimeCycle(const DateTime& dt, int size);
  // 0001-01-01 + dt × size seconds (local). Throws std::out_of_range outside
  // the date-time range.
  static DateTime TimeCycleBack(int dt, int size);

  // The estimated server clock: the anchor's server time plus the game time
  // (seconds) passed since the anchor's startTime. Local time until a clock
  // is registered.
  static DateTime GetServerDate();
  using ServerClock = ServerTimeAnchor;  // see game/util/server_time.h
  // Where GetServerDate reads the anchor: two fields the asset loader lends
  // (not owned, read at every call); nulls: none.
  static void SetServerClock(const DateTime* serverTime, const float* startTime);
  // The local date and time.
  static DateTime Now() { return DateTime::Now(); }

  // Information line "Print:" + the text form of msg; `obj` is the scene
  // object the line belongs to, or nullptr.
  static void Log(const LooseValue& msg, const engine::Object* obj = nullptr);
  // Error reporting through this wrapper is switched off: does nothing.
  static void LogError(const LooseValue& msg, const engine::Object* obj = nullptr);
  // Warning line with the text form of msg, no prefix.
  static void LogWarning(const LooseValue& msg, const engine::Object* obj = nullptr);

  // One channel random in [colorMin, colorMax], the other two colorMin and
  // colorMax in a random order.
  static engine::Color GetRandomColor(float alpha, float colorMin, float colorMax);
  // Uniform in [0, 6 × (colorMax − colorMin)].
  static float GetLineColorSeed(float colorMin, float colorMax);
  // A walk round a hue wheel between colorMin and colorMax that repeats every
  // 6 × (colorMax − colorMin) of colorSeed + step.
  static engine::Color GetLineColor(float colorSeed, float alpha, float step, float colorMin, float colorMax);
  // The part of `path` after its last "/" and before its last "."; a name
  // without an extension is returned whole.
  static std::string GetFileName(const std::string& path);
  // Shielded-word filtering is not active: no word is ever found.
  static int HaveShieldTxt(const std::string& content, int startidx) { (void)content, (void)startidx; return -1; }
  static std::string GetShieldTxt(const std::string& content, const std::string& rstr) { (void)rstr; return content; }

  // An independent copy of `RealObject` made through JSON; conversion errors
  // propagate to the caller.
  template <JsonRoundTrip T>
  static T DeepCopy(const T& RealObject) {
    const nlohmann::json graph(RealObject);
    return graph.template get<T>();
  }
};
