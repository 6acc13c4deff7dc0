// The operator console in a real browser: headless Chromium logs in to a drovik-server process
// with the operator token, finds a player, opens their ledger and marks their pending withdrawal
// paid; the game's own withdrawal history screen, reading the record from that server, shows it
// pending before and paid after.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/core/engine.h"
#include "engine/net/net_module.h"
#include "engine/storage/preference_store.h"
#include "game/resources/global_data.h"
#include "game/server/user_data.h"
#include "game/server/web_data_manager.h"
#include "game/server/web_request.h"
#include "game/ui/framework/ui_manager.h"
#include "game/ui/screens/rewards/withdraw_record_panel.h"
#include "tests/backend/server_process.h"
#include "tests/backend/signed_client.h"
#include "tests/backend/webdriver.h"
#include "tests/engine/net/test_server.h"
#include "tests/support/fixtures.h"

namespace backend_test {
namespace {

namespace fs = std::filesystem;

const std::string TOKEN = "console-browser-token-0123456789";
const std::string CODE = "console-browser-player";

class ConsoleInBrowser : public testsupport::EngineTest {
 protected:
  void SetUp() override {
    if (!Browser::Installed()) GTEST_SKIP() << Browser::NOT_INSTALLED;
    testsupport::EngineTest::SetUp();
    for (const char* key : {"tttk", "WXToken", "WechatDevCode"}) engine::PreferenceStore::DeleteProtectedKey(key);
    WebRequest::Reset();
    *UserData::inst() = UserData();
    savedUrl_ = globalData::formalUrl;

    dir_ = fs::temp_directory_path() / ("drovik-console-browser-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    fs::path tokenFile = dir_ / "operator.token";
    std::ofstream(tokenFile) << TOKEN << "\n";
    fs::permissions(tokenFile, fs::perms::owner_read | fs::perms::owner_write);
    server_ = std::make_unique<ServerProcess>((dir_ / "server.sqlite").string(), dir_, "server",
                                              std::vector<std::string>{"--operator-token-file", tokenFile.string()});
    ASSERT_GT(server_->port, 0) << server_->Errors();
  }
  void TearDown() override {
    if (!server_) return;  // skipped
    engine::Engine::Reset();  // ends the facade's transfers before the server goes
    engine::ShutdownNetModule();
    server_.reset();
    globalData::formalUrl = savedUrl_;
    *UserData::inst() = UserData();
    testsupport::EngineTest::TearDown();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(server_->port) + path; }

  // Steps the game's frames until `done` holds, for at most 20 s.
  static bool StepUntil(const std::function<bool()>& done) { return nettest::StepUntil(done) >= 0; }

  // Opens the game's withdrawal history; `another` opens a second screen beside an open one.
  static WithdrawRecordPanel* OpenHistory(bool another) {
    return UIManager::Instance()->ShowView<WithdrawRecordPanel>(UIType::Game_Withdraw_Record_View, UIViewAniType::None,
                                                                another);
  }
  // The status the history's first row shows.
  static std::string StatusShown(WithdrawRecordPanel* panel) {
    auto* row = panel->RootTransForm->GetChild(1)->gameObject()->GetComponent<WothDorwRecordItem>();
    return row ? row->transferStatusDesc->text() : "(no row)";
  }

  fs::path dir_;
  std::unique_ptr<ServerProcess> server_;
  std::string savedUrl_;
};

TEST_F(ConsoleInBrowser, AWithdrawalMarkedPaidInTheConsoleShowsAsPaidInTheGamesHistory) {
  // Through the game's signed calls: a player with four clear rewards, two passes today and one
  // pending withdrawal of 0.3 yuan (the default rules pay out only after ten minutes), and
  // another player beside them.
  SignedClient other(server_->port);
  ASSERT_EQ(other.Login("console-browser-other").code, 6000);
  ASSERT_EQ(other.Get("/pass/clear/reward", {{"amount", "700"}}).code, 6000);
  SignedClient p(server_->port);
  ASSERT_EQ(p.Login(CODE).code, 6000);
  for (const char* amount : {"1000", "1000", "1000", "500"}) ASSERT_EQ(p.Get("/pass/clear/reward", {{"amount", amount}}).code, 6000);
  ASSERT_EQ(p.Get("/pass/add/num").code, 6000);
  ASSERT_EQ(p.Get("/pass/add/num").code, 6000);
  ASSERT_EQ(p.Get("/account/withdraw/create", {{"withdrawCode", "cash03"}, {"captchaValue", "no"}}).code, 6000);
  const std::string id = p.Get("/user/info").records.value("id", "");
  ASSERT_FALSE(id.empty());

  // The game logs in as the same player; its history screen shows the withdrawal pending.
  globalData::formalUrl = Url("");
  WebDataManager::inst()->WxLogin(CODE);
  ASSERT_TRUE(StepUntil([] { return WebDataManager::inst()->RequestsInFlight() == 0; }));
  ASSERT_EQ(UserData::inst()->UserUniqueID, id);
  WithdrawRecordPanel* before = OpenHistory(false);
  ASSERT_NE(before, nullptr);
  ASSERT_TRUE(StepUntil([before] { return before->RootTransForm->childCount() == 2; }))
      << "rows: " << before->RootTransForm->childCount() - 1 << ", tip: " << before->Tipstext->text();
  EXPECT_EQ(StatusShown(before), "审核中");

  std::string why;
  std::unique_ptr<Browser> b = Browser::Start(1200, 760, &why);
  ASSERT_TRUE(b) << why;
  ASSERT_TRUE(b->Open(Url("/admin"))) << b->error;

  // A wrong token shows nothing; the right one opens the console.
  ASSERT_TRUE(b->Type("#token", TOKEN + "-wrong")) << b->error;
  ASSERT_TRUE(b->Click("#login button[type=submit]")) << b->error;
  EXPECT_TRUE(b->WaitFor("return document.getElementById('status').textContent === 'wrong token';"));
  EXPECT_EQ(b->Run("return document.getElementById('console').hidden;"), true);
  ASSERT_TRUE(b->Type("#token", TOKEN)) << b->error;
  ASSERT_TRUE(b->Click("#login button[type=submit]")) << b->error;
  ASSERT_TRUE(b->WaitFor("return !document.getElementById('console').hidden;")) << b->Run("return document.body.innerText;");
  EXPECT_EQ(b->Run("return document.querySelectorAll('#players tbody tr').length;"), 2);

  // Find the player by number, open their ledger.
  ASSERT_TRUE(b->Type("#playerId", id)) << b->error;
  ASSERT_TRUE(b->Click("#find button[type=submit]")) << b->error;
  ASSERT_TRUE(b->WaitFor("const rows = document.querySelectorAll('#players tbody tr');"
                         "return rows.length === 1 && rows[0].cells[0].textContent === '" + id + "' && "
                         "!document.body.classList.contains('busy');"));
  EXPECT_EQ(b->Run("return document.querySelector('#players tbody tr').cells[2].textContent;"), "0.0500");
  ASSERT_TRUE(b->Click("#players tbody button.ledger")) << b->error;
  ASSERT_TRUE(b->WaitFor("return document.querySelectorAll('#ledger tbody tr').length === 5 && "
                         "!document.body.classList.contains('busy');"))
      << b->Run("return document.body.innerText;");
  EXPECT_EQ(b->Run("return document.querySelector('#ledger tbody tr').cells[1].textContent;"), "withdraw");
  // Today's passes: the player's two above, and what the game's own login counted.
  nlohmann::json passes = b->Run(
      "return Array.from(document.querySelectorAll('#passes tbody tr'), r => [r.cells[0].textContent, "
      "Number(r.cells[1].textContent)]);");
  ASSERT_EQ(passes.size(), 1u) << passes;
  EXPECT_EQ(passes[0][0], id);
  EXPECT_GE(passes[0][1].get<int>(), 2);

  // The pending withdrawal is the player's; the screenshot shows the console at this point.
  nlohmann::json pending = b->Run(
      "return Array.from(document.querySelectorAll('#withdrawals tbody tr'), r => [r.dataset.withdrawal, "
      "r.cells[1].textContent, r.cells[3].textContent]);");
  ASSERT_EQ(pending.size(), 1u) << pending;
  EXPECT_EQ(pending[0][1], id);
  EXPECT_EQ(pending[0][2], "0.3000");
  const std::string withdrawal = pending[0][0];
  std::string png = b->Screenshot();
  EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8)) << b->error;
  if (const char* shot = std::getenv("DROVIK_CONSOLE_SCREENSHOT")) std::ofstream(shot, std::ios::binary) << png;

  // The buttons are in view without scrolling sideways.
  EXPECT_EQ(b->Run("const r = document.querySelector(\"#withdrawals tr[data-withdrawal='" + withdrawal +
                   "'] button.refused\").getBoundingClientRect(); return r.right <= window.innerWidth;"),
            true);

  // Marked paid: the row says so, and the server agrees.
  ASSERT_TRUE(b->Click("#withdrawals tr[data-withdrawal='" + withdrawal + "'] button.paid")) << b->error;
  EXPECT_TRUE(b->WaitFor("const s = document.querySelector(\"#withdrawals tr[data-withdrawal='" + withdrawal +
                         "'] .state\"); return s !== null && s.textContent === 'paid';"))
      << b->Run("return document.body.innerText;");
  EXPECT_EQ(b->Run("return document.getElementById('status').textContent;"), "withdrawal " + withdrawal + " marked paid");
  EXPECT_EQ(b->Run("return document.querySelectorAll('#withdrawals button').length;"), 0);
  httplib::Client admin("127.0.0.1", server_->port);
  auto left = admin.Get("/admin/api/withdrawals", {{"Authorization", "Bearer " + TOKEN}});
  ASSERT_TRUE(left);
  EXPECT_EQ(left->body, "[]");

  // The game opens its history again, in a new screen: the withdrawal is paid now.
  WithdrawRecordPanel* after = OpenHistory(true);
  ASSERT_NE(after, nullptr);
  EXPECT_NE(after, before);
  ASSERT_TRUE(StepUntil([after] { return after->RootTransForm->childCount() == 2; }))
      << "rows: " << after->RootTransForm->childCount() - 1 << ", tip: " << after->Tipstext->text();
  EXPECT_EQ(StatusShown(after), "已到账");
  EXPECT_EQ(after->RootTransForm->GetChild(1)->gameObject()->GetComponent<WothDorwRecordItem>()->cashAmount->text(),
            "红包提现：0.3元");
}

}  // namespace
}  // namespace backend_test
