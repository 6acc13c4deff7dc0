// WebDataManager: the facade through which the game talks to the game server.
// Each operation sends one request through WebRequest and returns at once;
// when the reply has been handled its reader of the same topic runs, acts on
// success (code 6000) only, apart from the codes named below, and stores the
// answer in UserData or in the fields here. Some readers start a follow-up
// call. Requests run as routines on the facade's object and end with it.
//
// Login: WXLoginFun asks the platform for a WeChat login (the Java method
// "WechatLogin" of the current activity); the platform answers with an
// authorization code delivered to WxLogin (on the desktop, the stand-in in
// game/sdk/desktop sends it as the message "WxLogin" to the object
// "WebDataManager"). A successful login reads the profile, the progress, the
// account and the day's pass count.
//
// A session at every start: when the game scene loads, the login runs if no
// signing key is stored, and otherwise the player's state is read
// (ReadPlayerState). Any call the server answers with 8005 (it no longer
// knows the token) logs in again, once, and is then sent again; a progress
// save made before any login waits for the login and its read of the slot.
// After every reply that credits or debits, the balance is read again.
//
// The screens hear of replies through the facade's events (FacadeEvent): each
// subscribes while it is shown and keeps the Subscription, so the facade never
// looks a screen up. A proof of the board's passes plugs in through
// PlugPassProof (PassProof).
//
// Main thread only.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "game/server/facade_event.h"
#include "game/server/pass_calls.h"
#include "game/server/pass_proof.h"
#include "game/server/records.h"
#include "game/server/web_request.h"

// The login screen as the facade sees it: an anti-addiction status reply
// starts its scene opening as a routine on the facade.
class LoginSceneOpener {
public:
  virtual ~LoginSceneOpener() = default;
  virtual engine::Routine OpenScence() = 0;
};

class WebDataManager : public engine::Component, public PassCalls {
  DROVIK_COMPONENT(WebDataManager)

  // The facade: the first one found in the loaded scenes, else a new object
  // "WebDataManager" that survives scene loads.
  static WebDataManager* inst();

  // The login screen of the login scene (a LoginSceneOpener), assigned in the scene.
  engine::Ref<engine::Component> loginPanel;
  // The last withdrawal history page; nothing from the moment a history
  // request is sent until its successful reply has been read.
  std::optional<Withdrawals> withdrawalsRecords;
  // The last anti-addiction status.
  std::optional<IndulgeStatus> indulge;
  // Preference key of the permission flag.
  std::string RequestPermission = "RequestPermission";

  // ---- what the facade tells after a reply: subscribe and keep the Subscription ----
  // The player's profile has been read (a login landed).
  FacadeEvent<> UserInfoRead;
  // A reply has changed what the HUD shows (balance, passes, levels, days, withdrawal
  // options), so a shown HUD shows it at once and counts up to a new balance.
  FacadeEvent<> PlayerStateRead;
  // A pass reward amount has been read, so a shown reward popup shows it (the popup opens
  // in the frame its request is sent, before the reply).
  FacadeEvent<> PassRewardRead;
  // The server's answer to a withdrawal (code, msg), for the withdrawal screen.
  FacadeEvent<int, const std::string&> WithdrawAnswered;
  // A withdrawal history reply has been read into withdrawalsRecords, so a shown history
  // redraws from it (a history that is not shown draws from it when it opens).
  FacadeEvent<> WithdrawalsRead;

  // Puts `proof` in until the Subscription goes: every pass counted from then on is told to it
  // and every pass reward claim goes through it. One at a time: a later one takes the place.
  [[nodiscard]] Subscription PlugPassProof(PassProof& proof);
  PassProof* passProof() const { return proofSlot_->proof; }

  // Requests sent by this facade whose handling has not ended yet, and calls waiting for a login.
  int RequestsInFlight() const {
    return requestsInFlight_ + static_cast<int>(waitingForLogin_.size()) + (loginInFlight_ ? 1 : 0);
  }
  // True from a login asked for (WXLoginFun) until its reply has been read.
  bool LoginInFlight() const { return loginInFlight_; }

  // Reads what the game shows of the player from the server: profile, progress, account, the
  // day's and every day's passes with the stages paid, the eightieth counter and the withdrawal
  // options. At every load of the game scene with a stored key, and after every login.
  void ReadPlayerState();
  // The server's withdrawal options and gates (UserData::WithdrawOptions and the gates).
  void GetWithdrawOptions();
  // The new player's gift: paid once per player by the server, then the balance is read again.
  void GetNewPlayerGift();

  // ---- login and profile ----
  void WXLoginFun();
  void WxLogin(const std::string& code);
  void GetUserInfo();
  void GetUserContentInfo();
  // Writes slot `contentIndex` (1 to 8) of the player's server texts.
  void SetUserContentInfo(int contentIndex, const std::string& content);
  void GetUserAccountInfo();
  void GetUsersaveAttrCode(const std::string& AFid);
  void DoRequestPermissions();
  void PermissionRequestCallback(const std::string& message);

  // ---- rewards, draws and withdrawals ----
  void GetPassRedEnvelope(bool isAdd);
  void GetPassReward(int level, bool isAdd);
  void GetPassClearReward(const std::string& amount);
  void PostTurntableCashOpen(int number);
  void GetTurntableCashDraw();
  void GetPassAddNum() override;
  void GetPassNum();
  void GetTimesAddEightieth() override;
  void GetTimeEightieth();
  void GetLuckDraw();
  void GetLuckDrawResult();
  void GetWithdrawalsRecord(int page, int size);
  void GetRate();
  void GetIndulgeStatus();
  void GetAccountWithdrawDictionary();
  void GetAccountWithdrawCreate(const std::string& withdrawCode);
  void showad();

  // ---- readers: (code, msg, records, customParam) ----
  void OnWXLoginBack(int code, const std::string& msg, const nlohmann::json& records, const LooseValue& customParam);
  void ReadUSerInfo(int code, const std::string& msg, const nlohmann::json& records, const LooseValue& customParam);
  void ReadUserContentInfo(int code, const std::string& msg, const nlohmann::json& records,
                           const LooseValue& customParam);
  void ReadUserContent(int code, const std::string& msg, const nlohmann::json& records, const LooseValue& customParam);
  void ReadUserAccountInfo(int code, const std::string& msg, const nlohmann::json& records,
                           const LooseValue& customParam);
  void ReadPassRedEnvelope(int code, const std::string& msg, const nlohmann::json& records,
                           const LooseValue& customParam);
  void ReadPassReward(int code, const std::string& msg, const nlohmann::json& records, const LooseValue& customParam);
  void ReadPassClearReward(int code, const std::string& msg, const nlohmann::json& records,
                           const LooseValue& customParam);
  void ReadTurntableCashOpen(int code, const std::string& msg, const nlohmann::json& records,
                             const LooseValue& customParam);
  void ReadPssdAddNum(int code, const std::string& msg, const nlohmann::json& records, const LooseValue& customParam);
  void ReadPassNum(int code, const std::string& msg, const nlohmann::json& records, const LooseValue& customParam);
  void ReadTimesAddEightieth(int code, const std::string& msg, const nlohmann::json& records,
                             const LooseValue& customParam);
  void ReadTimeEightieth(int code, const std::string& msg, const nlohmann::json& records,
                         const LooseValue& customParam);
  void ReadLuckDraw(int code, const std::string& msg, const nlohmann::json& records, const LooseValue& customParam);
  void ReadLuckDrawResult(int code, const std::string& msg, const nlohmann::json& records,
                          const LooseValue& customParam);
  void ReadWithdrawalsRecord(int code, const std::string& msg, const nlohmann::json& records,
                             const LooseValue& customParam);
  void ReadRate(int code, const std::string& msg, const nlohmann::json& records, const LooseValue& customParam);
  void ReadIndulgeStatus(int code, const std::string& msg, const nlohmann::json& records,
                         const LooseValue& customParam);
  void AccountWithdrawDictionaryFunc(int code, const std::string& msg, const nlohmann::json& records,
                                     const LooseValue& customParam);
  void AccountWithdrawCreate(int code, const std::string& msg, const nlohmann::json& records,
                             const LooseValue& customParam);
  void ReadWithdrawOptions(int code, const std::string& msg, const nlohmann::json& records,
                           const LooseValue& customParam);
  void ReadNewPlayerGift(int code, const std::string& msg, const nlohmann::json& records,
                         const LooseValue& customParam);
  // The day's count after a pass was added: the pass that completes the day counts it.
  void ReadPassNumAfterAdd(int code, const std::string& msg, const nlohmann::json& records,
                           const LooseValue& customParam);

  // At every load of the game scene: the WeChat login when no signing key is
  // stored (a first start, or a store that lost it), else ReadPlayerState.
  // Installed once by the game's set-up; `enabled` false leaves loads alone
  // (tests of other parts).
  static void InstallLoginOnGameStart(bool enabled);

  template <class V>
  void Fields(V& v) {
    v("loginPanel", loginPanel);
  }

protected:
  void Awake() override;
  void OnDestroy() override;

private:
  using Reader = void (WebDataManager::*)(int, const std::string&, const nlohmann::json&, const LooseValue&);
  // One call as sent, kept to be sent again after a new login.
  struct Call {
    bool post = false;
    std::string apiUrl;
    std::optional<WebParams> params;
    Reader reader = nullptr;
    bool retried = false;  // sent again after an 8005 once already
    int loginsBefore = 0;  // logins landed when it was sent
  };
  // The reply callback that runs the call's reader on this facade while it exists; an 8005
  // logs in again and sends the call once more instead.
  WebSaveQueBack Bind(Call call);
  void Get(const std::string& apiUrl, std::optional<WebParams> query, Reader reader);
  void Post(const std::string& apiUrl, std::optional<WebParams> body, Reader reader);
  void SendCall(Call call);
  // Holds `call` until the next login has landed, asking for one when none is under way.
  void WaitForLogin(Call call);
  // A progress save that waited for a login is not sent: its bookkeeping ends (`failed`: it is
  // then sent again at the next read of the slot).
  void EndWaitingSave(bool failed);
  // The reply to a save of slot 1: the bookkeeping of UserData's progress
  // saves, then ReadUserContent.
  void ReadProgressSave(int code, const std::string& msg, const nlohmann::json& records, const LooseValue& customParam);
  // Runs one request, counted in requestsInFlight_ while it runs.
  engine::Routine Send(engine::Routine request);
  int requestsInFlight_ = 0;
  bool loginInFlight_ = false;
  int loginsLanded_ = 0;
  std::vector<Call> waitingForLogin_;
  // A progress save refused before any login: made again once the login's read of the slot is in.
  bool saveAfterLogin_ = false;
  // The proof plugged in, and which plug it came with (a plug that has gone unplugs only itself).
  struct ProofSlot {
    PassProof* proof = nullptr;
    int plug = 0;
  };
  std::shared_ptr<ProofSlot> proofSlot_ = std::make_shared<ProofSlot>();
};
