// A refused reply that still carries a records object changes nothing in the game: no balance,
// reward amount, count, prize, history page or offer is taken from it, and no follow-up call
// starts. The request layer already drops the records of a refusal; the readers are held to
// the same rule on their own, so that neither layer alone keeps a refused amount off the screen.
#include <sstream>
#include <string>

#include "tests/game/server/reference_server_fixture.h"

namespace facadetest {
namespace {

using RefusedReplyTest = ReferenceServerTest;

// Everything a reader may store, as one comparable text.
std::string State() {
  const UserData* d = UserData::inst();
  const WebDataManager* m = WebDataManager::inst();
  std::ostringstream out;
  out << d->userName << '|' << d->avatarUrl << '|' << d->userGender << '|' << d->UserUniqueID << '|' << d->userCoinsNum
      << '|' << d->CurLevel << '|' << d->UserLevel << '|' << d->TaskCollection.size() << '|'
      << d->RedPacketAmount.value_or("none") << '|' << d->PassRewardAmount.value_or("none") << '|' << d->PassNumToday
      << '|' << d->EightiethNum << '|' << d->LuckDraws.size() << '|' << d->ItemCode.value_or("none") << '|'
      << d->ItemName.value_or("none") << '|' << d->ItemAmount << '|' << d->NowRate << '|'
      << (m->withdrawalsRecords ? m->withdrawalsRecords->records.size() : 99) << '|'
      << (m->indulge ? m->indulge->status : -1);
  return out.str();
}

TEST_F(RefusedReplyTest, AReaderGivenARefusalWithRecordsStoresNothingAndCallsNothing) {
  using Reader = void (WebDataManager::*)(int, const std::string&, const nlohmann::json&, const LooseValue&);
  struct Case {
    const char* name;
    Reader reader;
    nlohmann::json records;  // what a success would carry
  };
  const nlohmann::json history = {
      {"records",
       {{{"bizDate", "2027-01-04"}, {"cashAmount", 0.3}, {"transferStatusDesc", "审核中"}, {"remark", "0.3元"},
         {"dateTimes", "2027-01-04 12:00:00"}}}},
      {"size", 10}, {"current", 1}, {"pages", 1}, {"total", 1}};
  const Case cases[] = {
      {"balance", &WebDataManager::ReadUserAccountInfo,
       {{"cashWithdraw", 0.0}, {"cashWithdrawFreeze", 0.0}, {"cashTotal", 9.9}, {"coinTotal", 99000.0},
        {"cashWithdrawAvailable", 9.9}}},
      {"red envelope", &WebDataManager::ReadPassRedEnvelope, {{"amount", "600"}}},
      {"pass reward", &WebDataManager::ReadPassReward, {{"amount", "500"}}},
      {"clear reward (reads the balance again)", &WebDataManager::ReadPassClearReward, nlohmann::json::object()},
      {"pass count", &WebDataManager::ReadPassNum, {{"passNumToday", 7}}},
      {"eightieth added (reads the days again)", &WebDataManager::ReadTimesAddEightieth, nlohmann::json::object()},
      {"eightieth days", &WebDataManager::ReadTimeEightieth, {{"times", 3}}},
      {"draw prizes", &WebDataManager::ReadLuckDraw,
       nlohmann::json::array({{{"itemDode", "coin500"}, {"itemName", "500金币"}, {"amount", 500}}})},
      {"draw result", &WebDataManager::ReadLuckDrawResult,
       {{"itemCode", "coin2000"}, {"itemName", "2000金币"}, {"amount", 2000.0}, {"sumTimes", 1}}},
      {"withdrawal history", &WebDataManager::ReadWithdrawalsRecord, history},
      {"rate", &WebDataManager::ReadRate, {{"rate", 10000}}},
      {"withdrawal offer (withdraws it)", &WebDataManager::AccountWithdrawDictionaryFunc,
       {{"withdrawCode", "cash03"}, {"withdrawName", "0.3元"}, {"withdrawAmount", "3000"}}},
      {"withdrawal made (says so)", &WebDataManager::AccountWithdrawCreate, nlohmann::json::object()},
      {"progress", &WebDataManager::ReadUserContentInfo,
       {{"content1", R"({"userSave":{"curLevel":9,"userLevel":9,"taskCollection":[1,2,3]}})"}}},
      {"progress saved (reads it back)", &WebDataManager::ReadUserContent, nlohmann::json::object()},
      {"profile", &WebDataManager::ReadUSerInfo, {{"nickname", "别人"}, {"sex", "男"}, {"id", "77"}}},
      {"anti-addiction status", &WebDataManager::ReadIndulgeStatus, {{"status", 1}}},
  };
  // The game's own refusals, the request checks' (but the token's: 8005 logs in again by
  // design), the server being away, an unreadable reply and a transport failure.
  const int refusals[] = {7101, 7102, 7103, 7104, 7105, 8001, 8002, 8003, 8004, 9000, 0, 404};
  auto fresh = [] {
    *data() = UserData();
    facade()->withdrawalsRecords.reset();
    facade()->indulge.reset();
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    {
      // The same records on success are taken (stored, followed up or announced), so the
      // refusals below could fail.
      testsupport::LogRecorder log;
      const std::string before = State();
      (facade()->*k.reader)(6000, "", k.records, {});
      EXPECT_TRUE(State() != before || facade()->RequestsInFlight() > 0 || log.Contains("提现成功"))
          << "the records of this case are not what the reader takes";
      Settle();
      fresh();
    }
    for (int code : refusals) {
      SCOPED_TRACE(code);
      testsupport::LogRecorder log;
      const std::string before = State();
      (facade()->*k.reader)(code, "refused", k.records, {});
      EXPECT_EQ(State(), before);
      EXPECT_EQ(facade()->RequestsInFlight(), 0) << "no follow-up call";
      EXPECT_FALSE(log.Contains("提现成功"));
      Settle();
      fresh();
    }
  }
}

}  // namespace
}  // namespace facadetest
