// Game-server reply bodies: the envelope reader and every record reader the
// game uses never throw or crash; a record that reads, written back and read
// again, gives the same record.
#include "game/server/records.h"
#include "game/server/web_ret.h"
#include "tests/fuzz/fuzz_target.h"

namespace {

template <class T>
void ReadOne(const nlohmann::json& records) {
  T record{};
  if (ReadRecords(records, record, "fuzz")) {
    const nlohmann::json written = webjson::RecordToJson(record);
    T again{};
    std::string error;
    FUZZ_CHECK(webjson::ReadRecord(written, again, error));
    FUZZ_CHECK(webjson::RecordToJson(again) == written);
  }
}

}  // namespace

DROVIK_FUZZ_TARGET(server_reply) {
  fuzz::QuietLogs();
  const auto ret = webRet::Parse(fuzz::Text(data, size));
  if (!ret) return 0;
  const nlohmann::json& r = ret->records;
  ReadOne<WXCallBack>(r);
  ReadOne<UserInfoRecords>(r);
  ReadOne<UserContentInfoRecords>(r);
  ReadOne<UserAccountInfo>(r);
  ReadOne<LuckDrawResult>(r);
  ReadOne<Withdrawals>(r);
  ReadOne<PassReward>(r);
  ReadOne<TurntableCashOpen>(r);
  ReadOne<PassNum>(r);
  ReadOne<AccountWithdrawDictionary>(r);
  ReadOne<UserInfoContent2>(r);
  std::vector<LuckDraw> prizes;
  if (ReadRecords(r, prizes, "fuzz")) FUZZ_CHECK(prizes.size() == r.size());
  return 0;
}
