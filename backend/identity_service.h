// The real-name identity service of the reference backend: one signed JSON
// POST to "/anti/identity/check" with "packageName", "name", "cardNo",
// "shushuDistinctId" and "sign" (the MD5 of sign key + packageName + name +
// cardNo + shushuDistinctId, 32 lowercase hex digits). The number is checked
// for real: 18 characters, 17 digits and a check character that fits the
// national standard's weighted sum, and a birth date that exists and is not
// in the future. The reply, always HTTP 200:
//   {"code":"6000","msg":"ok","records":{"valid":1,"birthday":"1990-03-07","adult":1}}
// "valid" 0 for a number that fails (birthday "" and adult 0 then); "adult"
// is 1 from the 18th birthday on, at the service's local date. Refusals
// (a body that is no such object, an unknown package, a bad signature, a
// service without a sign key) answer another code and no records.
#pragma once
#include <functional>
#include <string>
#include <string_view>

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

namespace backend {

inline constexpr const char* kIdentityCheckPath = "/anti/identity/check";

struct CivilDate {
  int year = 0, month = 0, day = 0;
  bool operator==(const CivilDate&) const = default;
};

struct IdentityConfig {
  std::string packageName;  // the package the game signs as
  std::string signKey;      // empty: the service refuses every check
  // The service's local date; the system's when empty.
  std::function<CivilDate()> today;
};

// True for an 18-character resident ID number with a valid check character
// ("X" or "x" for ten) and an existing birth date from 1900 on that is not
// after `today`; `birth` gets the date then.
bool IsValidIdNumber(std::string_view id, CivilDate today, CivilDate* birth = nullptr);
// 18 or over on `today` (a 29 February birthday comes of age on 1 March in a
// common year).
bool IsAdultOn(CivilDate birth, CivilDate today);

// The reply text for one request body.
std::string IdentityCheckReply(std::string_view body, const IdentityConfig& config);

// The request handler; registered by GameServer.
void ServeIdentityCheck(const IdentityConfig& config, const httplib::Request& req, httplib::Response& res);

// Reads "identityPackageName" and "identitySignKey" from a JSON settings file
// (the game's config/drovik.json). False with `error` set when the file
// cannot be read or the key is not 32 lowercase hex digits.
bool LoadIdentityConfig(const std::string& file, IdentityConfig* config, std::string* error);

}  // namespace backend
