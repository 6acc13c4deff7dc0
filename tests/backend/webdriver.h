// Headless Chromium driven through chromedriver's WebDriver HTTP API, for the tests of the
// operator console's page: open a page, type into and click elements, read the page through a
// script, take a screenshot. Both programs come from Debian's chromium and chromium-driver.
#pragma once

#include <httplib.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "protocol/signing.h"
#include "tests/backend/pg_cluster.h"
#include "tests/support/spawn.h"

namespace backend_test {

class Browser {
 public:
  static constexpr const char* CHROMIUM = "/usr/bin/chromium";
  static constexpr const char* DRIVER = "/usr/bin/chromedriver";
  static constexpr const char* NOT_INSTALLED =
      "headless Chromium not installed (/usr/bin/chromium and /usr/bin/chromedriver; scripts/setup installs "
      "chromium and chromium-driver)";

  // The tests that need a browser skip when this is false.
  static bool Installed() {
    return ::access(CHROMIUM, X_OK) == 0 && ::access(DRIVER, X_OK) == 0;
  }

  // A browser session with a window of `width` x `height`; nothing, with `why` set, when it
  // cannot be started.
  static std::unique_ptr<Browser> Start(int width, int height, std::string* why) {
    std::unique_ptr<Browser> b(new Browser);
    std::string pattern = (std::filesystem::temp_directory_path() / "drovik-browser-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
      *why = "cannot make a temporary folder";
      return nullptr;
    }
    b->dir_ = pattern;
    int port = PgCluster::FreePort();
    b->driver_ = testing_support::Spawn({DRIVER, "--port=" + std::to_string(port)}, b->dir_ + "/chromedriver.err");
    if (b->driver_ <= 0) {
      *why = "cannot start chromedriver";
      return nullptr;
    }
    b->http_ = std::make_unique<httplib::Client>("127.0.0.1", port);
    b->http_->set_read_timeout(30, 0);
    bool ready = false;
    for (int i = 0; i < 500 && !ready; ++i) {
      auto res = b->http_->Get("/status");
      ready = res && res->status == 200 && nlohmann::json::parse(res->body, nullptr, false)["value"].value("ready", false);
      if (!ready) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!ready) {
      *why = "chromedriver did not answer, see " + b->dir_ + "/chromedriver.err";
      return nullptr;
    }
    std::vector<std::string> args{"--headless=new", "--disable-gpu", "--disable-dev-shm-usage", "--no-first-run",
                                  "--disable-extensions", "--hide-scrollbars", "--force-device-scale-factor=1",
                                  "--window-size=" + std::to_string(width) + "," + std::to_string(height),
                                  "--user-data-dir=" + b->dir_ + "/profile"};
    // The browser opens only the test's own server on the loopback address. Chromium's sandbox
    // refuses to run as root and needs user namespaces that many build containers lack.
    args.push_back("--no-sandbox");
    nlohmann::json caps = {
        {"capabilities", {{"alwaysMatch", {{"goog:chromeOptions", {{"binary", CHROMIUM}, {"args", args}}}}}}}};
    nlohmann::json session = b->Call("POST", "/session", caps, why);
    if (!session.is_object() || !session.contains("sessionId")) {
      if (why->empty()) *why = "no browser session";
      return nullptr;
    }
    b->session_ = "/session/" + session["sessionId"].get<std::string>();
    return b;
  }

  ~Browser() {
    if (!session_.empty()) {
      std::string ignored;
      Call("DELETE", session_, nullptr, &ignored);
    }
    if (driver_ > 0) {
      ::kill(driver_, SIGTERM);
      ::waitpid(driver_, nullptr, 0);
    }
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }

  bool Open(const std::string& url) { return Ok(Call("POST", session_ + "/url", {{"url", url}}, &error)); }

  // The element the CSS selector finds first, or nothing.
  std::optional<std::string> Find(const std::string& css) {
    nlohmann::json e = Call("POST", session_ + "/element", {{"using", "css selector"}, {"value", css}}, &error);
    if (!e.is_object() || e.empty()) return std::nullopt;
    return e.begin().value().get<std::string>();
  }
  bool Type(const std::string& css, const std::string& text) {
    auto e = Find(css);
    return e && Ok(Call("POST", session_ + "/element/" + *e + "/value", {{"text", text}}, &error));
  }
  bool Click(const std::string& css) {
    auto e = Find(css);
    return e && Ok(Call("POST", session_ + "/element/" + *e + "/click", nlohmann::json::object(), &error));
  }
  // The value of `script` (a function body that returns something) run in the page.
  nlohmann::json Run(const std::string& script) {
    return Call("POST", session_ + "/execute/sync", {{"script", script}, {"args", nlohmann::json::array()}}, &error);
  }
  // Runs `script` until it returns true, for at most `seconds`.
  bool WaitFor(const std::string& script, double seconds = 10) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    do {
      if (Run(script) == true) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < end);
    return false;
  }
  // The page as a PNG file's bytes, empty when it could not be taken.
  std::string Screenshot() {
    nlohmann::json v = Call("GET", session_ + "/screenshot", nullptr, &error);
    std::string png;
    if (v.is_string()) protocol::Base64Decode(v.get<std::string>(), png);
    return png;
  }

  std::string error;  // what the last failed call said

 private:
  Browser() = default;

  static bool Ok(const nlohmann::json& v) { return !v.is_discarded(); }

  // A WebDriver command: its "value", or a discarded value with `why` set.
  nlohmann::json Call(const std::string& method, const std::string& path, const nlohmann::json& body, std::string* why) {
    httplib::Result res = method == "GET"      ? http_->Get(path)
                          : method == "DELETE" ? http_->Delete(path)
                                               : http_->Post(path, body.dump(), "application/json");
    if (!res) {
      *why = method + " " + path + ": no answer from chromedriver";
      return nlohmann::json(nlohmann::json::value_t::discarded);
    }
    nlohmann::json j = nlohmann::json::parse(res->body, nullptr, false);
    if (res->status != 200 || !j.is_object()) {
      *why = method + " " + path + ": " + std::to_string(res->status) + " " + res->body.substr(0, 300);
      return nlohmann::json(nlohmann::json::value_t::discarded);
    }
    return j.value("value", nlohmann::json());
  }

  std::string dir_;
  pid_t driver_ = -1;
  std::unique_ptr<httplib::Client> http_;
  std::string session_;
};

}  // namespace backend_test
