// webRet: the game server's reply envelope {"code", "msg", "records"}, and
// WebSaveQueBack, the callback a request hands its outcome to.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "game/util/loose_value.h"

class webRet {
public:
  int code = 0;         // 6000: success
  std::string msg;
  nlohmann::json records;  // the payload; null when absent

  static constexpr int SUCCESS = 6000;
  static bool ok(int state) { return state == SUCCESS; }

  // Reads a reply body. Keys are matched exactly, then ignoring case; a
  // missing key leaves 0 / empty / null. Nothing when the body is not a JSON
  // object or "code" or "msg" has the wrong shape (see record_reader.h).
  static std::optional<webRet> Parse(std::string_view body);
};

// (code, msg, records, customParam). code 404: a transport failure after the
// retries; 0: a reply that could not be read. records is null unless the
// call succeeded (and the server sent any). customParam is the value the
// caller passed in (a text, a number, a flag, JSON or nothing), handed back unchanged.
using WebSaveQueBack =
    std::function<void(int code, const std::string& msg, const nlohmann::json& records, const LooseValue& customParam)>;
