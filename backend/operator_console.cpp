/*
 * Serves the operator console under /admin: a static page with its script and style, open to any
 * caller, and a JSON API that needs the operator token. MountOperatorConsole registers the routes,
 * and their handlers share one Console holding the store, rules, token and clock. Each API handler
 * calls Allowed first and stops if it fails, since the 401 is then already written. The store is
 * held by reference and must outlive the HTTP server, while the rules and token are copies. Reads
 * turn store rows into JSON; the two POST routes change a withdrawal through Settle.
 */
#include "backend/operator_console.h"

#include <httplib.h>
#include <openssl/crypto.h>
#include <openssl/sha.h>

#include <cctype>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>

#include "backend/operator_page.h"

namespace backend {

namespace {

using nlohmann::ordered_json;

std::array<unsigned char, SHA256_DIGEST_LENGTH> Digest(const std::string& s) {
  std::array<unsigned char, SHA256_DIGEST_LENGTH> d{};
  SHA256(reinterpret_cast<const unsigned char*>(s.data()), s.size(), d.data());
  return d;
}

// "no-store" keeps balances and withdrawals out of the browser's cache. The ordered JSON type
// writes the keys in the order they were added.
void Json(httplib::Response& res, int status, const ordered_json& body) {
  res.status = status;
  res.set_header("Cache-Control", "no-store");
  res.set_content(body.dump(), "application/json;charset=utf-8");
}

// A whole positive number of at most 18 digits, or nothing.
std::optional<std::int64_t> Id(const std::string& text) {
  // The longest accepted number, eighteen nines, is below the 64-bit limit of about 9.22e18, so
  // stoll can't throw. Signs and spaces fail the digit test, and "000" ends as 0 and is refused
  // below.
  if (text.empty() || text.size() > 18) return std::nullopt;
  for (char ch : text)
    if (!std::isdigit(static_cast<unsigned char>(ch))) return std::nullopt;
  std::int64_t v = std::stoll(text);
  if (v <= 0) return std::nullopt;
  return v;
}

// Built by position in MountOperatorConsole, so the order of the fields matters. Request threads
// share it and only read its fields.
struct Console {
  OperatorStorage& store;
  EconomyRules rules;
  std::string token;
  std::function<UnixSeconds()> clock;

  UnixSeconds Now() const { return clock ? clock() : static_cast<UnixSeconds>(std::time(nullptr)); }

  bool Allowed(const httplib::Request& req, httplib::Response& res) {
    const std::string header = req.get_header_value("Authorization");
    const std::string prefix = "Bearer ";
    // The prefix test must come first: substr(7) on a shorter header, such as a missing one, would
    // throw.
    bool ok = header.rfind(prefix, 0) == 0 && OperatorTokenMatches(header.substr(prefix.size()), token);
    if (!ok) Json(res, 401, {{"error", "operator token required"}});
    return ok;
  }

  // The game day's numbers of a player, as the console shows them.
  ordered_json Players(const httplib::Request& req) {
    std::optional<std::int64_t> id;
    if (req.has_param("id")) id = Id(req.get_param_value("id"));
    ordered_json rows = ordered_json::array();
    // A malformed id gives an empty list. Passing the empty `id` on would look to the store like a
    // request with no id at all.
    if (req.has_param("id") && !id) return rows;
    for (const PlayerRow& p : store.Players(id, 200))
      rows.push_back({{"id", p.id}, {"nickname", "玩家" + std::to_string(p.id)}, {"balance", p.balance},
                      {"createdAt", p.createdAt}});
    return rows;
  }

  void Settle(const httplib::Request& req, httplib::Response& res, bool paid) {
    auto id = Id(req.has_param("id") ? req.get_param_value("id") : "");
    if (!id) return Json(res, 400, {{"error", "id must be a withdrawal number"}});
    // Read once, so the game day and the timestamp of a refusal can't fall on different sides of a
    // day change.
    UnixSeconds now = Now();
    bool done = paid ? store.MarkWithdrawalPaid(*id) : store.RefuseWithdrawal(*id, rules.Day(now), now);
    // The store decides whether the withdrawal can still be settled; its false becomes 409 and the
    // console reports no new status.
    if (!done) return Json(res, 409, {{"error", "that withdrawal is not pending"}});
    Json(res, 200, {{"id", *id}, {"status", paid ? "paid" : "refused"}});
  }
};

}  // namespace

bool LoadOperatorToken(const std::string& file, std::string* token, std::string* error) {
  std::ifstream in(file);
  std::string line;
  // Only the first line counts; later lines are ignored.
  if (!in || !std::getline(in, line)) {
    *error = "cannot read the operator token file " + file;
    return false;
  }
  // Takes an unsigned char because isspace is undefined for negative values, which bytes above 127
  // can be as plain char. Trimming both ends also removes the "\r" of a file with Windows line
  // ends.
  auto blank = [](unsigned char ch) { return std::isspace(ch) != 0; };
  while (!line.empty() && blank(static_cast<unsigned char>(line.back()))) line.pop_back();
  std::size_t start = 0;
  while (start < line.size() && blank(static_cast<unsigned char>(line[start]))) ++start;
  line = line.substr(start);
  // Measured after trimming, so blanks can't pad a short token; a blank line has length 0 and
  // fails here.
  if (line.size() < 16) {
    *error = "the operator token in " + file + " is shorter than 16 characters";
    return false;
  }
  *token = line;
  return true;
}

// Returns true only for equal tokens; Console::Allowed passes the header's text after "Bearer ".
bool OperatorTokenMatches(const std::string& given, const std::string& token) {
  // Digests of both have one length, so the comparison takes the same time for any input.
  auto a = Digest(given), b = Digest(token);
  return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

void MountOperatorConsole(httplib::Server& http, OperatorStorage& store, const EconomyRules& rules, std::string token,
                          std::function<UnixSeconds()> clock) {
  // Each API handler holds a share of this object, so it lives as long as the routes do, well past
  // the end of this function.
  auto c = std::make_shared<Console>(Console{store, rules, std::move(token), std::move(clock)});
  auto page = [](const char* type, const char* body) {
    // Captures bare pointers, so `type` and `body` must be text that lives as long as the server,
    // such as string constants.
    return [type, body](const httplib::Request&, httplib::Response& res) {
      res.set_header("Cache-Control", "no-store");
      res.set_header("X-Frame-Options", "DENY");
      // Script and style load only from this origin, so inline ones in the page would be blocked;
      // connect-src lets the script call the API.
      res.set_header("Content-Security-Policy",
                     "default-src 'none'; script-src 'self'; style-src 'self'; connect-src 'self'; frame-ancestors 'none'");
      res.set_content(body, type);
    };
  };
  http.Get("/admin", page("text/html;charset=utf-8", OPERATOR_PAGE_HTML));
  // Routes match the whole path, so the form with a slash needs its own.
  http.Get("/admin/", page("text/html;charset=utf-8", OPERATOR_PAGE_HTML));
  http.Get("/admin/console.js", page("text/javascript;charset=utf-8", OPERATOR_PAGE_SCRIPT));
  http.Get("/admin/console.css", page("text/css;charset=utf-8", OPERATOR_PAGE_STYLE));

  http.Get("/admin/api/players", [c](const httplib::Request& q, httplib::Response& s) {
    if (c->Allowed(q, s)) Json(s, 200, c->Players(q));
  });
  http.Get("/admin/api/ledger", [c](const httplib::Request& q, httplib::Response& s) {
    if (!c->Allowed(q, s)) return;
    // A missing parameter becomes "", which Id refuses, so it gets the same 400 as a malformed
    // one.
    auto id = Id(q.has_param("player") ? q.get_param_value("player") : "");
    if (!id) return Json(s, 400, {{"error", "player must be a player number"}});
    ordered_json rows = ordered_json::array();
    for (const LedgerRow& r : c->store.Ledger(*id, 500))
      rows.push_back({{"id", r.id}, {"kind", r.kind}, {"detail", r.detail}, {"amount", r.amount}, {"day", r.day},
                      {"createdAt", r.createdAt}});
    Json(s, 200, rows);
  });
  http.Get("/admin/api/passes", [c](const httplib::Request& q, httplib::Response& s) {
    if (!c->Allowed(q, s)) return;
    ordered_json rows = ordered_json::array();
    // The day comes from the game's rules and the console's clock, not from the caller.
    for (const PassRow& r : c->store.PassesOfDay(c->rules.Day(c->Now())))
      rows.push_back({{"player", r.playerId}, {"passes", r.count}});
    Json(s, 200, rows);
  });
  http.Get("/admin/api/withdrawals", [c](const httplib::Request& q, httplib::Response& s) {
    if (!c->Allowed(q, s)) return;
    ordered_json rows = ordered_json::array();
    for (const PendingWithdrawal& w : c->store.PendingWithdrawals())
      rows.push_back({{"id", w.id}, {"player", w.playerId}, {"code", w.code}, {"amount", w.amount},
                      {"createdAt", w.createdAt}});
    Json(s, 200, rows);
  });
  // Settling changes data, so both outcomes are POST routes; the last argument of Settle picks
  // paid or refused.
  http.Post("/admin/api/withdrawals/paid", [c](const httplib::Request& q, httplib::Response& s) {
    if (c->Allowed(q, s)) c->Settle(q, s, true);
  });
  http.Post("/admin/api/withdrawals/refused", [c](const httplib::Request& q, httplib::Response& s) {
    if (c->Allowed(q, s)) c->Settle(q, s, false);
  });
}

}  // namespace backend
