/*
 * Answers signed identity checks. ServeIdentityCheck hands the request body to IdentityCheckReply,
 * which tests the service's key, the JSON shape, the package and the signature in that order, and
 * only then looks at the ID number. IsValidIdNumber checks the number and extracts the birth date,
 * from which IsAdultOn derives the adult flag. Nothing is kept between requests: the settings come
 * in with each call, and the date from the config's function or the system's local time.
 */
#include "backend/identity_service.h"

#include <httplib.h>

#include <chrono>
#include <ctime>
#include <fstream>

#include <nlohmann/json.hpp>

#include "protocol/signing.h"

namespace backend {

namespace {

constexpr int kWeights[17] = {7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2};
// Indexed by the weighted digit sum modulo 11: a sum of 189 leaves 2 and needs 'X', a sum of 187
// leaves 0 and needs '1'.
constexpr char kCheckChars[] = "10X98765432";

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// Needs m from 1 to 12, since m - 1 indexes the table; IsValidIdNumber tests the month before it
// calls this.
int DaysInMonth(int y, int m) {
  static constexpr int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

bool Before(CivilDate a, CivilDate b) {
  if (a.year != b.year) return a.year < b.year;
  if (a.month != b.month) return a.month < b.month;
  return a.day < b.day;
}

CivilDate LocalToday() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
}

std::string Two(int n) {
  std::string text = std::to_string(n);
  if (n >= 0 && n < 10) text.insert(text.begin(), '0');
  return text;
}

// Without `records` the reply still has the key, with the value null.
std::string Reply(const char* code, const char* msg, const nlohmann::json& records = nullptr) {
  return nlohmann::json{{"code", code}, {"msg", msg}, {"records", records}}.dump();
}

bool IsHexKey(const std::string& key) {
  if (key.size() != 32) return false;
  for (char c : key)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

}  // namespace

bool IsValidIdNumber(std::string_view id, CivilDate today, CivilDate* birth) {
  // The fixed positions read below rely on this length.
  if (id.size() != 18) return false;
  int sum = 0;
  for (int i = 0; i < 17; ++i) {
    if (id[i] < '0' || id[i] > '9') return false;
    sum += (id[i] - '0') * kWeights[i];
  }
  char check = id[17] == 'x' ? 'X' : id[17];
  if (check != kCheckChars[sum % 11]) return false;
  auto number = [&](size_t at, size_t n) {
    int v = 0;
    for (size_t i = at; i < at + n; ++i) v = v * 10 + (id[i] - '0');
    return v;
  };
  // Characters 6 to 13 are the date: 19900307 gives 1990, 3 and 7. The loop above has already
  // established that they are digits.
  const CivilDate b{number(6, 4), number(10, 2), number(12, 2)};
  if (b.year < 1900 || b.month < 1 || b.month > 12 || b.day < 1 || b.day > DaysInMonth(b.year, b.month)) return false;
  if (Before(today, b)) return false;
  if (birth) *birth = b;
  return true;
}

bool IsAdultOn(CivilDate birth, CivilDate today) {
  CivilDate comesOfAge{birth.year + 18, birth.month, birth.day};
  // Born 2004-02-29: 2022 has no such day, so the date moves to 2022-03-01 and 2022-02-28 still
  // counts as under age.
  if (comesOfAge.month == 2 && comesOfAge.day == 29 && !IsLeap(comesOfAge.year)) comesOfAge = {comesOfAge.year, 3, 1};
  return !Before(today, comesOfAge);
}

std::string IdentityCheckReply(std::string_view body, const IdentityConfig& config) {
  if (config.signKey.empty()) return Reply("5001", "identity service not configured");
  // With exceptions off, malformed text gives a discarded value, which is answered with 4000
  // instead of throwing out of the handler.
  const nlohmann::json doc = nlohmann::json::parse(body, nullptr, /*allow_exceptions=*/false);
  if (doc.is_discarded() || !doc.is_object()) return Reply("4000", "body is not a JSON object");
  std::string fields[5];
  const char* names[5] = {"packageName", "name", "cardNo", "shushuDistinctId", "sign"};
  for (int i = 0; i < 5; ++i) {
    auto it = doc.find(names[i]);
    if (it == doc.end() || !it->is_string()) return Reply("4000", "missing or non-text field");
    fields[i] = it->get<std::string>();
  }
  // The names bind by position, so they must keep the order of `names`.
  const auto& [package, name, cardNo, distinct, sign] = fields;
  if (package != config.packageName) return Reply("4001", "unknown package");
  // The signer has to join the same values in this same order; any change here makes existing
  // signatures fail.
  const std::string expected = protocol::Md5Hex(config.signKey + package + name + cardNo + distinct);
  if (!protocol::SignatureEquals(sign, expected)) return Reply("4003", "bad signature");

  const CivilDate today = config.today ? config.today() : LocalToday();
  CivilDate birth;
  // An empty name gets the same answer as a bad number: code 6000 with "valid" 0.
  if (name.empty() || !IsValidIdNumber(cardNo, today, &birth))
    return Reply("6000", "ok", {{"valid", 0}, {"birthday", ""}, {"adult", 0}});
  const std::string birthday = std::to_string(birth.year) + "-" + Two(birth.month) + "-" + Two(birth.day);
  return Reply("6000", "ok", {{"valid", 1}, {"birthday", birthday}, {"adult", IsAdultOn(birth, today) ? 1 : 0}});
}

void ServeIdentityCheck(const IdentityConfig& config, const httplib::Request& req, httplib::Response& res) {
  res.status = 200;
  res.set_content(IdentityCheckReply(req.body, config), "application/json;charset=utf-8");
}

bool LoadIdentityConfig(const std::string& file, IdentityConfig* config, std::string* error) {
  std::ifstream in(file);
  if (!in) {
    *error = "cannot read " + file;
    return false;
  }
  const nlohmann::json doc = nlohmann::json::parse(in, nullptr, /*allow_exceptions=*/false);
  if (doc.is_discarded() || !doc.is_object()) {
    *error = file + " is not a JSON object";
    return false;
  }
  auto text = [&](const char* key) {
    auto it = doc.find(key);
    return it != doc.end() && it->is_string() ? it->get<std::string>() : std::string();
  };
  // Filled apart from `*config`, so a failed load leaves the caller's settings as they were.
  IdentityConfig out;
  out.packageName = text("identityPackageName");
  out.signKey = text("identitySignKey");
  if (!IsHexKey(out.signKey)) {
    *error = file + ": identitySignKey needs 32 lowercase hexadecimal digits";  // the value is never shown
    return false;
  }
  // The file has no date function; carrying it over keeps the caller's from being lost in the
  // assignment.
  out.today = config->today;
  *config = std::move(out);
  return true;
}

}  // namespace backend
