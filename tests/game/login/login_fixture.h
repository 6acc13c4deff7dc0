// The login scene as a player meets it: the real scene file loaded on a
// 540x960 screen, taps and typing through the simulated pointer and text
// input, a fresh preference store, and the identity settings pointed at a
// server the test starts on a free loopback port. With DROVIK_LOGIN_SHOTS
// set to a folder, Shot(name) saves the screen there as name.png.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "backend/game_server.h"
#include "backend/identity_service.h"
#include "backend/sqlite_storage.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/input/input.h"
#include "engine/platform/settings.h"
#include "engine/render/camera.h"
#include "engine/render/graphics.h"
#include "engine/render/screen.h"
#include "engine/storage/preference_store.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/rect_transform_utility.h"
#include "game/login/certifiction_panel.h"
#include "game/login/login_panel.h"
#include "game/resources/global_data.h"
#include "game/server/net_url.h"
#include "game/server/records.h"
#include "game/server/user_data.h"
#include "game/server/web_request.h"
#include "tests/engine/net/test_server.h"
#include "tests/support/fixtures.h"

namespace logintest {

using engine::TextInputEvent;

inline constexpr const char* kSignKey = "0f1e2d3c4b5a69788796a5b4c3d2e1f0";
inline constexpr const char* kPackage = "com.drovik.game";
inline constexpr backend::CivilDate kToday{2026, 12, 24};
inline constexpr const char* kAdultId = "110105199003071239";  // born 1990-03-07
inline constexpr const char* kMinorId = "110105201506011238";  // born 2015-06-01
inline constexpr const char* kBadId = "110105199003071238";    // wrong check character

// The reference backend (game server and identity service) on a free port.
class Backend {
public:
  bool Start(const std::string& name, std::string& error) {
    dbPath_ = (std::filesystem::temp_directory_path() /
               ("drovik-login-" + std::to_string(::getpid()) + "-" + name + ".sqlite"))
                  .string();
    std::filesystem::remove(dbPath_);
    storage_ = backend::SqliteStorage::Open(dbPath_, &error);
    if (!storage_) return false;
    backend::ServerConfig config;
    config.identity = {kPackage, kSignKey, [] { return kToday; }};
    server_ = std::make_unique<backend::GameServer>(*storage_, backend::EconomyRules{}, config);
    if (!server_->Bind(&error)) return false;
    server_->Start();
    return true;
  }
  ~Backend() {
    if (server_) server_->Stop();
    server_.reset();
    storage_.reset();
    if (!dbPath_.empty()) std::filesystem::remove(dbPath_);
  }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(server_->Port()); }

private:
  std::string dbPath_;
  std::unique_ptr<backend::SqliteStorage> storage_;
  std::unique_ptr<backend::GameServer> server_;
};

// Runs request routines in tests.
class Host : public engine::Component {
  DROVIK_COMPONENT(Host)
};

class LoginTest : public testsupport::EngineTest {
protected:
  static constexpr int W = 540, H = 960;

  void SetUp() override {
    EngineTest::SetUp();
    engine::Screen::SetResolution(W, H);
    engine::PreferenceStore::DeleteKey("RealName");
    for (const char* key : {"WXToken", "tttk"}) engine::PreferenceStore::DeleteProtectedKey(key);
    WebRequest::Reset();
    UserData::inst()->IndulgeStatus = false;
    engine::Settings::Set("identityPackageName", kPackage);
    engine::Settings::Set("identitySignKey", kSignKey);
    engine::Settings::Set("reviewerName", "");
    engine::Settings::Set("reviewerIdNumber", "");
    engine::Settings::Set("identityServiceBase", "http://127.0.0.1:9");  // nothing listens: tests that call set it
    if (const char* dir = std::getenv("DROVIK_LOGIN_SHOTS")) shotDir_ = dir;
  }
  void TearDown() override {
    if (!shotDir_.empty()) engine::Graphics::DisableOffscreen();
    EngineTest::TearDown();
    engine::Screen::SetResolution(450, 800);
  }

  // Starts the reference backend and points the game server and the identity check at it.
  void StartBackend() {
    std::string error;
    ASSERT_TRUE(backend_.Start(::testing::UnitTest::GetInstance()->current_test_info()->name(), error)) << error;
    globalData::formalUrl = backend_.Url();
    engine::Settings::Set("identityServiceBase", backend_.Url());
  }

  // Logs in to the game server with a WeChat code, as a player did on an
  // earlier start: the token and the signing key are stored.
  void LogInToTheGameServer() {
    bool done = false;
    int code = 0;
    auto* host = engine::GameObject::Create("host")->AddComponent<Host>();
    host->StartCoroutine(WebRequest::inst()->PostQueue(
        WebParams{{"code", "dev-code-login"}}, NetUrl::wxLoginUrl,
        [&](int c, const std::string&, const nlohmann::json&, const LooseValue&) { done = true, code = c; }));
    ASSERT_TRUE(Until([&] { return done; }));
    ASSERT_EQ(code, 6000);
    engine::Destroy(host->gameObject());
  }
  // Slot 1 of the player's server texts, read back from the game server.
  std::string ServerSlot1() {
    bool done = false;
    nlohmann::json records;
    auto* host = engine::GameObject::Create("host")->AddComponent<Host>();
    host->StartCoroutine(
        WebRequest::inst()->GetQueue(std::nullopt, NetUrl::userContentUrl,
                                     [&](int c, const std::string&, const nlohmann::json& r, const LooseValue&) {
                                       done = true, records = c == 6000 ? r : nullptr;
                                     }));
    EXPECT_TRUE(Until([&] { return done; }));
    UserContentInfoRecords slots;
    if (!ReadRecords(records, slots, "UserContentInfoRecords")) return "";
    return slots.content1;
  }

  // Loads the login scene (it is built at the end of the frame) and finds its screens.
  void LoadLogin() {
    ASSERT_TRUE(engine::SceneManager::LoadScene(0));
    Frames(1);
    ASSERT_EQ(engine::SceneManager::GetActiveScene().name, "Login");
    login = engine::FindObjectOfType<LoginPanel>();
    ASSERT_NE(login, nullptr);
    ASSERT_TRUE(login->CertifictionPanel);
    panel = login->CertifictionPanel->GetComponent<CertifictionPanel>();
    ASSERT_NE(panel, nullptr);
    if (!shotDir_.empty()) ASSERT_TRUE(engine::Graphics::EnableOffscreen(W, H));
  }

  static bool Shown(const engine::Component* c) { return c && c->gameObject()->activeInHierarchy(); }
  static bool Shown(const engine::Ref<engine::GameObject>& go) { return go && go->activeInHierarchy(); }
  bool TipShown() const { return Shown(panel->Tips) && panel->Tips->transform()->parent()->gameObject()->activeSelf(); }
  std::string Tip() const { return panel->Tips->text(); }
  static std::string SceneName() { return engine::SceneManager::GetActiveScene().name; }

  // The centre of a widget in screen pixels.
  static engine::Vector2 Centre(const engine::Component* c) {
    auto* rt = dynamic_cast<engine::RectTransform*>(c->transform());
    engine::Vector3 corners[4];
    rt->GetWorldCorners(corners);
    const engine::Vector3 mid = (corners[0] + corners[2]) * 0.5f;
    auto* canvas = engine::FindObjectOfType<engine::Canvas>();
    return engine::RectTransformUtility::WorldToScreenPoint(canvas->worldCamera.get(), mid);
  }
  static void Tap(const engine::Component* c) {
    ASSERT_NE(c, nullptr);
    const engine::Vector2 p = Centre(c);
    engine::Input::SimulatePointerDown(p);
    Frames(1);
    engine::Input::SimulatePointerUp(p);
    Frames(1);
  }
  // Taps the field, types `text` and ends the edit with Return.
  static void Type(engine::InputField* field, const std::string& text) {
    Tap(field);
    ASSERT_TRUE(field->isFocused());
    engine::Input::SimulateText({TextInputEvent::Kind::Text, text, 0});
    Frames(1);
    engine::Input::SimulateText({TextInputEvent::Kind::Return, "", 0});
    Frames(1);
  }
  // Replaces what a field holds (Backspace over the old text first).
  static void Retype(engine::InputField* field, const std::string& text) {
    Tap(field);
    for (int i = engine::Utf8Length(field->text()); i > 0; --i)
      engine::Input::SimulateText({TextInputEvent::Kind::Backspace, "", 0});
    engine::Input::SimulateText({TextInputEvent::Kind::Text, text, 0});
    Frames(1);
    engine::Input::SimulateText({TextInputEvent::Kind::Return, "", 0});
    Frames(1);
  }
  // The first launch up to the verification panel: tick, start, the progress.
  void ToThePanel() {
    Tap(login->BeginToggle.get());
    Tap(login->BeginBtn.get());
    Frames(130);
    ASSERT_TRUE(Shown(login->CertifictionPanel));
  }
  void Fill(const std::string& name, const std::string& id) {
    Retype(panel->nameInput.get(), name);
    Retype(panel->idInput.get(), id);
  }
  // Steps until `done` (network replies take real time); false after the bound.
  static bool Until(const std::function<bool()>& done) { return nettest::StepUntil(done) >= 0; }

  // Draws the current screen into shotDir/name.png when shots are asked for.
  void Shot(const std::string& name) {
    if (shotDir_.empty()) return;
    Frames(1);
    EXPECT_TRUE(engine::Graphics::SavePNG(shotDir_ + "/" + name + ".png"));
  }

  LoginPanel* login = nullptr;
  CertifictionPanel* panel = nullptr;
  Backend backend_;

private:
  std::string shotDir_;
};

}  // namespace logintest
