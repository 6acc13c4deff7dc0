// The verification panel played through the pointer and typed text: the
// local checks, answers of the real identity service (an adult and a minor,
// the stored marks and the saved progress), refusals, unreadable replies and
// no network at all,
// a second submit that replaces the first, and the reviewer identity.
#include "tests/game/login/login_fixture.h"

#include <atomic>

#include "game/login/addiction_data.h"
#include "game/login/identity_check.h"
#include "game/server/net_url.h"
#include "game/server/records.h"
#include "game/server/web_data_manager.h"
#include "game/util/date_time.h"

namespace logintest {
namespace {

// Fills the panel's two fields, taps its button and reads back the tip, the stored marks and the
// active scene. Tests that script the service call StartFakeService, which records each request in
// arrivals_ and answers through reply_ on a server thread; the adult and minor passes use the
// fixture's backend instead. Replies take real time, so tests wait with Until before asserting,
// and step fixed frame counts for tips and scene changes. The last test needs no panel and works
// on the stored counters directly.
class CertifictionPanelTest : public LoginTest {
protected:
  // A host object for a direct call to the game server.
  nettest::TestServer fake_;
  // Held by the handler while it records a request and copies reply_, and by the test thread while
  // it reads arrivals_.
  std::mutex mutex_;
  std::vector<httplib::Request> arrivals_;
  // May be left empty: the request is still recorded, and the response goes out as the server
  // prepared it.
  std::function<void(const httplib::Request&, httplib::Response&)> reply_;

  // Points the identity check at a fake service answering through reply_.
  void StartFakeService() {
    fake_.server.Post(IDENTITY_CHECK_PATH, [this](const httplib::Request& q, httplib::Response& s) {
      std::function<void(const httplib::Request&, httplib::Response&)> h;
      {
        // Released before the reply runs, because a reply may block. The two-submit test holds one
        // on a gate; under the lock that would also stall Arrivals() and the second request.
        std::lock_guard lock(mutex_);
        arrivals_.push_back(q);
        h = reply_;
      }
      if (h) h(q, s);
    });
    fake_.Start();
    // Replaces the address from SetUp, where nothing listens.
    engine::Settings::Set("identityServiceBase", fake_.Url(""));
  }
  size_t Arrivals() {
    std::lock_guard lock(mutex_);
    return arrivals_.size();
  }
  // Tap steps two frames, one for the press and one for the release, so the button has been
  // handled on return.
  void Submit() { Tap(panel->GoTobtn.get()); }
};

TEST_F(CertifictionPanelTest, LocalChecksShowTheirTipForASecondAndSendNothing) {
  // Length is counted in characters, not bytes: 张三 is six bytes in UTF-8 and passes on to the
  // number check, while six characters fail. The last row breaks both rules and expects the name's
  // tip, which fixes the order of the checks.
  struct Case {
    const char* what;
    const char* name;
    const char* id;
    const char* tip;
  } cases[] = {
      {"one character", "张", kAdultId, "请输入正确名字长度"},
      {"six characters", "张三丰李四王", kAdultId, "请输入正确名字长度"},
      {"a blank", "张 三", kAdultId, "请输入中文，不要输入特殊符合或空格"},
      {"a Latin letter", "张a三", kAdultId, "请输入中文，不要输入特殊符合或空格"},
      {"outside the range", "张三〇", kAdultId, "请输入中文，不要输入特殊符合或空格"},
      {"17 characters", "张三", "11010519900307123", "身份证号输入错误"},
      {"19 characters", "张三", "1101051990030712391", "身份证号输入错误"},
      {"a bad name hides a bad number", "a", "123", "请输入正确名字长度"},
  };
  LoadLogin();
  ToThePanel();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fill(c.name, c.id);
    Submit();
    EXPECT_TRUE(TipShown());
    EXPECT_EQ(Tip(), c.tip);
    EXPECT_EQ(panel->idInput->text(), c.id) << "nothing was sent: the number is kept";
    // An empty routine means that no check is running.
    EXPECT_FALSE(panel->verifyRoutine);
    if (std::string(c.what) == "a blank") Shot("verify_name_tip");
    // With the two frames of Submit this comes to about 60, just before the tip goes; the four
    // frames below carry it past the limit. The case then ends with no tip left to be mistaken for
    // the next one's.
    Frames(58);
    EXPECT_TRUE(TipShown());
    Frames(4);
    EXPECT_FALSE(TipShown()) << "gone after a second";
  }
  EXPECT_EQ(engine::PreferenceStore::GetInt("RealName", 0), 0);
}

TEST_F(CertifictionPanelTest, EighteenCharactersOfAnyKindGoToTheService) {
  StartFakeService();
  // The success code with valid 0: the service worked but did not confirm the identity, so the
  // refusal tip is expected and not the network one.
  reply_ = [](const httplib::Request&, httplib::Response& s) {
    s.set_content(R"({"code":"6000","msg":"ok","records":{"valid":0,"birthday":"","adult":0}})", "application/json");
  };
  LoadLogin();
  ToThePanel();
  Fill("张三", "abcdefghijklmnopqr");
  Submit();
  EXPECT_EQ(panel->idInput->text(), "") << "the shown number is cleared when the check is sent";
  ASSERT_TRUE(Until([&] { return Tip() == "认证失败"; }));
  EXPECT_EQ(Arrivals(), 1u);
  // Held to the end of the test, since q refers into arrivals_ and another push_back could move
  // its elements.
  std::lock_guard lock(mutex_);
  const httplib::Request& q = arrivals_[0];
  EXPECT_EQ(q.get_header_value("Content-Type"), "application/json;charset=utf-8");
  // rfind with position 0 is a prefix test. It pins the field order of the raw text, which the
  // parsed object below does not keep.
  EXPECT_EQ(q.body.rfind(R"({"packageName":"com.drovik.game","name":"张三","cardNo":"abcdefghijklmnopqr",)", 0), 0u)
      << q.body;
  auto body = nlohmann::json::parse(q.body);
  // The distinct id is not known beforehand, so it is read from the body and the signature
  // recomputed with it.
  EXPECT_EQ(body["sign"], IdentitySign(kSignKey, kPackage, "张三", "abcdefghijklmnopqr", body["shushuDistinctId"]));
  EXPECT_EQ(q.body.find(kSignKey), std::string::npos) << "the key is never sent";
}

TEST_F(CertifictionPanelTest, AnAdultPassesTheRealServiceAndTheProgressIsSavedVerified) {
  StartBackend();
  // Starts recording before the login, so the key search at the end covers the login as well as
  // the check.
  testsupport::LogRecorder log;
  LogInToTheGameServer();
  const std::string token = engine::PreferenceStore::GetProtectedString("WXToken");
  ASSERT_FALSE(token.empty());
  LoadLogin();  // a stored token: straight to the progress, then the panel
  Frames(125);
  ASSERT_TRUE(Shown(login->CertifictionPanel));
  Fill("张三", kAdultId);
  Shot("verify_filled");
  Submit();
  ASSERT_TRUE(Until([] { return SceneName() == "Game"; }));
  EXPECT_EQ(engine::PreferenceStore::GetInt("RealName", 0), 1);
  EXPECT_EQ(engine::PreferenceStore::GetProtectedString("WXToken"), token)
      << "the game server's token of the earlier login is kept";
  EXPECT_TRUE(UserData::inst()->IndulgeStatus);
  // The scene can change before the save has arrived; reading the slot earlier could find it empty
  // or old.
  ASSERT_TRUE(Until([] { return WebDataManager::inst()->RequestsInFlight() == 0; }));
  // Parsing without exceptions turns bad or empty text into a discarded value, so the assertion
  // below reports it. ServerSlot1 gives empty text when the records cannot be read.
  const nlohmann::json saved = nlohmann::json::parse(ServerSlot1(), nullptr, false);
  ASSERT_TRUE(saved.is_object()) << "the progress document is on the server";
  EXPECT_EQ(saved["userSave"]["indulgeStatus"], true);
  for (auto& [type, line] : log.lines) EXPECT_EQ(line.find(kSignKey), std::string::npos) << line;
}

TEST_F(CertifictionPanelTest, AMinorSeesTheNoticeWithBothMarksAlreadyStored) {
  StartBackend();
  LoadLogin();
  ToThePanel();
  // Born 2015-06-01 and judged on the backend's fixed day, 2026-12-24, the holder is eleven
  // whatever the real date is.
  Fill("李四", kMinorId);
  Submit();
  ASSERT_TRUE(Until([&] { return Shown(panel->nonageTips); }));
  EXPECT_EQ(engine::PreferenceStore::GetInt("RealName", 0), 1);
  EXPECT_EQ(engine::PreferenceStore::GetProtectedString("WXToken"), "1") << "a first start: no token before";
  EXPECT_TRUE(UserData::inst()->IndulgeStatus);
  // Sixty frames without input show that the notice does not move on by itself.
  Frames(60);
  EXPECT_EQ(SceneName(), "Login") << "the player enters with the notice's button";
  Shot("verify_minor_notice");
  Tap(panel->Cancelbtn.get());
  Frames(1);
  EXPECT_EQ(SceneName(), "Game");
}

// A readable refusal says the identity failed; a reply nobody could have
// meant (empty, not JSON, of the wrong shape, a server error) says the
// network failed, so the player tries again instead of doubting the card.
TEST_F(CertifictionPanelTest, RefusalsAndUnreadableRepliesShowAFailureAndStoreNothing) {
  const backend::IdentityConfig service{kPackage, kSignKey, [] { return kToday; }};
  // The table keeps references to these two strings, so they must outlive it.
  const std::string refused = "认证失败", network = "网络异常，请稍后重试";
  // Passing takes both code 6000 and valid 1. The row with status 500 carries a body that would
  // otherwise pass, so the status has to count as well.
  struct Case {
    const char* what;
    int status;
    std::string body;  // "real": the identity service's own answer
    const std::string& tip;
  } cases[] = {
      {"a wrong check character", 200, "real", refused},
      {"another code", 200, R"({"code":"4003","msg":"bad signature","records":null})", refused},
      {"valid 1 without success", 200, R"({"code":"5001","msg":"x","records":{"valid":1,"adult":1}})", refused},
      {"an empty reply", 200, "", network},
      {"not JSON", 200, "<html>Bad Gateway</html>", network},
      {"an array", 200, "[6000]", network},
      {"valid of the wrong shape", 200, R"({"code":"6000","records":{"valid":"yes","adult":1}})", network},
      {"a server error", 500, R"({"code":"6000","records":{"valid":1,"adult":1}})", network},
  };
  StartFakeService();
  LoadLogin();
  ToThePanel();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Captures the current case by reference. Replacing it each round relies on the wait below,
    // which lets the previous check finish first.
    reply_ = [&](const httplib::Request& q, httplib::Response& s) {
      s.status = c.status;
      s.set_content(c.body == "real" ? backend::IdentityCheckReply(q.body, service) : c.body, "application/json");
    };
    // Arrivals add up over the cases, so each round compares with its own starting count.
    const size_t before = Arrivals();
    Fill("张三", kBadId);
    Submit();
    // The arrival alone is too early, as the panel has not yet handled the answer; the ended
    // routine alone could also mean that nothing was sent.
    ASSERT_TRUE(Until([&] { return Arrivals() == before + 1 && !panel->verifyRoutine; }));
    EXPECT_TRUE(TipShown());
    EXPECT_EQ(Tip(), c.tip);
    EXPECT_EQ(panel->nameInput->text(), "张三") << "the name is kept";
    EXPECT_EQ(panel->idInput->text(), "");
    if (c.status == 200 && c.body == "") Shot("verify_failed");
    Frames(125);
    EXPECT_FALSE(TipShown()) << "gone after two seconds";
    EXPECT_TRUE(Shown(login->CertifictionPanel)) << "open for another try";
  }
  EXPECT_EQ(engine::PreferenceStore::GetInt("RealName", 0), 0);
  EXPECT_EQ(engine::PreferenceStore::GetProtectedString("WXToken"), "");
  EXPECT_FALSE(UserData::inst()->IndulgeStatus);
  EXPECT_EQ(SceneName(), "Login");
}

TEST_F(CertifictionPanelTest, WithoutANetworkTheCheckSaysSoAndNotThatTheIdentityFailed) {
  // Nothing listens at the service's address.
  engine::Settings::Set("identityServiceBase", "http://127.0.0.1:9");
  LoadLogin();
  ToThePanel();
  Fill("张三", kAdultId);
  Submit();
  // No request can be counted here, and an idle panel would satisfy this wait too; the tip checked
  // next shows that a check ran and failed.
  ASSERT_TRUE(Until([&] { return !panel->verifyRoutine; }));
  EXPECT_TRUE(TipShown());
  EXPECT_EQ(Tip(), "网络异常，请稍后重试");
  Shot("verify_no_network");
  Frames(125);
  EXPECT_FALSE(TipShown()) << "gone after two seconds";
  EXPECT_TRUE(Shown(login->CertifictionPanel)) << "open for another try";
  EXPECT_EQ(engine::PreferenceStore::GetInt("RealName", 0), 0);
  EXPECT_EQ(SceneName(), "Login");
}

TEST_F(CertifictionPanelTest, ASecondQuickSubmitReplacesTheFirstCheck) {
  const backend::IdentityConfig service{kPackage, kSignKey, [] { return kToday; }};
  // One gate per request, chosen by the ID number in the body, lets the test decide which answer
  // comes back first.
  nettest::Gate first, second;
  StartFakeService();
  reply_ = [&](const httplib::Request& q, httplib::Response& s) {
    (q.body.find(kMinorId) != std::string::npos ? first : second).Wait();
    s.set_content(backend::IdentityCheckReply(q.body, service), "application/json");
  };
  LoadLogin();
  ToThePanel();
  Fill("张三", kMinorId);
  Submit();
  // The first request must have reached the service before the second submit, or its late answer
  // would not be exercised.
  ASSERT_TRUE(Until([&] { return Arrivals() == 1; }));
  // Only the number is typed again: sending cleared it, while the name stays in its field.
  Retype(panel->idInput.get(), kAdultId);
  Submit();
  ASSERT_TRUE(Until([&] { return Arrivals() == 2; }));
  first.Open();  // the minor's answer comes back first, for a check that was stopped
  // Gives the late answer time to arrive, so that its lack of effect means something.
  Frames(30);
  EXPECT_FALSE(Shown(panel->nonageTips));
  EXPECT_EQ(engine::PreferenceStore::GetInt("RealName", 0), 0);
  second.Open();
  ASSERT_TRUE(Until([] { return SceneName() == "Game"; })) << "the adult's answer counts";
  EXPECT_EQ(engine::PreferenceStore::GetInt("RealName", 0), 1);
}

TEST_F(CertifictionPanelTest, TheReviewerIdentityPassesWithoutTheServiceAndStoresNothing) {
  StartFakeService();
  // An empty reply cannot pass the check, so entering the game later must come from the reviewer
  // pair and not from the service.
  reply_ = [](const httplib::Request&, httplib::Response& s) { s.set_content("", "application/json"); };
  const char* reviewerId = "R00000000000000001";
  engine::Settings::Set("reviewerName", "审核员");
  LoadLogin();
  ToThePanel();
  // Only one of the pair set: no identity skips the service.
  Fill("审核员", reviewerId);
  Submit();
  ASSERT_TRUE(Until([&] { return Arrivals() == 1 && !panel->verifyRoutine; }));

  engine::Settings::Set("reviewerIdNumber", reviewerId);
  // The name matches and the number differs in its last digit, so a match on the name alone still
  // goes to the service.
  Fill("审核员", "R00000000000000002");  // not the reviewer's number
  Submit();
  ASSERT_TRUE(Until([&] { return Arrivals() == 2 && !panel->verifyRoutine; }));

  Fill("审核员", reviewerId);
  panel->GoTobtn->Press();  // as a tap, but the scene is still here to look at
  EXPECT_EQ(Tip(), "认证成功");
  EXPECT_FALSE(Shown(login->CertifictionPanel));
  Frames(1);
  EXPECT_EQ(SceneName(), "Game");
  // Still the two requests from the failed tries: the matching pair sent none.
  EXPECT_EQ(Arrivals(), 2u);
  EXPECT_EQ(engine::PreferenceStore::GetInt("RealName", 0), 0) << "asked again at the next start";
  EXPECT_EQ(engine::PreferenceStore::GetProtectedString("WXToken"), "");
}

TEST(AddictionData, CountersInThePreferenceStore) {
  // This test has no fixture to clear the store, so it removes both keys itself, before and after.
  engine::PreferenceStore::DeleteKey("verifyTime");
  engine::PreferenceStore::DeleteKey("verifyDate");
  EXPECT_EQ(addictionData::getVerifyTime(), 0);
  // With no date stored the getter still returns text that parses as a date, not an empty string.
  const std::string now = addictionData::getVerifyDate();
  EXPECT_TRUE(DateTime::TryParse(now).has_value()) << now;
  addictionData::SetVerifyTime(3);
  addictionData::saveVerifyDate("2026-12-01 08:00:00");
  EXPECT_EQ(addictionData::getVerifyTime(), 3);
  EXPECT_EQ(addictionData::getVerifyDate(), "2026-12-01 08:00:00");
  engine::PreferenceStore::DeleteKey("verifyTime");
  engine::PreferenceStore::DeleteKey("verifyDate");
}

}  // namespace
}  // namespace logintest
