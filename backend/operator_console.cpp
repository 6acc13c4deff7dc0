/*
 * Serves the operator's web console: static pages under /admin and a JSON API under /admin/api
 * that lists players, ledgers, passes and withdrawals and settles the pending ones. Each API
 * handler first calls Allowed, which asks the throttle whether the address must wait, then
 * compares the bearer token, and writes the refusal itself. The handlers share one Console; its
 * throttle is the part that changes between requests and has its own mutex. The token comes from a
 * file that the functions here can also create and check.
 */
#include "backend/operator_console.h"

#include <httplib.h>
#include <openssl/crypto.h>
#include <openssl/sha.h>

#include <fcntl.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <set>
#include <unordered_map>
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

// no-store keeps balances and withdrawal codes out of browser and proxy caches.
void Json(httplib::Response& res, int status, const ordered_json& body) {
  res.status = status;
  res.set_header("Cache-Control", "no-store");
  res.set_content(body.dump(), "application/json;charset=utf-8");
}

// A whole positive number of at most 18 digits, or nothing.
std::optional<std::int64_t> Id(const std::string& text) {
  // 18 digits always fit in 64 bits, whose limit has 19, so stoll cannot overflow. "007" gives 7;
  // "0", "-5" and "12a" give nothing.
  if (text.empty() || text.size() > 18) return std::nullopt;
  for (char ch : text)
    if (!std::isdigit(static_cast<unsigned char>(ch))) return std::nullopt;
  std::int64_t v = std::stoll(text);
  if (v <= 0) return std::nullopt;
  return v;
}

// Wrong tokens by client address (see MAX_FREE_TOKEN_FAILURES).
class TokenThrottle {
 public:
  // Seconds the address must still wait before its token is checked; 0: check it now.
  std::int64_t Wait(const std::string& address, UnixSeconds now) {
    std::lock_guard lock(mutex_);
    auto it = byAddress_.find(address);
    if (it == byAddress_.end()) return 0;
    // A full lockout period without a wrong token clears the record, and with it the lockout,
    // whose end is set to that same moment. The next failure counts as the first again.
    if (now - it->second.last >= LOCKOUT_SECONDS) {
      byAddress_.erase(it);
      return 0;
    }
    return std::max<std::int64_t>(0, it->second.until - now);
  }
  // Counts a wrong token; true when it locked the address out.
  bool Failed(const std::string& address, UnixSeconds now) {
    std::lock_guard lock(mutex_);
    // The sweep walks the whole map, so it waits until the map is large. It drops expired records
    // only.
    if (byAddress_.size() > 100000) Forget(now);
    Entry& e = byAddress_[address];
    e.last = now;
    ++e.failures;
    if (e.failures >= MAX_TOKEN_FAILURES) {
      e.until = now + LOCKOUT_SECONDS;
      // True just for the failure that reaches the limit, so one lockout gives one log line even
      // if requests that had already got past Wait fail after it.
      return e.failures == MAX_TOKEN_FAILURES;
    }
    // The wait doubles with each failure beyond the free ones: 2 s after the first, then 4 s, then
    // 8 s.
    if (e.failures > MAX_FREE_TOKEN_FAILURES) e.until = now + (std::int64_t{1} << (e.failures - MAX_FREE_TOKEN_FAILURES));
    return false;
  }
  bool LockedOut(const std::string& address) {
    std::lock_guard lock(mutex_);
    auto it = byAddress_.find(address);
    return it != byAddress_.end() && it->second.failures >= MAX_TOKEN_FAILURES;
  }
  void Passed(const std::string& address) {
    std::lock_guard lock(mutex_);
    byAddress_.erase(address);
  }

 private:
  struct Entry {
    int failures = 0;
    UnixSeconds last = 0, until = 0;
  };
  // The caller must hold mutex_. erase returns the following entry, so the loop must not advance
  // after it.
  void Forget(UnixSeconds now) {
    for (auto it = byAddress_.begin(); it != byAddress_.end();)
      it = now - it->second.last >= LOCKOUT_SECONDS ? byAddress_.erase(it) : std::next(it);
  }
  std::mutex mutex_;
  std::unordered_map<std::string, Entry> byAddress_;
};

// An aggregate filled by position in MountOperatorConsole, so the field order here must match the
// braces there. The store is held by reference and has to outlive the handlers; the rules are a
// copy.
struct Console {
  OperatorStorage& store;
  EconomyRules rules;
  std::string token;
  std::function<UnixSeconds()> clock;
  std::function<void(const std::string&)> log;
  TokenThrottle throttle;

  UnixSeconds Now() const { return clock ? clock() : static_cast<UnixSeconds>(std::time(nullptr)); }

  // When this returns false the response is already written, 429 or 401, and the handler must
  // return without touching it.
  bool Allowed(const httplib::Request& req, httplib::Response& res) {
    const UnixSeconds now = Now();
    const std::string& address = req.remote_addr;
    // A waiting address is not even checked, so guessing goes no faster than the waits allow.
    if (std::int64_t wait = throttle.Wait(address, now); wait > 0) {
      res.set_header("Retry-After", std::to_string(wait));
      // Minutes are rounded up: 61 s left reads as 2 minutes.
      Json(res, 429, {{"error", throttle.LockedOut(address)
                                    ? "too many wrong operator tokens from this address: locked out for " +
                                          std::to_string((wait + 59) / 60) + " minutes"
                                    : "too many wrong operator tokens from this address: try again in " +
                                          std::to_string(wait) + " s"}});
      return false;
    }
    const std::string header = req.get_header_value("Authorization");
    const std::string prefix = "Bearer ";
    bool ok = header.rfind(prefix, 0) == 0 && OperatorTokenMatches(header.substr(prefix.size()), token);
    if (ok) {
      throttle.Passed(address);
      return true;
    }
    if (throttle.Failed(address, now) && log)
      log("operator console: " + address + " locked out for " + std::to_string(LOCKOUT_SECONDS / 60) + " minutes after " +
          std::to_string(MAX_TOKEN_FAILURES) + " wrong tokens");
    Json(res, 401, {{"error", "operator token required"}});
    return false;
  }

  // The game day's numbers of a player, as the console shows them.
  ordered_json Players(const httplib::Request& req) {
    std::optional<std::int64_t> id;
    if (req.has_param("id")) id = Id(req.get_param_value("id"));
    ordered_json rows = ordered_json::array();
    // Without an id the first 200 rows the store gives are listed; a malformed id gives an empty
    // list, not everyone.
    if (req.has_param("id") && !id) return rows;
    for (const PlayerRow& p : store.Players(id, 200))
      rows.push_back({{"id", p.id}, {"nickname", "玩家" + std::to_string(p.id)}, {"balance", p.balance},
                      {"createdAt", p.createdAt}});
    return rows;
  }

  // The store decides whether the withdrawal was still pending, and a false answer becomes 409, so
  // a repeated click is reported and not taken as a second settlement. A refusal's day and time
  // come from one clock reading, so they cannot straddle a change of day.
  void Settle(const httplib::Request& req, httplib::Response& res, bool paid) {
    auto id = Id(req.has_param("id") ? req.get_param_value("id") : "");
    if (!id) return Json(res, 400, {{"error", "id must be a withdrawal number"}});
    UnixSeconds now = Now();
    bool done = paid ? store.MarkWithdrawalPaid(*id) : store.RefuseWithdrawal(*id, rules.Day(now), now);
    if (!done) return Json(res, 409, {{"error", "that withdrawal is not pending"}});
    Json(res, 200, {{"id", *id}, {"status", paid ? "paid" : "refused"}});
  }
};

}  // namespace

// Uses the first line only, with blanks trimmed at both ends, so the line feed written by
// MakeOperatorToken does no harm. *token is set on success alone.
bool LoadOperatorToken(const std::string& file, std::string* token, std::string* error) {
  std::ifstream in(file);
  std::string line;
  if (!in || !std::getline(in, line)) {
    *error = "cannot read the operator token file " + file;
    return false;
  }
  auto blank = [](unsigned char ch) { return std::isspace(ch) != 0; };
  while (!line.empty() && blank(static_cast<unsigned char>(line.back()))) line.pop_back();
  std::size_t start = 0;
  while (start < line.size() && blank(static_cast<unsigned char>(line[start]))) ++start;
  line = line.substr(start);
  std::set<char> distinct(line.begin(), line.end());
  bool printable = std::all_of(line.begin(), line.end(), [](char c) { return c > 0x20 && c < 0x7f; });
  // Length by itself is not enough: 32 times the same letter has one distinct character and is
  // refused, as is a token with a space inside.
  if (line.size() < 32 || !printable || distinct.size() < 16) {
    *error = "the operator token in " + file +
             " must be at least 32 random characters (letters, digits, punctuation); make one with "
             "drovik-server --make-operator-token FILE";
    return false;
  }
  *token = line;
  return true;
}

bool MakeOperatorToken(const std::string& file, std::string* error) {
  static constexpr char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string token;
  // 43 characters out of 62 carry about 256 bits. One round of 64 bytes nearly always suffices;
  // the loop covers a round in which too many bytes were dropped.
  while (token.size() < 43) {
    unsigned char bytes[64];
    if (RAND_bytes(bytes, sizeof bytes) != 1) {
      *error = "no randomness for an operator token";
      return false;
    }
    for (unsigned char b : bytes)
      if (b < 248 && token.size() < 43) token += ALPHABET[b % 62];  // 248 = 4 * 62: no letter more likely
  }
  // O_EXCL makes creation and the check for an existing file one step, and the mode gives access
  // to the owner alone from the start.
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
  if (fd < 0) {
    *error = "cannot create " + file + ": " + std::strerror(errno) + " (an existing file is never overwritten)";
    return false;
  }
  token += "\n";
  bool written = ::write(fd, token.data(), token.size()) == static_cast<ssize_t>(token.size());
  // Wipes this buffer whether or not the write succeeded; unlike a plain memset, the call is not
  // optimised away.
  OPENSSL_cleanse(token.data(), token.size());
  // close comes first in the condition so that it runs even after a failed write. Its own error
  // counts too, since some file systems report a lost write only then.
  if (::close(fd) != 0 || !written) {
    *error = "cannot write " + file;
    return false;
  }
  return true;
}

bool OperatorTokenMatches(const std::string& given, const std::string& token) {
  // Digests of both have one length, so the comparison takes the same time for any input.
  auto a = Digest(given), b = Digest(token);
  return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

// Each API handler holds a share of the Console, so it lives as long as the routes do. The server
// runs handlers on several threads, so clock and log must bear being called from more than one at
// once.
void MountOperatorConsole(httplib::Server& http, OperatorStorage& store, const EconomyRules& rules, std::string token,
                          std::function<UnixSeconds()> clock, std::function<void(const std::string&)> log) {
  // Braces, not make_shared: a parenthesised aggregate is C++20 that clang 14 (the fuzz build) lacks.
  auto c = std::shared_ptr<Console>(new Console{store, rules, std::move(token), std::move(clock), std::move(log), {}});
  // The handlers keep bare pointers, so type and body must outlive the server. These pages are
  // sent without a token; the data behind them needs one. The policy blocks inline code, which is
  // why script and style have routes of their own.
  auto page = [](const char* type, const char* body) {
    return [type, body](const httplib::Request&, httplib::Response& res) {
      res.set_header("Cache-Control", "no-store");
      res.set_header("X-Frame-Options", "DENY");
      res.set_header("Content-Security-Policy",
                     "default-src 'none'; script-src 'self'; style-src 'self'; connect-src 'self'; frame-ancestors 'none'");
      res.set_content(body, type);
    };
  };
  http.Get("/admin", page("text/html;charset=utf-8", OPERATOR_PAGE_HTML));
  http.Get("/admin/", page("text/html;charset=utf-8", OPERATOR_PAGE_HTML));
  http.Get("/admin/console.js", page("text/javascript;charset=utf-8", OPERATOR_PAGE_SCRIPT));
  http.Get("/admin/console.css", page("text/css;charset=utf-8", OPERATOR_PAGE_STYLE));

  http.Get("/admin/api/players", [c](const httplib::Request& q, httplib::Response& s) {
    if (c->Allowed(q, s)) Json(s, 200, c->Players(q));
  });
  http.Get("/admin/api/ledger", [c](const httplib::Request& q, httplib::Response& s) {
    if (!c->Allowed(q, s)) return;
    // A missing parameter becomes an empty string, which Id rejects, so it gets the same 400 as a
    // malformed one.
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
  // Settling is a POST because browsers may prefetch or repeat a GET, and that must not change a
  // withdrawal.
  http.Post("/admin/api/withdrawals/paid", [c](const httplib::Request& q, httplib::Response& s) {
    if (c->Allowed(q, s)) c->Settle(q, s, true);
  });
  http.Post("/admin/api/withdrawals/refused", [c](const httplib::Request& q, httplib::Response& s) {
    if (c->Allowed(q, s)) c->Settle(q, s, false);
  });
}

}  // namespace backend
