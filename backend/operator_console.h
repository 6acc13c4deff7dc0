// The operator console under /admin: a static page and its script, and a small JSON API behind
// the operator token (an "Authorization: Bearer" header, compared in constant time, never
// logged): players and balances, one player's ledger, today's passes, and the pending
// withdrawals with marking them paid or refused.
#pragma once

#include <functional>
#include <string>

#include "backend/operator_storage.h"
#include "backend/rules.h"

namespace httplib {
class Server;
}

namespace backend {

// Reads the operator token from its file (the first line, surrounding blanks dropped). False with
// `error` set when the file cannot be read or the token is shorter than 16 characters.
bool LoadOperatorToken(const std::string& file, std::string* token, std::string* error);

// True when `given` is `token`, in time that does not depend on where they differ.
bool OperatorTokenMatches(const std::string& given, const std::string& token);

void MountOperatorConsole(httplib::Server& http, OperatorStorage& store, const EconomyRules& rules,
                          std::string token, std::function<UnixSeconds()> clock);

}  // namespace backend
