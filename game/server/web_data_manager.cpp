#include "game/server/web_data_manager.h"

#include <utility>

#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/platform/java/desktop_java_runtime.h"
#include "engine/platform/java/java_object.h"
#include "engine/storage/preference_store.h"
#include "game/server/net_url.h"
#include "game/server/user_data.h"
#include "game/util/c_func.h"
#include "game/util/funnel.h"

using engine::Debug;

namespace {

engine::Ref<WebDataManager> g_instance;
// 0 means that no listener is installed.
int g_loginListener = 0;

constexpr int GAME_SCENE = 1;
constexpr int CODE_BOUND_ELSEWHERE = 9001;
constexpr int CODE_BOUND_ELSEWHERE_TOO = 7001;
constexpr int CODE_TOKEN_REFUSED = 8005;

// The common reader: on success, the records read as a T are handed to
// `store`; any other code, or records that read as nothing, change nothing.
template <class T, class Store>
void OnRecord(int code, const nlohmann::json& records, const char* recordName, Store store) {
  if (!webRet::ok(code)) return;
  T record;
  // The store step sees only a completely read record, but missing keys count as read: a
  // successful {} for PassNum sets PassNumToday to 0, while null records leave it as it was.
  if (ReadRecords(records, record, recordName)) store(record);
}

// A list of task stages in a pass-count reply; a missing list reads as none, one of the wrong
// shape changes nothing (one warning).
void ReadStageList(const nlohmann::json& records, const char* key, std::vector<int32_t>& out) {
  const nlohmann::json* list = webjson::FindKey(records, key);
  if (!list) return;
  std::vector<int32_t> stages;
  bool readable = list->is_array();
  for (size_t i = 0; readable && i < list->size(); ++i) {
    int32_t stage = 0;
    readable = webjson::ReadInt((*list)[i], stage);
    stages.push_back(stage);
  }
  if (!readable) {
    Debug::LogWarning(std::string("SERVER: PassNum's ") + key + " is not a list of stages; nothing stored");
    return;
  }
  out = std::move(stages);
}

}  // namespace

WebDataManager* WebDataManager::inst() {
  // An instance already marked for destruction is not handed out, since a request started on it
  // could be lost; the search below or a new object takes its place.
  if (WebDataManager* m = g_instance.get(); m && !m->IsDestroyRequested()) return m;
  if (auto* found = engine::FindObjectOfType<WebDataManager>(true)) {
    g_instance = found;
    return found;
  }
  engine::GameObject* go = engine::GameObject::Create("WebDataManager");
  // This object itself starts scene loads in DoRequestPermissions and PermissionRequestCallback,
  // and it has to outlast them to receive the replies still on their way.
  engine::DontDestroyOnLoad(go);
  auto* made = go->AddComponent<WebDataManager>();
  g_instance = made;
  return made;
}

void WebDataManager::Awake() {
  // The first instance to wake up stays the shared one; a later duplicate does not displace it.
  if (!g_instance) g_instance = this;
  // The platform's entry points: what the native side sends back by name.
  RegisterMessage("WxLogin", [this](const std::string& code) { WxLogin(code); });
  RegisterMessage("GetUsersaveAttrCode", [this](const std::string& id) { GetUsersaveAttrCode(id); });
  RegisterMessage("PermissionRequestCallback", [this](const std::string& m) { PermissionRequestCallback(m); });
}

void WebDataManager::OnDestroy() {
  // Only the shared instance clears the reference, so destroying a duplicate does not take away
  // the one in use.
  if (g_instance.get() == this) g_instance.reset();
}

Subscription WebDataManager::PlugPassProof(PassProof& proof) {
  proofSlot_->proof = &proof;
  const int plug = ++proofSlot_->plug;
  return Subscription(
      std::weak_ptr<void>(proofSlot_),
      [](void* slot, int id) {
        auto* s = static_cast<ProofSlot*>(slot);
        if (s->plug == id) s->proof = nullptr;
      },
      plug);
}

void WebDataManager::InstallLoginOnGameStart(bool enabled) {
  if (g_loginListener) engine::SceneManager::RemoveSceneLoadedListener(g_loginListener);
  g_loginListener = 0;
  if (!enabled) return;
  g_loginListener = engine::SceneManager::AddSceneLoadedListener([](engine::Scene& scene) {
    if (scene.buildIndex != GAME_SCENE) return;
    WebDataManager* m = WebDataManager::inst();
    if (!engine::PreferenceStore::GetProtectedString("tttk").empty()) m->ReadPlayerState();
    else if (!m->LoginInFlight()) m->WXLoginFun();
  });
}

void WebDataManager::ReadPlayerState() {
  GetUserInfo();
  GetUserContentInfo();
  GetUserAccountInfo();
  GetPassNum();
  GetTimeEightieth();
  GetWithdrawOptions();
}

WebSaveQueBack WebDataManager::Bind(Call call) {
  engine::Ref<WebDataManager> self(this);
  return [self, call](int code, const std::string& msg, const nlohmann::json& records, const LooseValue& param) {
    WebDataManager* m = self.get();
    if (!m) return;
    if (code == CODE_TOKEN_REFUSED && !call.retried && call.apiUrl != NetUrl::wxLoginUrl) {
      // The server no longer knows the token: log in again, then send the call once more. A call
      // sent before a login that has landed since then only needs sending again.
      Call again = call;
      again.retried = true;
      if (call.loginsBefore < m->loginsLanded_) m->SendCall(std::move(again));
      else m->WaitForLogin(std::move(again));
      return;
    }
    if (call.reader) (m->*call.reader)(code, msg, records, param);
  };
}

void WebDataManager::WaitForLogin(Call call) {
  waitingForLogin_.push_back(std::move(call));
  if (loginInFlight_) return;
  Debug::LogWarning("SERVER: the server no longer knows this install's login; logging in again");
  WXLoginFun();
}

// The request is taken by value so that it lives in this coroutine's frame across the await; a
// reference could dangle once Get or Post has returned.
engine::Routine WebDataManager::Send(engine::Routine request) {
  ++requestsInFlight_;
  co_await std::move(request);
  --requestsInFlight_;
}

void WebDataManager::Get(const std::string& apiUrl, std::optional<WebParams> query, Reader reader) {
  SendCall(Call{false, apiUrl, std::move(query), reader, false});
}

void WebDataManager::Post(const std::string& apiUrl, std::optional<WebParams> body, Reader reader) {
  SendCall(Call{true, apiUrl, std::move(body), reader, false});
}

void WebDataManager::SendCall(Call call) {
  call.loginsBefore = loginsLanded_;
  WebSaveQueBack callback = Bind(call);
  WebRequest* web = WebRequest::inst();
  StartCoroutine(Send(call.post ? web->PostQueue(std::move(call.params), call.apiUrl, std::move(callback))
                                : web->GetQueue(std::move(call.params), call.apiUrl, std::move(callback))));
}

// ---------------------------------------------------------------- login and profile

void WebDataManager::WXLoginFun() {
  engine::JavaObject activity =
      engine::JavaClass(engine::DesktopJavaRuntime::PLAYER_CLASS).GetStatic<engine::JavaObject>("currentActivity");
  loginInFlight_ = true;
  activity.Call("WechatLogin");
}

void WebDataManager::WxLogin(const std::string& code) {
  Post(NetUrl::wxLoginUrl, WebParams{{"code", code}}, &WebDataManager::OnWXLoginBack);
}

void WebDataManager::OnWXLoginBack(int code, const std::string&, const nlohmann::json& records, const LooseValue&) {
  loginInFlight_ = false;
  std::vector<Call> waiting = std::move(waitingForLogin_);
  waitingForLogin_.clear();
  if (webRet::ok(code)) {
    ++loginsLanded_;
    Funnel::Reached(Funnel::LOGIN);
    WXCallBack discarded;
    ReadRecords(records, discarded, "WXCallBack");
    // A login reads the player's state; it makes no pass (only a big merge does).
    ReadPlayerState();
    for (Call& call : waiting) {
      // A progress save waits for the login's read of the slot instead: sent now, it would replace
      // a returning player's copy with this install's fresh one.
      if (call.reader == &WebDataManager::ReadProgressSave) {
        EndWaitingSave(false);
        saveAfterLogin_ = true;
        continue;
      }
      SendCall(std::move(call));
    }
    return;
  }
  if (code == CODE_BOUND_ELSEWHERE || code == CODE_BOUND_ELSEWHERE_TOO) Debug::LogError("当前微信已绑定过其他设备，请重新尝试");
  if (!waiting.empty())
    Debug::LogWarning("SERVER: the login failed; " + std::to_string(waiting.size()) +
                      " calls waiting for it are not sent");
  // A save among them did not reach the server: the next read of the slot sends the local progress.
  for (const Call& call : waiting)
    if (call.reader == &WebDataManager::ReadProgressSave) EndWaitingSave(true);
}

void WebDataManager::EndWaitingSave(bool failed) {
  UserData* data = UserData::inst();
  if (data->progressSavesInFlight > 0) --data->progressSavesInFlight;
  if (failed) data->progressSaveFailed = true;
}

void WebDataManager::GetUserInfo() { Get(NetUrl::userInfoUrl, std::nullopt, &WebDataManager::ReadUSerInfo); }

void WebDataManager::ReadUSerInfo(int code, const std::string&, const nlohmann::json& records, const LooseValue&) {
  // The reply's code, as the line has always read; only a failure is an error.
  const std::string loginLine = "登录返回code" + std::to_string(code);
  if (webRet::ok(code)) Debug::Log(loginLine);
  else Debug::LogError(loginLine);
  if (webRet::ok(code)) {
    UserInfoRecords info;
    if (!ReadRecords(records, info, "UserInfoRecords")) return;
    UserData* data = UserData::inst();
    data->userName = info.nickname;
    data->avatarUrl = info.headImgUrl;
    data->userGender = info.sex;
    data->UserUniqueID = info.id;
    UserInfoRead.Raise();
    PlayerStateRead.Raise();
  }
}

void WebDataManager::GetUserContentInfo() {
  Get(NetUrl::userContentUrl, std::nullopt, &WebDataManager::ReadUserContentInfo);
}

void WebDataManager::ReadUserContentInfo(int code, const std::string&, const nlohmann::json& records,
                                         const LooseValue&) {
  if (!webRet::ok(code)) return;
  UserContentInfoRecords slots;
  // A save asked for before the login is made once the login's read of the slot is in.
  const bool saveWaiting = std::exchange(saveAfterLogin_, false);
  if (!ReadRecords(records, slots, "UserContentInfoRecords") || slots.content1.empty()) {
    if (saveWaiting) UserData::inst()->SaveUserContent1();
    return;
  }
  UserInfoContent content;
  std::string why;
  switch (ReadUserInfoContent(slots.content1, content, why)) {
    case ContentRead::Null:
      // Nothing saved on the server yet: it gets the local progress.
      UserData::inst()->SaveUserContent1();
      return;
    case ContentRead::Unreadable:
      // Neither side is overwritten: the local progress stays, and so does
      // the server's copy until the next regular save.
      Debug::LogWarning("SERVER: the saved progress is unreadable (" + why + "); the local progress is kept");
      return;
    case ContentRead::Read: {
      UserData* data = UserData::inst();
      // A save still on its way reads the slot again once it is stored.
      if (data->progressSavesInFlight > 0) return;
      if (data->progressSaveFailed) {
        // The server's copy is older than the local progress: it gets the local one.
        Debug::LogWarning("SERVER: the last progress save did not reach the server; the local progress is sent again");
        data->SaveUserContent1();
        return;
      }
      if (saveWaiting) {
        // The server's copy is the player's (a returning player on a new install); what the
        // save before the login carried (a passed identity check) is kept on top of it.
        const bool indulge = data->IndulgeStatus;
        data->TakeUserSave(content.userSave);
        data->IndulgeStatus = data->IndulgeStatus || indulge;
        data->SaveUserContent1();
        return;
      }
      data->TakeUserSave(content.userSave);
      PlayerStateRead.Raise();
      return;
    }
  }
}

void WebDataManager::SetUserContentInfo(int contentIndex, const std::string& content) {
  if (contentIndex < 1 || contentIndex > 8) {
    Debug::LogWarning("SERVER: there is no text slot " + std::to_string(contentIndex) + "; nothing is sent");
    return;
  }
  // Sent whatever the install holds: before any login the server answers 8005 and the save waits
  // for the login (see OnWXLoginBack), the same way in a replay of the game as in the game.
  const bool progress = contentIndex == 1;
  if (progress) ++UserData::inst()->progressSavesInFlight;
  Post(NetUrl::userContentUpdateUrl, WebParams{{"content" + std::to_string(contentIndex), content}},
       progress ? &WebDataManager::ReadProgressSave : &WebDataManager::ReadUserContent);
}

void UserData::SaveUserContent1() { WebDataManager::inst()->SetUserContentInfo(1, UserSaveDocument()); }

void WebDataManager::ReadProgressSave(int code, const std::string& msg, const nlohmann::json& records,
                                      const LooseValue& customParam) {
  UserData* data = UserData::inst();
  if (data->progressSavesInFlight > 0) --data->progressSavesInFlight;
  data->progressSaveFailed = !webRet::ok(code);
  ReadUserContent(code, msg, records, customParam);
}

void WebDataManager::ReadUserContent(int code, const std::string&, const nlohmann::json&, const LooseValue&) {
  // Read back what the server now holds, so the local state ends as its copy.
  if (webRet::ok(code)) GetUserContentInfo();
}

void WebDataManager::GetUserAccountInfo() {
  Get(NetUrl::userAccountInfoUrl, std::nullopt, &WebDataManager::ReadUserAccountInfo);
}

void WebDataManager::ReadUserAccountInfo(int code, const std::string&, const nlohmann::json& records,
                                         const LooseValue&) {
  OnRecord<UserAccountInfo>(code, records, "UserAccountInfo", [this](const UserAccountInfo& r) {
    UserData::inst()->userCoinsNum = r.coinTotal;
    ++UserData::inst()->accountReads;
    PlayerStateRead.Raise();
  });
}

void WebDataManager::GetUsersaveAttrCode(const std::string& AFid) {
  Get(NetUrl::getUsersaveAttrCode, WebParams{{"adid", AFid}, {"attributionType", "appflyer"}}, nullptr);
}

void WebDataManager::DoRequestPermissions() {
  Debug::Log(CFunc::PPGetString(RequestPermission) + "==popd");
  // Loading this scene also triggers the listener of InstallLoginOnGameStart, if installed, which
  // starts the login when no key is stored.
  engine::SceneManager::LoadScene(GAME_SCENE);
}

void WebDataManager::PermissionRequestCallback(const std::string& message) {
  Debug::Log("请求权限回调" + message);
  // The answer's content is only logged: a refusal leads to the game scene just as a grant does.
  engine::SceneManager::LoadScene(GAME_SCENE);
}

// ---------------------------------------------------------------- rewards, draws and withdrawals

void WebDataManager::GetPassRedEnvelope(bool isAdd) {
  WebParams query;
  if (isAdd) query.emplace_back("type", "ad");
  query.emplace_back("bizCode", "Turntable");
  Get(NetUrl::getPassRedEnvelope, std::move(query), &WebDataManager::ReadPassRedEnvelope);
}

void WebDataManager::ReadPassRedEnvelope(int code, const std::string&, const nlohmann::json& records,
                                         const LooseValue&) {
  OnRecord<RedPacketReward>(code, records, "RedPacketReward",
                            [](const RedPacketReward& r) { UserData::inst()->RedPacketAmount = r.amount; });
  if (webRet::ok(code)) GetUserAccountInfo();  // a credit: the balance is read again
}

void WebDataManager::GetPassReward(int level, bool isAdd) {
  if (!isAdd) Funnel::Reached(Funnel::TASK_CLAIM, {{"level", level}});
  WebParams query{{"passNum", level}};
  if (isAdd) query.emplace_back("type", "ad");
  if (PassProof* proof = passProof()) {
    proof->GatePassReward(
        [query = std::move(query)] { inst()->Get(NetUrl::getPassReward, query, &WebDataManager::ReadPassReward); });
    return;
  }
  Get(NetUrl::getPassReward, std::move(query), &WebDataManager::ReadPassReward);
}

void WebDataManager::ReadPassReward(int code, const std::string&, const nlohmann::json& records, const LooseValue&) {
  OnRecord<PassReward>(code, records, "PassReward", [this](const PassReward& r) {
    UserData::inst()->PassRewardAmount = r.amount;
    PassRewardRead.Raise();
  });
  if (!webRet::ok(code)) return;
  // A credit: the balance is read again, and the stages paid with the pass count.
  GetUserAccountInfo();
  GetPassNum();
}

void WebDataManager::GetPassClearReward(const std::string& amount) {
  Get(NetUrl::getPassClearReward, WebParams{{"amount", amount}}, &WebDataManager::ReadPassClearReward);
}

void WebDataManager::ReadPassClearReward(int code, const std::string&, const nlohmann::json&, const LooseValue&) {
  if (webRet::ok(code)) GetUserAccountInfo();
}

void WebDataManager::PostTurntableCashOpen(int number) {
  Post(NetUrl::getTurntableCashOpen, WebParams{{"times", number}, {"code", "Turntable"}, {"type", "cash"}},
       &WebDataManager::ReadTurntableCashOpen);
}

void WebDataManager::ReadTurntableCashOpen(int code, const std::string&, const nlohmann::json& records,
                                           const LooseValue&) {
  OnRecord<TurntableCashOpen>(code, records, "TurntableCashOpen",
                              [](const TurntableCashOpen& r) { Debug::LogError(r.amount); });
  if (webRet::ok(code)) GetUserAccountInfo();
}

void WebDataManager::GetTurntableCashDraw() {
  Post(NetUrl::getTurntableCashDraw, WebParams{{"withdrawCode", "Turntable"}, {"itemType", "cash"}}, nullptr);
}

void WebDataManager::GetPassAddNum() {
  Get(NetUrl::getPassAddNum, std::nullopt, &WebDataManager::ReadPssdAddNum);
  if (PassProof* proof = passProof()) proof->PassCounted();
}

void WebDataManager::ReadPssdAddNum(int, const std::string&, const nlohmann::json&, const LooseValue&) {
  // Whatever the outcome, the day's count is read again.
  Get(NetUrl::getPassNum, std::nullopt, &WebDataManager::ReadPassNumAfterAdd);
}

void WebDataManager::ReadPassNumAfterAdd(int code, const std::string& msg, const nlohmann::json& records,
                                         const LooseValue& customParam) {
  ReadPassNum(code, msg, records, customParam);
  // The pass that completes the day counts it at once (the big merge asks only from the next pass on).
  if (webRet::ok(code) && UserData::inst()->PassNumToday == UserData::inst()->DayPasses) GetTimesAddEightieth();
}

void WebDataManager::GetPassNum() { Get(NetUrl::getPassNum, std::nullopt, &WebDataManager::ReadPassNum); }

void WebDataManager::ReadPassNum(int code, const std::string&, const nlohmann::json& records, const LooseValue&) {
  OnRecord<PassNum>(code, records, "PassNum", [this, &records](const PassNum& r) {
    UserData* data = UserData::inst();
    data->PassNumToday = r.passNumToday;
    data->TakePassTotal(r.passNumTotal);
    ReadStageList(records, "passStagesPaid", data->PaidStages);
    ReadStageList(records, "passStagesDoubled", data->DoubledStages);
    std::string quoteError;
    if (auto quote = ReadPassRewardQuote(records, quoteError)) data->PassRewards = std::move(*quote);
    else if (!quoteError.empty()) Debug::LogWarning("SERVER: PassNum's " + quoteError + "; the task rows keep their amounts");
    PlayerStateRead.Raise();
  });
}

void WebDataManager::GetTimesAddEightieth() {
  Get(NetUrl::getTimesAddEightieth, WebParams{{"type", "pass_80"}}, &WebDataManager::ReadTimesAddEightieth);
}

void WebDataManager::ReadTimesAddEightieth(int code, const std::string&, const nlohmann::json&, const LooseValue&) {
  if (webRet::ok(code)) GetTimeEightieth();
}

void WebDataManager::GetTimeEightieth() {
  Get(NetUrl::getTimeEightieth, WebParams{{"type", "pass_80"}}, &WebDataManager::ReadTimeEightieth);
}

void WebDataManager::ReadTimeEightieth(int code, const std::string&, const nlohmann::json& records, const LooseValue&) {
  OnRecord<TimeEightieth>(code, records, "TimeEightieth", [this](const TimeEightieth& r) {
    UserData::inst()->EightiethNum = r.times;
    PlayerStateRead.Raise();
  });
}

void WebDataManager::GetLuckDraw() {
  Get(NetUrl::getLuckDraw, WebParams{{"drawType", "luckyDraw"}}, &WebDataManager::ReadLuckDraw);
}

void WebDataManager::ReadLuckDraw(int code, const std::string&, const nlohmann::json& records, const LooseValue&) {
  if (!webRet::ok(code)) return;
  // The list is stored even when the reply reads as nothing: it then empties the old one.
  std::vector<LuckDraw> prizes;
  ReadRecords(records, prizes, "LuckDraw");
  UserData::inst()->LuckDraws = std::move(prizes);
}

void WebDataManager::GetLuckDrawResult() {
  Get(NetUrl::getLuckDrawNumber, WebParams{{"drawType", "luckyDraw"}, {"frequencySignal", "false"}},
      &WebDataManager::ReadLuckDrawResult);
}

void WebDataManager::ReadLuckDrawResult(int code, const std::string&, const nlohmann::json& records,
                                        const LooseValue&) {
  OnRecord<LuckDrawResult>(code, records, "LuckDrawResult", [](const LuckDrawResult& r) {
    UserData* data = UserData::inst();
    data->ItemCode = r.itemCode;
    data->ItemName = r.itemName;
    data->ItemAmount = r.amount;
  });
  if (webRet::ok(code)) GetUserAccountInfo();
}

void WebDataManager::GetWithdrawalsRecord(int page, int size) {
  // Cleared before sending, so a screen opened during the wait finds no page instead of the
  // previous one. A failure code leaves it cleared.
  withdrawalsRecords.reset();
  Get(NetUrl::getWithdrawalsUrl, WebParams{{"page", page}, {"size", size}}, &WebDataManager::ReadWithdrawalsRecord);
}

void WebDataManager::ReadWithdrawalsRecord(int code, const std::string&, const nlohmann::json& records,
                                           const LooseValue&) {
  if (!webRet::ok(code)) return;
  Withdrawals page;
  if (ReadRecords(records, page, "Withdrawals")) withdrawalsRecords = std::move(page);
  else withdrawalsRecords.reset();
  // A history screen that is not open is drawn from the stored page when it opens.
  WithdrawalsRead.Raise();
  // A withdrawal the operator refused since gave its amount back: the balance is read again.
  GetUserAccountInfo();
}

void WebDataManager::GetRate() { Get(NetUrl::getRate, std::nullopt, &WebDataManager::ReadRate); }

void WebDataManager::ReadRate(int code, const std::string&, const nlohmann::json& records, const LooseValue&) {
  OnRecord<NowRate>(code, records, "NowRate", [](const NowRate& r) { UserData::inst()->NowRate = r.rate; });
}

void WebDataManager::GetIndulgeStatus() {
  Get(NetUrl::getIndulgeStatus, std::nullopt, &WebDataManager::ReadIndulgeStatus);
}

void WebDataManager::ReadIndulgeStatus(int code, const std::string&, const nlohmann::json& records, const LooseValue&) {
  Debug::Log("是否开启防沉迷");
  if (!webRet::ok(code)) return;
  IndulgeStatus status;
  if (!ReadRecords(records, status, "IndulgeStatus")) return;
  indulge = status;
  auto* opener = dynamic_cast<LoginSceneOpener*>(loginPanel.get());
  if (opener) StartCoroutine(opener->OpenScence());
  else Debug::LogWarning("SERVER: no login screen to open the game from");
}

void WebDataManager::GetAccountWithdrawDictionary() {
  // This starts a whole withdrawal, not just a lookup: the reader passes the offered code straight
  // on to GetAccountWithdrawCreate without asking the player.
  Get(NetUrl::getAccountWithdrawDictionary, WebParams{{"currencyType", "0"}},
      &WebDataManager::AccountWithdrawDictionaryFunc);
}

void WebDataManager::AccountWithdrawDictionaryFunc(int code, const std::string&, const nlohmann::json& records,
                                                   const LooseValue&) {
  if (!webRet::ok(code)) return;
  AccountWithdrawDictionary option;
  if (!ReadRecords(records, option, "AccountWithdrawDictionary") || option.withdrawCode.empty()) {
    Debug::LogWarning("SERVER: no withdrawal option offered; no withdrawal is made");
    return;
  }
  GetAccountWithdrawCreate(option.withdrawCode);
}

void WebDataManager::GetAccountWithdrawCreate(const std::string& withdrawCode) {
  Get(NetUrl::getAccountWithdrawCreate, WebParams{{"withdrawCode", withdrawCode}, {"captchaValue", "no"}},
      &WebDataManager::AccountWithdrawCreate);
}

void WebDataManager::AccountWithdrawCreate(int code, const std::string& msg, const nlohmann::json&, const LooseValue&) {
  if (webRet::ok(code)) {
    Debug::Log("提现成功");
    GetUserAccountInfo();  // a debit: the balance is read again
  }
  WithdrawAnswered.Raise(code, msg);
}

void WebDataManager::GetWithdrawOptions() {
  Get(NetUrl::getWithdrawOptions, std::nullopt, &WebDataManager::ReadWithdrawOptions);
}

void WebDataManager::ReadWithdrawOptions(int code, const std::string&, const nlohmann::json& records,
                                         const LooseValue&) {
  OnRecord<WithdrawOptions>(code, records, "WithdrawOptions", [this](const WithdrawOptions& r) {
    UserData* data = UserData::inst();
    if (!r.options.empty()) data->WithdrawOptions = r.options;
    data->WithdrawMinDays = r.minDays;
    data->WithdrawMinLevel = r.minLevel;
    if (r.dayPasses > 0) data->DayPasses = r.dayPasses;
    PlayerStateRead.Raise();
  });
}

void WebDataManager::GetNewPlayerGift() { Get(NetUrl::getNewPlayerGift, std::nullopt, &WebDataManager::ReadNewPlayerGift); }

void WebDataManager::ReadNewPlayerGift(int code, const std::string&, const nlohmann::json& records, const LooseValue&) {
  std::optional<std::string> amount;
  OnRecord<PassReward>(code, records, "NewPlayerGift", [&amount](const PassReward& r) { amount = r.amount; });
  UserData::inst()->NewPlayerGiftAmount = amount;
  ++UserData::inst()->NewPlayerGiftAnswers;
  if (amount) GetUserAccountInfo();  // a credit: the balance is read again
}

void WebDataManager::showad() { Debug::Log("播放广告"); }
