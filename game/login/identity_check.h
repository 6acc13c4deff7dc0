// The identity check of the login scene: its settings, the signed request
// body sent to the identity service, and the reader of its reply.
//
// Settings (config/drovik.json, overridable like every setting):
//   identityServiceBase   scheme and host of the service; the check is a POST
//                         to this base + "/anti/identity/check"
//   identityPackageName   the package identifier the service knows us by
//   identitySignKey       32 lowercase hex digits, mixed into the signature
//                         only: never sent, never logged
//   reviewerName, reviewerIdNumber
//                         an identity that passes without asking the service;
//                         both empty (the default) means there is none
#pragma once
#include <optional>
#include <string>
#include <string_view>

struct IdentityCheckSettings {
  std::string identityServiceBase;
  std::string identityPackageName;
  std::string identitySignKey;
  std::string reviewerName;
  std::string reviewerIdNumber;

  // The current values of the settings.
  static IdentityCheckSettings Current();
  // The address the check is posted to.
  std::string CheckUrl() const;
  // True when both reviewer settings are set and equal the typed pair exactly.
  bool IsReviewer(const std::string& name, const std::string& id) const;
};

inline constexpr const char* IDENTITY_CHECK_PATH = "/anti/identity/check";

// The verdict of the service (the reply's "records").
struct records {
  int valid = 0;      // 1: the name and the number belong together
  std::string birthday;
  int adult = 0;      // 0: a minor; anything else: an adult
};

// The whole reply.
struct result {
  std::string code;  // "6000" on success
  std::string msg;
  ::records records;
};

// MD5 (32 lowercase hex digits) of key + packageName + name + id + distinct.
std::string IdentitySign(const std::string& key, const std::string& packageName, const std::string& name,
                         const std::string& id, const std::string& distinct);

// The request body: a compact JSON object with the keys "packageName",
// "name", "cardNo", "shushuDistinctId" and "sign", in that order, non-ASCII
// characters written as UTF-8.
std::string IdentityRequestBody(const std::string& packageName, const std::string& name, const std::string& id,
                                const std::string& distinct, const std::string& sign);

// Reads a reply body: keys matched exactly, then without regard to letter
// case; "code" may be a text or a number. Nothing for an empty body, a body
// that is no JSON object, or fields of the wrong shape; `why` then says what
// was wrong (never the body itself).
std::optional<result> ReadIdentityReply(std::string_view body, std::string* why = nullptr);

// The check passes when the code is "6000" and the verdict's valid is 1.
bool IdentityCheckPassed(const result& reply);
