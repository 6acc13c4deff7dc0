// The records of the game server's replies: the "records" value of a
// successful reply is read into one of these (see record_reader.h for the
// reading rules). Every record is a plain object whose JSON keys are its
// field names. Text fields are empty and numbers 0 when the server left them
// out.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "game/server/record_reader.h"

// The login reply (read and then discarded: the credentials come in headers).
struct WXCallBack {
  std::string token, secret, s1, s2, s3, s4, s5, s6;
};

// The player's WeChat profile.
struct UserInfoRecords {
  std::string nickname, headImgUrl, city, province, country, sex, invitationCode, referrer, openID, id;
};

// Eight free text slots the server keeps for the player; content1 is the progress document.
struct UserContentInfoRecords {
  std::string content1, content2, content3, content4, content5, content6, content7, content8;
};

struct UserTemporaryData {};
struct UserInfoContent2 {
  UserTemporaryData userTemporary;
};

// Account balances.
struct UserAccountInfo {
  float cashWithdraw = 0, cashWithdrawFreeze = 0, cashTotal = 0, coinTotal = 0, coinFreezeYesterday = 0,
        coinFreezeToday = 0, cashWithdrawAvailable = 0;
};

// One prize of the lucky draw (the reply is an array of these). The first
// key is spelled "itemDode"; a key "itemCode" does not fill it.
struct LuckDraw {
  std::string itemDode, itemName;
  int32_t amount = 0;
};

struct LuckDrawResult {
  std::string itemCode, itemName;
  float amount = 0;
  int32_t sumTimes = 0, maxValue = 0, minValue = 0, amountFreeze = 0;
};

// One withdrawal of the history.
struct Record {
  std::string bizDate;
  float cashAmount = 0;
  std::string transferStatusDesc, remark, dateTimes;
};

// One page of the withdrawal history.
struct Withdrawals {
  std::vector<Record> records;
  int32_t size = 0, current = 0, pages = 0, total = 0;
};

struct RedPacketReward {
  std::string amount;
};
// amount: a number in units of 1/10000 yuan, as text.
struct PassReward {
  std::string amount;
};
struct TurntableCashOpen {
  std::string amount;
  int32_t id = 0;
};
struct TimeEightieth {
  int32_t times = 0;
};
struct PassNum {
  int32_t passNumToday = 0;
  int32_t passNumTotal = -1;  // passes of every day; -1: the server did not say
};
struct IndulgeStatus {
  int32_t status = 0;
};
struct NowRate {
  int32_t rate = 0;
};
struct sceneReward {
  std::string amount;
};

// The withdrawal option the server offers.
struct AccountWithdrawDictionary {
  std::string withdrawCode, withdrawName, withdrawAmount;
};
// Every withdrawal option of the server and the gates beside the balance ("/account/withdraw/options").
struct WithdrawOptions {
  std::vector<AccountWithdrawDictionary> options;
  int32_t minDays = 0, minLevel = 0, dayPasses = 0;
};

// Declared for the server's other replies; nothing reads them yet.
struct transID {
  std::string ecpm, transId;
};
struct useAdGetData {
  std::string adtype, aggregatedId, networkName, instanceID, ecpm;
};
// One of the other players' names the HUD's marquee shows (UserData::OtherUserList).
struct getWithdrawGetUserNameList {
  std::string nickname;
  std::string getHeadImgUrl;
};
struct scenceList {
  std::string sceneName, prizeType, sceneId;
  int32_t qualifyNum = 0;
  std::string sceneDesc, sceneCode;
};

// ---- field lists (JSON key = field name) ----
template <class V> void Fields(V& v, WXCallBack& r) {
  v("token", r.token), v("secret", r.secret), v("s1", r.s1), v("s2", r.s2), v("s3", r.s3), v("s4", r.s4),
      v("s5", r.s5), v("s6", r.s6);
}
template <class V> void Fields(V& v, UserInfoRecords& r) {
  v("nickname", r.nickname), v("headImgUrl", r.headImgUrl), v("city", r.city), v("province", r.province),
      v("country", r.country), v("sex", r.sex), v("invitationCode", r.invitationCode), v("referrer", r.referrer),
      v("openID", r.openID), v("id", r.id);
}
template <class V> void Fields(V& v, UserContentInfoRecords& r) {
  v("content1", r.content1), v("content2", r.content2), v("content3", r.content3), v("content4", r.content4),
      v("content5", r.content5), v("content6", r.content6), v("content7", r.content7), v("content8", r.content8);
}
template <class V> void Fields(V&, UserTemporaryData&) {}
template <class V> void Fields(V& v, UserInfoContent2& r) { v("userTemporary", r.userTemporary); }
template <class V> void Fields(V& v, UserAccountInfo& r) {
  v("cashWithdraw", r.cashWithdraw), v("cashWithdrawFreeze", r.cashWithdrawFreeze), v("cashTotal", r.cashTotal),
      v("coinTotal", r.coinTotal), v("coinFreezeYesterday", r.coinFreezeYesterday),
      v("coinFreezeToday", r.coinFreezeToday), v("cashWithdrawAvailable", r.cashWithdrawAvailable);
}
template <class V> void Fields(V& v, LuckDraw& r) { v("itemDode", r.itemDode), v("itemName", r.itemName), v("amount", r.amount); }
template <class V> void Fields(V& v, LuckDrawResult& r) {
  v("itemCode", r.itemCode), v("itemName", r.itemName), v("amount", r.amount), v("sumTimes", r.sumTimes),
      v("maxValue", r.maxValue), v("minValue", r.minValue), v("amountFreeze", r.amountFreeze);
}
template <class V> void Fields(V& v, Record& r) {
  v("bizDate", r.bizDate), v("cashAmount", r.cashAmount), v("transferStatusDesc", r.transferStatusDesc),
      v("remark", r.remark), v("dateTimes", r.dateTimes);
}
template <class V> void Fields(V& v, Withdrawals& r) {
  v("records", r.records), v("size", r.size), v("current", r.current), v("pages", r.pages), v("total", r.total);
}
template <class V> void Fields(V& v, RedPacketReward& r) { v("amount", r.amount); }
template <class V> void Fields(V& v, PassReward& r) { v("amount", r.amount); }
template <class V> void Fields(V& v, TurntableCashOpen& r) { v("amount", r.amount), v("id", r.id); }
template <class V> void Fields(V& v, TimeEightieth& r) { v("times", r.times); }
template <class V> void Fields(V& v, PassNum& r) { v("passNumToday", r.passNumToday), v("passNumTotal", r.passNumTotal); }
template <class V> void Fields(V& v, IndulgeStatus& r) { v("status", r.status); }
template <class V> void Fields(V& v, NowRate& r) { v("rate", r.rate); }
template <class V> void Fields(V& v, sceneReward& r) { v("amount", r.amount); }
template <class V> void Fields(V& v, AccountWithdrawDictionary& r) {
  v("withdrawCode", r.withdrawCode), v("withdrawName", r.withdrawName), v("withdrawAmount", r.withdrawAmount);
}
template <class V> void Fields(V& v, WithdrawOptions& r) {
  v("options", r.options), v("minDays", r.minDays), v("minLevel", r.minLevel), v("dayPasses", r.dayPasses);
}
template <class V> void Fields(V& v, transID& r) { v("ecpm", r.ecpm), v("transId", r.transId); }
template <class V> void Fields(V& v, useAdGetData& r) {
  v("adtype", r.adtype), v("aggregatedId", r.aggregatedId), v("networkName", r.networkName),
      v("instanceID", r.instanceID), v("ecpm", r.ecpm);
}
template <class V> void Fields(V& v, scenceList& r) {
  v("sceneName", r.sceneName), v("prizeType", r.prizeType), v("sceneId", r.sceneId), v("qualifyNum", r.qualifyNum),
      v("sceneDesc", r.sceneDesc), v("sceneCode", r.sceneCode);
}
template <class V> void Fields(V& v, getWithdrawGetUserNameList& r) {
  v("nickname", r.nickname), v("getHeadImgUrl", r.getHeadImgUrl);
}

// What a reader does with a reply's "records": reads it into `out` and
// answers true, or leaves `out` as it was and answers false. A missing or
// null value reads nothing (no log line: some successes carry no records);
// a value of the wrong shape logs one "SERVER:" warning naming `recordName`.
template <webjson::RecordType T>
bool ReadRecords(const nlohmann::json& records, T& out, const char* recordName);
template <webjson::RecordType T>
bool ReadRecords(const nlohmann::json& records, std::vector<T>& out, const char* recordName);

namespace webjson {
void LogUnreadRecord(const char* recordName, const std::string& error);
}

template <webjson::RecordType T>
bool ReadRecords(const nlohmann::json& records, T& out, const char* recordName) {
  if (records.is_null()) return false;
  std::string error;
  if (webjson::ReadRecord(records, out, error)) return true;
  webjson::LogUnreadRecord(recordName, error);
  return false;
}

template <webjson::RecordType T>
bool ReadRecords(const nlohmann::json& records, std::vector<T>& out, const char* recordName) {
  if (records.is_null()) return false;
  std::string error;
  if (webjson::ReadRecordList(records, out, error)) return true;
  webjson::LogUnreadRecord(recordName, error);
  return false;
}
