/*
 * Converts loosely typed values to numbers, dates and text, draws random integers, codes strings,
 * and holds small helpers for record IDs, language texts, times, colours and child objects. The
 * conversions to 16 and 32 bits and to real numbers parse the value's whole text and give 0 when
 * it is malformed or out of range; ObjToInt64 goes by the stored type instead. The calls share
 * static state: the generator with its seed record, the record ID counter and the lent language
 * table.
 */
#include "game/util/c_func.h"

#include <openssl/evp.h>

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <limits>
#include <stdexcept>

#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "game/util/digest.h"
#include "game/util/server_time.h"
#include "game/util/text_format.h"
#include "game/util/utf16.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// A decimal integer in [lo, hi]: optional white space around, optional sign.
bool ParseInteger(std::string_view text, int64_t lo, int64_t hi, int64_t& out) {
  std::string_view s = Trim(text);
  bool negative = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  // A lone sign or blank text is no number; `out` is written only on success.
  if (s.empty()) return false;
  // Accumulate as a negative number so that INT64_MIN fits.
  int64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    const int d = c - '0';
    // Tests before multiplying, so v never overflows. With v at -922337203685477580 a digit 8
    // still fits and gives INT64_MIN; a digit 9 is refused.
    if (v < (std::numeric_limits<int64_t>::min() + d) / 10) return false;
    v = v * 10 - d;
  }
  if (!negative) {
    // The positive counterpart of INT64_MIN does not fit, so negating it would overflow.
    if (v == std::numeric_limits<int64_t>::min()) return false;
    v = -v;
  }
  if (v < lo || v > hi) return false;
  out = v;
  return true;
}

// A decimal number with a point, optional exponent, optional sign and white
// space around; no digit grouping, no infinities.
template <class F>
bool ParseReal(std::string_view text, F& out) {
  std::string_view s = Trim(text);
  bool negative = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  // from_chars would itself accept a minus sign, "inf" and "nan"; asking for a digit or point
  // first refuses "--1" and the named values.
  if (s.empty() || !((s[0] >= '0' && s[0] <= '9') || s[0] == '.')) return false;
  F v{};
  auto r = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
  // The number must use up the whole text: "1.5x" and "1,000" fail rather than give their leading
  // part.
  if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return false;
  out = negative ? -v : v;
  return true;
}

// Round half to even; false outside [lo, hi] or for NaN.
bool RoundToInteger(double x, double lo, double hiExclusive, int64_t& out) {
  if (std::isnan(x)) return false;
  // In the default rounding mode 2.5 becomes 2 and 3.5 becomes 4. The range is tested after
  // rounding, so a value that rounds up out of it is refused.
  const double r = std::nearbyint(x);
  if (!(r >= lo && r < hiExclusive)) return false;
  out = int64_t(r);
  return true;
}

// The lent language table (not owned).
const CFunc::LangTable*& LangLookup() {
  // Handed out by reference, so SetLangLookup and UnregisterLangLookup assign through it. The
  // table must outlive its registration.
  static const CFunc::LangTable* table = nullptr;
  return table;
}

// The engine seed last applied to randomn, when it came from the engine.
struct RandomSeedState {
  bool applied = false;
  bool fromEngine = false;
  uint64_t engineSeed = 0;
};
RandomSeedState& SeedState() {
  static RandomSeedState s;
  return s;
}

// Restarts the generator and records which seed it used, for myRandom to compare. A seeded engine
// gives a repeatable sequence, with both halves of its 64-bit seed taking part; otherwise the seed
// comes from `tick`, which is fixed for the whole run.
void ApplySeedRule() {
  auto& st = SeedState();
  st.applied = true;
  st.fromEngine = engine::Random::seeded();
  if (st.fromEngine) {
    st.engineSeed = engine::Random::seed();
    std::seed_seq seq{uint32_t(st.engineSeed), uint32_t(st.engineSeed >> 32)};
    CFunc::randomn.seed(seq);
  } else {
    const auto t = uint64_t(CFunc::tick);
    CFunc::randomn.seed(uint32_t(t >> 32) | uint32_t(t));
  }
}

}  // namespace

// Must stay above randomn: statics in one source file are initialised in order, and randomn is
// seeded from this value.
const int64_t CFunc::tick = DateTime::Now().Ticks();
std::mt19937 CFunc::randomn{uint32_t(uint64_t(CFunc::tick) >> 32) | uint32_t(uint64_t(CFunc::tick))};
int CFunc::iRDID2 = 0;

// ---- Numbers and values ----

int CFunc::myRandom(int min, int max) {
  // Reseeds on the first draw and whenever the engine's seed was set, dropped or changed since the
  // last one. This comes before the range check, so even an empty range brings the seed up to
  // date.
  const auto& st = SeedState();
  if (!st.applied || engine::Random::seeded() != st.fromEngine ||
      (st.fromEngine && engine::Random::seed() != st.engineSeed))
    ApplySeedRule();
  // `max` is exclusive: (0, 3) draws 0, 1 or 2. An empty or reversed range gives `min` without
  // using up a draw.
  if (max <= min) return min;
  std::uniform_int_distribution<int64_t> pick(min, int64_t(max) - 1);
  return int(pick(randomn));
}

// Restarts the sequence even when the seed is unchanged, which myRandom's comparison would not
// notice.
void CFunc::ResetRandom() { ApplySeedRule(); }

std::string CFunc::ObjToStr(const LooseValue& obj) { return obj.ToText(); }

int CFunc::ObjToInt16(const LooseValue& obj) {
  int64_t v = 0;
  return ParseInteger(obj.ToText(), INT16_MIN, INT16_MAX, v) ? int(v) : 0;
}

// Works on text, so "2.6" gives 0 here, while the double overload rounds 2.6 to 3.
int CFunc::ObjToInt32(const LooseValue& obj) {
  int64_t v = 0;
  return ParseInteger(obj.ToText(), INT32_MIN, INT32_MAX, v) ? int(v) : 0;
}

int CFunc::ObjToInt32(double value) {
  int64_t v = 0;
  return RoundToInteger(value, double(INT32_MIN), double(INT32_MAX) + 1.0, v) ? int(v) : 0;
}

int64_t CFunc::ObjToInt64(const LooseValue& obj) {
  // HI is exclusive because a double cannot hold INT64_MAX exactly; the nearest one is 2^63,
  // already out of range.
  constexpr double LO = -9223372036854775808.0, HI = 9223372036854775808.0;
  struct Visitor {
    int64_t operator()(std::monostate) const { return 0; }
    int64_t operator()(const std::string& s) const {
      int64_t v = 0;
      return ParseInteger(s, INT64_MIN, INT64_MAX, v) ? v : 0;
    }
    int64_t operator()(int64_t n) const { return n; }
    // The upper half of the unsigned range would turn negative in the cast, so it gives 0.
    int64_t operator()(uint64_t n) const { return n <= uint64_t(INT64_MAX) ? int64_t(n) : 0; }
    int64_t operator()(double x) const {
      int64_t v = 0;
      return RoundToInteger(x, LO, HI, v) ? v : 0;
    }
    int64_t operator()(LooseValue::Single x) const { return (*this)(double(x.value)); }
    int64_t operator()(bool b) const { return b ? 1 : 0; }
    int64_t operator()(const DateTime&) const { return 0; }
    int64_t operator()(const nlohmann::json&) const { return 0; }
  };
  return std::visit(Visitor{}, obj.storage());
}

double CFunc::ObjToDouble(const LooseValue& obj) {
  double v = 0;
  return ParseReal(obj.ToText(), v) ? v : 0.0;
}

float CFunc::ObjToFloat(const LooseValue& obj) {
  float v = 0;
  return ParseReal(obj.ToText(), v) ? v : 0.0f;
}

// The product is rounded to float before the floor: 0.29f times 100 comes to exactly 29, where a
// double product would stay just below and floor to 28.
int CFunc::FloatToInt100(float value, int t) {
  const float scaled = value * float(t);
  return ObjToInt32(double(std::floor(scaled)));
}

// A stored DateTime is returned as it is and other values are parsed from their text. Nothing, or
// text that does not parse, gives the server's current time, so a caller cannot tell a failure
// from "now".
DateTime CFunc::ObjToDateTime(const LooseValue& obj) {
  if (const auto* t = std::get_if<DateTime>(&obj.storage())) return *t;
  if (!obj.IsNothing())
    if (auto parsed = DateTime::TryParse(obj.ToText())) return *parsed;
  return ServerTime::Now();
}

// ---- Encodings ----

std::string CFunc::EncodeBase64(const std::string& source) {
  // OpenSSL's block coder takes an int length: feed it whole groups of three.
  constexpr size_t CHUNK = 3 * (1u << 20);
  std::string out;
  out.reserve((source.size() + 2) / 3 * 4);
  for (size_t at = 0; at < source.size(); at += CHUNK) {
    const size_t n = std::min(CHUNK, source.size() - at);
    // One byte more than the text, for the terminating zero EVP_EncodeBlock writes: 4 bytes need 8
    // characters and a block of 9. Only the last chunk can end in padding, since the others are
    // multiples of three.
    std::string block((n + 2) / 3 * 4 + 1, '\0');
    const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(block.data()),
                                        reinterpret_cast<const unsigned char*>(source.data() + at), int(n));
    out.append(block.data(), size_t(written));
  }
  return out;
}

std::string CFunc::EncodeBase64(const char* source) {
  if (!source) throw std::invalid_argument("EncodeBase64: nothing to encode");
  return EncodeBase64(std::string(source));
}

// Text that is not Base64 comes back unchanged, white space included, instead of raising an error.
// Any text of the right shape is decoded, so "abcd" does not come back as "abcd".
std::string CFunc::DecodeBase64(const std::string& result) {
  std::string clean;
  clean.reserve(result.size());
  for (char c : result)
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') clean += c;
  if (clean.size() % 4 != 0) return result;
  size_t padding = 0;
  while (padding < 2 && padding < clean.size() && clean[clean.size() - 1 - padding] == '=') ++padding;
  // Only the last one or two characters may be '='; one anywhere else fails this check.
  for (size_t i = 0; i + padding < clean.size(); ++i) {
    const char c = clean[i];
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
    if (!ok) return result;
  }
  constexpr size_t CHUNK = 4 * (1u << 20);
  std::string bytes;
  bytes.reserve(clean.size() / 4 * 3);
  for (size_t at = 0; at < clean.size(); at += CHUNK) {
    const size_t n = std::min(CHUNK, clean.size() - at);
    std::string block(n / 4 * 3 + 1, '\0');
    const int got = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(block.data()),
                                    reinterpret_cast<const unsigned char*>(clean.data() + at), int(n));
    if (got < 0) return result;
    bytes.append(block.data(), size_t(got));
  }
  // "TQ==" decodes to 'M' and two zero bytes, and the two are cut here.
  bytes.erase(bytes.size() - std::min(padding, bytes.size()));  // the block coder counts padding as zero bytes
  return utf16::SanitizeUtf8(bytes);
}

std::string CFunc::DecodeBase64_Comm(const std::string& result) { return DecodeBase64(result); }

std::string CFunc::CommonMD5(const std::string& str) { return digest::Md5Hex(str); }

std::string CFunc::WSQUrlEncode(const std::string& str) {
  static constexpr std::string_view KEEP = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_~.";
  std::string out;
  // Escapes each UTF-16 unit by its own hexadecimal value, not its UTF-8 bytes: U+4E2D becomes
  // "%4E2D", and a character outside the basic plane becomes two escapes.
  for (char16_t u : utf16::FromUtf8(str)) {
    // The ASCII test must come first: cut down to a char, U+0141 would pass for 'A'.
    if (u < 0x80 && KEEP.find(char(u)) != std::string_view::npos) {
      out += char(u);
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "%%%X", unsigned(u));
      out += buf;
    }
  }
  return out;
}

// ---- Text and time ----

namespace {
std::string RemoveAll(std::string s, std::string_view what) {
  // The search goes on from the cut and never steps back, so a match formed across it stays:
  // removing "ab" from "aabb" leaves "ab".
  for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at)) s.erase(at, what.size());
  return s;
}
}  // namespace

// "line12" gives 12 and "block7" gives 7; a name with anything else left over gives 0.
int CFunc::getLayerID(const std::string& headname) {
  return ObjToInt32(RemoveAll(RemoveAll(headname, "line"), "block"));
}

std::string CFunc::JsonFormat(const std::string& json) { return RemoveAll(json, "\r\n"); }

std::string CFunc::GetRecordID() {
  // The suffix runs from 001 to 991 and then starts again, staying three digits wide. The time
  // part has only whole seconds, so the counter is what keeps IDs within one second apart.
  if (iRDID2 > 990) iRDID2 = 0;
  ++iRDID2;
  char suffix[16];
  std::snprintf(suffix, sizeof suffix, "%03d", iRDID2);
  return DateTime::Now().ToString("yyyyMMddHHmmss") + suffix;
}

std::string CFunc::DateTime2Str(const DateTime& dt) { return dt.ToString("yyyy-MM-dd HH:mm:ss"); }

std::string CFunc::GetCultureMonth(int nm) {
  if (nm < 1 || nm > 12) throw std::out_of_range("GetCultureMonth: month " + std::to_string(nm) + " is not 1 to 12");
  const LangTable* table = LangLookup();
  if (!table) return "";
  // Month 1 is text 3801 and month 12 is 3812. A missing entry gives an empty text, as does having
  // no table; only a bad month throws.
  const auto it = table->find(3800 + nm);
  return it == table->end() ? std::string() : TextFormat::Format(it->second, std::span<const LooseValue>());
}

void CFunc::SetLangLookup(const LangTable* table) { LangLookup() = table; }

void CFunc::UnregisterLangLookup(const LangTable* table) {
  // Clears only its own registration, so an old table going away does not remove a newer one.
  if (LangLookup() == table) LangLookup() = nullptr;
}

int CFunc::Get_EndNumber(const std::string& openid, int iWhere) {
  // UTF-8 continuation bytes are never ASCII, so walking bytes backwards
  // meets the same digits as walking characters.
  for (size_t i = openid.size(); i-- > 0;) {
    const char c = openid[i];
    if (c < '0' || c > '9') continue;
    // Counts digits from the end: in "a1b2c3" an iWhere of 1 gives 3 and 2 gives 2. Zero or less
    // acts like 1, and too few digits give 0.
    if (--iWhere <= 0) return c - '0';
  }
  return 0;
}

int CFunc::ConvertDateTimeInt(const DateTime& time) {
  // The epoch is moved to local time because the ticks are subtracted directly, so `time` is
  // expected to be local as well.
  const DateTime start = DateTime(1970, 1, 1, 0, 0, 0, DateTimeKind::Utc).ToLocalTime();
  const int64_t seconds = (time.Ticks() - start.Ticks()) / DateTime::TICKS_PER_SECOND;
  // Times beyond the int range, from 2038 on, stay at INT_MAX instead of wrapping.
  return int(std::clamp<int64_t>(seconds, INT_MIN, INT_MAX));
}

// ---- Other helpers ----

engine::Color CFunc::StrToColor(const std::string& hexStr, float alpha) {
  if (hexStr.empty()) throw std::invalid_argument("StrToColor: empty colour text");
  uint32_t v = 0;
  for (char c : hexStr) {
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else throw std::invalid_argument("StrToColor: \"" + hexStr + "\" is not hexadecimal");
    // Longer texts push their first digits out of v here, which does no harm because the length
    // check below then throws.
    v = (v << 4) | uint32_t(d);
  }
  if (hexStr.size() > 8) throw std::out_of_range("StrToColor: \"" + hexStr + "\" has more than eight digits");
  // The last six digits are red, green and blue: "FF8000" gives 1, about 0.5 and 0. With eight
  // digits the first two are ignored; alpha comes from the parameter alone.
  return engine::Color(float((v >> 16) & 0xFF) / 255.f, float((v >> 8) & 0xFF) / 255.f, float(v & 0xFF) / 255.f,
                       alpha);
}

void CFunc::ClearChildObejct(engine::GameObject* oList) {
  if (!oList) return;
  engine::Transform* t = oList->transform();
  while (t->childCount() > 0) {
    const int before = t->childCount();
    engine::DestroyImmediate(t->GetChild(0)->gameObject());
    // The loop ends only if each destroy lowers the count at once. If one does not, it logs and
    // stops, as it would otherwise spin forever on the same child.
    if (t->childCount() >= before) {
      engine::Debug::LogError("UTIL: ClearChildObejct could not remove a child of " + oList->name);
      return;
    }
  }
}
