/*
 * Builds the signed identity request and turns the reply text into a verdict, without doing any
 * networking itself. The caller takes the settings from Current(), signs the values, builds the
 * body from the same values and posts it to CheckUrl(). The reply then goes through
 * ReadIdentityReply and, if readable, IdentityCheckPassed. Nothing is cached here, so each call of
 * Current() asks for the settings afresh.
 */
#include "game/login/identity_check.h"

#include <nlohmann/json.hpp>

#include "engine/assets/json_math.h"
#include "engine/platform/settings.h"
#include "game/server/record_reader.h"
#include "game/util/c_func.h"

// The verdict's fields, for the tolerant record reader (found by argument lookup).
static void Fields(webjson::FieldReader& v, records& r) {
  v("valid", r.valid);
  v("birthday", r.birthday);
  v("adult", r.adult);
}

IdentityCheckSettings IdentityCheckSettings::Current() {
  IdentityCheckSettings s;
  s.identityServiceBase = engine::Settings::GetString("identityServiceBase");
  while (!s.identityServiceBase.empty() && s.identityServiceBase.back() == '/') s.identityServiceBase.pop_back();
  s.identityPackageName = engine::Settings::GetString("identityPackageName");
  s.identitySignKey = engine::Settings::GetString("identitySignKey");
  s.reviewerName = engine::Settings::GetString("reviewerName");
  s.reviewerIdNumber = engine::Settings::GetString("reviewerIdNumber");
  return s;
}

// Current() has stripped trailing slashes from the base and the path begins with one, so exactly
// one slash joins them.
std::string IdentityCheckSettings::CheckUrl() const { return identityServiceBase + IDENTITY_CHECK_PATH; }

bool IdentityCheckSettings::IsReviewer(const std::string& name, const std::string& id) const {
  return !reviewerName.empty() && !reviewerIdNumber.empty() && name == reviewerName && id == reviewerIdNumber;
}

std::string IdentitySign(const std::string& key, const std::string& packageName, const std::string& name,
                         const std::string& id, const std::string& distinct) {
  // The parts are joined without separators, key first; another order or an added separator would
  // give a different digest.
  return CFunc::CommonMD5(key + packageName + name + id + distinct);
}

std::string IdentityRequestBody(const std::string& packageName, const std::string& name, const std::string& id,
                                const std::string& distinct, const std::string& sign) {
  // ordered_json keeps the keys in the order written.
  nlohmann::ordered_json body;
  body["packageName"] = packageName;
  body["name"] = name;
  body["cardNo"] = id;
  body["shushuDistinctId"] = distinct;
  body["sign"] = sign;
  // Typed text may hold broken UTF-8: it is replaced, never thrown on.
  return body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::optional<result> ReadIdentityReply(std::string_view body, std::string* why) {
  // Shared exit for failures: stores the reason if the caller asked for one and returns no result.
  auto refuse = [&](std::string reason) -> std::optional<result> {
    if (why) *why = std::move(reason);
    return std::nullopt;
  };
  if (body.empty()) return refuse("the reply is empty");
  std::string notJson;
  const nlohmann::json doc = engine::ParseJsonOrDiscard(body, &notJson);
  if (doc.is_discarded()) return refuse("the reply is " + notJson);
  if (!doc.is_object()) return refuse(std::string("the reply is ") + webjson::ShapeName(doc) + ", not an object");
  result out;
  // A missing or null code is not an error here: it stays empty, and IdentityCheckPassed then says
  // no because empty text is not "6000".
  if (const nlohmann::json* code = webjson::FindKey(doc, "code"); code && !code->is_null())
    if (!webjson::ReadText(*code, out.code)) return refuse(std::string("\"code\" is ") + webjson::ShapeName(*code));
  if (const nlohmann::json* msg = webjson::FindKey(doc, "msg"); msg && !msg->is_null())
    if (!webjson::ReadText(*msg, out.msg)) return refuse(std::string("\"msg\" is ") + webjson::ShapeName(*msg));
  // Without records the verdict keeps valid at 0, so the reply is readable but does not pass.
  if (const nlohmann::json* rec = webjson::FindKey(doc, "records"); rec && !rec->is_null()) {
    std::string error;
    if (!webjson::ReadRecord(*rec, out.records, error)) return refuse("\"records\": " + error);
  }
  return out;
}

// Both parts are needed: code "6000" with valid 0 is a refusal, and so is valid 1 with another
// code.
bool IdentityCheckPassed(const result& reply) { return reply.code == "6000" && reply.records.valid == 1; }
