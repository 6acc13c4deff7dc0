/*
 * Takes the identity form from typed text to a stored pass. submit runs the local checks in order
 * and stops at the first failure; the reviewer pair skips the service, and any other pair goes to
 * SendToVerify, which signs it and starts VerifyRoutine. That coroutine sorts the outcome into
 * adult, minor, refusal or no usable answer, and stores a pass for the first two. verifyRoutine
 * and tipRoutine_ hold the running coroutines, so that a new check or tip can stop the one before.
 */
#include "game/login/certifiction_panel.h"

#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/net/http_request.h"
#include "engine/storage/preference_store.h"
#include "game/login/identity_check.h"
#include "game/sdk/analytics_manager.h"
#include "game/server/user_data.h"
#include "game/server/web_data_manager.h"
#include "game/util/utf16.h"
#include "game/util/funnel.h"

namespace {
constexpr int GAME_SCENE = 1;
constexpr const char* kTokenKey = "WXToken";  // protected: the game server's bearer token
constexpr const char* kRealNameKey = "RealName";
constexpr const char* kJsonType = "application/json;charset=utf-8";
constexpr double kCheckTimeoutSeconds = 15;
constexpr size_t kMaxReplyBytes = 64 * 1024;
}  // namespace

void CertifictionPanel::OnActive() {
  // Listeners add up, so binding again on a later activation would make one tap submit twice.
  if (bound_) return;
  bound_ = true;
  if (GoTobtn) GoTobtn->onClick.AddListener([this] { submit(); });
  if (Cancelbtn)
    Cancelbtn->onClick.AddListener([this] {
      if (nonageTips) nonageTips->SetActive(false);
      engine::PreferenceStore::SetInt(kRealNameKey, 1);
      engine::SceneManager::LoadScene(GAME_SCENE);
    });
}

std::string CertifictionPanel::TypedName() const { return nameInput ? nameInput->text() : ""; }
std::string CertifictionPanel::TypedId() const { return idInput ? idInput->text() : ""; }

bool CertifictionPanel::isChinese(char16_t c) { return c >= u'\u4E00' && c <= u'\u9FA5'; }

bool CertifictionPanel::checkString(const std::u16string& ch) {
  // An empty string passes; checkNameInput rules it out by length first.
  for (char16_t c : ch)
    if (!isChinese(c)) return false;
  return true;
}

bool CertifictionPanel::checkNameInput() {
  const std::u16string name = utf16::FromUtf8(TypedName());
  // The length counts UTF-16 units, not UTF-8 bytes: a name of three Chinese characters is 9 bytes
  // but counts as 3. "Li" passes here and fails the character check below.
  if (name.size() < 2 || name.size() > 5) {
    SetTip("请输入正确名字长度");
    return false;
  }
  if (!checkString(name)) {
    SetTip("请输入中文，不要输入特殊符合或空格");
    return false;
  }
  return true;
}

// Tests the length alone and sets no tip; submit supplies the text. Whether the number is real is
// left to the service.
bool CertifictionPanel::checkIDInput() { return utf16::FromUtf8(TypedId()).size() == 18; }

void CertifictionPanel::submit() {
  if (!checkNameInput()) {
    ShowTips(INPUT_TIP_SECONDS);
    return;
  }
  if (!checkIDInput()) {
    SetTip("身份证号输入错误");
    ShowTips(INPUT_TIP_SECONDS);
    return;
  }
  const std::string name = TypedName(), id = TypedId();
  if (IdentityCheckSettings::Current().IsReviewer(name, id)) {
    HidePanel();
    return;
  }
  SendToVerify(name, id);
}

void CertifictionPanel::SendToVerify(const std::string& name, const std::string& id) {
  // One snapshot supplies the key, the package name and the address, so the signature and the body
  // agree on the package name.
  const IdentityCheckSettings settings = IdentityCheckSettings::Current();
  const std::string distinct = VantorSDK::AnalyticsManager::getThinkDataDistinctId();
  const std::string sign = IdentitySign(settings.identitySignKey, settings.identityPackageName, name, id, distinct);
  std::string body = IdentityRequestBody(settings.identityPackageName, name, id, distinct, sign);
  // The body already holds the number and id refers to submit's own copy, so clearing the field
  // loses nothing here. Another try needs the number typed again.
  if (idInput) idInput->SetText("");
  if (verifyRoutine) StopCoroutine(verifyRoutine);
  verifyRoutine = StartCoroutine(VerifyRoutine(std::move(body), settings.CheckUrl()));
}

// Both strings are taken by value because the coroutine outlives the call that started it;
// references to SendToVerify's locals would dangle after the first wait.
engine::Routine CertifictionPanel::VerifyRoutine(std::string body, std::string url) {
  engine::HttpRequest request = engine::HttpRequest::Post(url, std::move(body), kJsonType);
  request.SetTimeout(kCheckTimeoutSeconds);
  request.SetMaxResponseBytes(kMaxReplyBytes);
  request.SetOwner(this);
  co_await request.SendWebRequest();

  // Stays empty both when the request fails and when the reply cannot be read, so the two share
  // the last branch below. The log tells them apart.
  std::optional<result> reply;
  if (request.result() != engine::HttpRequest::Result::Success) {
    engine::Debug::LogWarning("LOGIN: the identity check did not finish: " + request.error());
  } else {
    std::string why;
    reply = ReadIdentityReply(request.downloadHandler() ? request.downloadHandler()->text() : "", &why);
    if (!reply) engine::Debug::LogWarning("LOGIN: unreadable identity reply: " + why);
  }
  if (reply && IdentityCheckPassed(*reply)) {
    // Reached for minors too: adult 0 reports false, any other value true.
    Funnel::Reached(Funnel::VERIFICATION_PASSED, {{"adult", reply->records.adult != 0}});
    UserData::inst()->IndulgeStatus = true;
    UserData::inst()->SaveUserContent1();
    if (reply->records.adult != 0) {
      Hide();
    } else {
      if (nonageTips) nonageTips->SetActive(true);
      // The minor's pass is stored as soon as the notice is up, but entering the game waits for
      // the notice's button.
      StorePassed();
    }
  } else if (reply) {
    engine::Debug::Log("LOGIN: identity check refused (code " + reply->code + ")");
    SetTip("认证失败");
    ShowTips(FAIL_TIP_SECONDS);
  } else {
    // No answer, or none the service could have meant: the player is told to
    // try again, not that the identity was refused.
    SetTip(NETWORK_FAILURE_TIP);
    ShowTips(FAIL_TIP_SECONDS);
  }
  // Clears the handle of the finished check, so the next submit finds nothing to stop.
  verifyRoutine = {};
}

void CertifictionPanel::StorePassed() {
  engine::PreferenceStore::SetInt(kRealNameKey, 1);
  // "1" marks a player who has passed the login screen. A real token of the
  // game server (from an earlier login) is kept: overwriting it would sign
  // the player out of the server.
  if (engine::PreferenceStore::GetProtectedString(kTokenKey).empty())
    engine::PreferenceStore::SetProtectedString(kTokenKey, "1");
}

void CertifictionPanel::Hide() {
  SetTip("认证成功");
  StorePassed();
  WebDataManager::inst()->DoRequestPermissions();
}

void CertifictionPanel::HidePanel() {
  Funnel::Reached(Funnel::VERIFICATION_PASSED, {{"reviewer", true}});
  SetTip("认证成功");
  ShowTips(INPUT_TIP_SECONDS);
  gameObject()->SetActive(false);
  WebDataManager::inst()->DoRequestPermissions();
}

void CertifictionPanel::SetTip(const std::string& text) {
  if (Tips) Tips->SetText(text);
}

void CertifictionPanel::ShowTips(float seconds) {
  // The box that is shown and hidden is the tip line's parent; without one there is nothing to
  // show.
  if (!Tips || !Tips->transform()->parent()) return;
  Tips->transform()->parent()->gameObject()->SetActive(true);
  // The old timer must go, or it would close the new tip early: a 2 s tip followed 1.5 s later by
  // a 1 s tip would vanish after 0.5 s.
  if (tipRoutine_) StopCoroutine(tipRoutine_);
  tipRoutine_ = StartCoroutine(HideTipsAfter(seconds));
}

engine::Routine CertifictionPanel::HideTipsAfter(float seconds) {
  co_await engine::WaitForSeconds(seconds);
  // Checked again because the tip line or its parent may have gone during the wait.
  if (Tips && Tips->transform()->parent()) Tips->transform()->parent()->gameObject()->SetActive(false);
}
