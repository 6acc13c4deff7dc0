// Game-server replies: the envelope {"code", "msg", "records"} and every
// record reader, on the envelope's records and on the document itself. A
// record that reads writes back to JSON that reads again to the same record;
// a failed read names the fault and leaves the target as it was.
#include <nlohmann/json.hpp>

#include "game/server/pass_reward_quote.h"
#include "game/server/record_reader.h"
#include "game/server/records.h"
#include "game/server/web_ret.h"
#include "engine/assets/json_math.h"
#include "tests/fuzz/fuzz_target.h"

namespace {

using namespace webjson;

template <class T>
void Read(const nlohmann::json& j) {
  T out{};
  std::string error;
  const nlohmann::json untouched = RecordToJson(out);
  if (ReadRecord(j, out, error)) {
    nlohmann::json back = RecordToJson(out);
    T again{};
    FUZZ_CHECK(ReadRecord(back, again, error));
    FUZZ_CHECK(RecordToJson(again) == back);
  } else {
    FUZZ_CHECK(!error.empty());
    FUZZ_CHECK(RecordToJson(out) == untouched);
  }
  std::vector<T> list;
  if (!ReadRecordList(j, list, error)) FUZZ_CHECK(list.empty());
}

template <class... T>
void ReadAll(const nlohmann::json& j) {
  (Read<T>(j), ...);
}

// The pass count reply's quote: read whole, in rising order, or nothing with the fault named.
void Quote(const nlohmann::json& j) {
  std::string error;
  if (auto quote = ReadPassRewardQuote(j, error)) {
    FUZZ_CHECK(error.empty());
    for (size_t i = 0; i < quote->size(); ++i) {
      FUZZ_CHECK((*quote)[i].fromPass >= 1 && (*quote)[i].amount >= 0);
      FUZZ_CHECK(i == 0 || (*quote)[i].fromPass > (*quote)[i - 1].fromPass);
      FUZZ_CHECK(QuotedPassReward(*quote, (*quote)[i].fromPass) == (*quote)[i].amount);
    }
  }
}

void Records(const nlohmann::json& j) {
  Quote(j);
  ReadAll<WXCallBack, UserInfoRecords, UserContentInfoRecords, UserInfoContent2, UserAccountInfo, LuckDraw,
          LuckDrawResult, Record, Withdrawals, RedPacketReward, PassReward, TurntableCashOpen, TimeEightieth, PassNum,
          IndulgeStatus, NowRate, sceneReward, AccountWithdrawDictionary, transID, useAdGetData,
          getWithdrawGetUserNameList, scenceList>(j);
}

}  // namespace

DROVIK_FUZZ_TARGET(reply) {
  fuzz::QuietLogs();
  std::string body = fuzz::Text(data, size);
  if (std::optional<webRet> ret = webRet::Parse(body)) {
    Records(ret->records);
    if (ret->records.is_object())
      for (auto& [key, value] : ret->records.items()) Records(value);
  }
  try {
    Records(engine::ParseJson(body));
  } catch (const std::exception&) {
  }
  return 0;
}
