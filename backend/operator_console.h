// The operator console under /admin: a static page and its script, and a small JSON API behind
// the operator token (an "Authorization: Bearer" header, compared in constant time, never
// logged): players and balances, one player's ledger, today's passes, and the pending
// withdrawals with marking them paid or refused.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "backend/operator_storage.h"
#include "sim/economy/rules.h"

namespace httplib {
class Server;
}

namespace backend {

// Reads the operator token from its file (the first line, surrounding blanks dropped). False with
// `error` set when the file cannot be read or the token is not at least 32 characters of printable
// ASCII with at least 16 different ones (a made-up word or a repeated one is no token).
bool LoadOperatorToken(const std::string& file, std::string* token, std::string* error);

// Writes a new token of 43 random letters and digits to `file`, created readable by its owner only;
// an existing file is never overwritten. False with `error` set otherwise.
bool MakeOperatorToken(const std::string& file, std::string* error);

// Wrong tokens from one client address: the first MAX_FREE_TOKEN_FAILURES are answered at once (a
// page load of the console makes several calls with the same token), every later one makes the
// address wait twice as long as the one before (2 s, 4 s, ...) before anything it sends is checked,
// and at MAX_TOKEN_FAILURES it is locked out for LOCKOUT_SECONDS. A right token clears the count; so
// do LOCKOUT_SECONDS without a wrong one.
inline constexpr int MAX_FREE_TOKEN_FAILURES = 20;
inline constexpr int MAX_TOKEN_FAILURES = 30;
inline constexpr std::int64_t LOCKOUT_SECONDS = 15 * 60;

// True when `given` is `token`, in time that does not depend on where they differ.
bool OperatorTokenMatches(const std::string& given, const std::string& token);

void MountOperatorConsole(httplib::Server& http, OperatorStorage& store, const EconomyRules& rules,
                          std::string token, std::function<UnixSeconds()> clock,
                          std::function<void(const std::string&)> log = nullptr);

}  // namespace backend
