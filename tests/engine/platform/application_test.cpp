/*
 * Checks which addresses Application::OpenURL lets through to the opener, how the desktop opener
 * starts xdg-open, and that quitting and setting the data folder take effect. The address tests
 * install a recording lambda as the opener, so they see what would be handed over and start
 * nothing. The desktop tests point PATH at a temporary folder instead. Opener, PATH, quit flag and
 * data path belong to the whole process, so the tests restore or clear them when done.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/core/engine.h"
#include "engine/platform/application.h"
#include "tests/support/fixtures.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// Replaces the opener with one that records what reaches it.
class OpenUrlTest : public testsupport::EngineTest {
protected:
  void SetUp() override {
    EngineTest::SetUp();
    // The lambda holds this, so it must not stay installed once the fixture is gone; TearDown puts
    // back the opener returned here.
    previous_ = Application::SetUrlOpener([this](const std::string& url) {
      handed.push_back(url);
      return openerSucceeds;
    });
  }
  void TearDown() override {
    Application::SetUrlOpener(previous_);
    EngineTest::TearDown();
  }
  std::vector<std::string> handed;
  bool openerSucceeds = true;

private:
  Application::UrlOpener previous_;
};

struct UrlCase {
  std::string label;
  std::string url;
  bool accepted;
};

class UrlSchemes : public OpenUrlTest, public ::testing::WithParamInterface<UrlCase> {};

TEST_P(UrlSchemes, OnlyWebAndMailAddressesReachTheOpener) {
  const UrlCase& c = GetParam();
  testsupport::LogRecorder log;
  EXPECT_EQ(Application::OpenURL(c.url), c.accepted);
  EXPECT_EQ(handed, c.accepted ? std::vector<std::string>{c.url} : std::vector<std::string>{});
  ASSERT_EQ(Application::OpenedUrls().size(), 1u) << "every call is recorded";
  EXPECT_EQ(Application::OpenedUrls()[0].url, c.url);
  EXPECT_EQ(Application::OpenedUrls()[0].accepted, c.accepted);
  EXPECT_EQ(log.Contains("APP: refused to open"), !c.accepted);
  // Matters most for the Newline case, whose refusal must not spill onto a second log line.
  for (auto& [type, line] : log.lines) EXPECT_EQ(line.find('\n'), std::string::npos) << "control characters are escaped";
}

// Shell characters are accepted because the desktop opener passes the address as one argument, as
// DesktopOpenerTest checks. The Nul case states its length of 22 (20 characters up to the last
// slash, the NUL and the x); without it the string would end at the NUL and be an ordinary
// address.
INSTANTIATE_TEST_SUITE_P(
    Addresses, UrlSchemes,
    ::testing::Values(UrlCase{"Https", "https://example.org/terms?lang=zh", true},
                      UrlCase{"Http", "http://127.0.0.1:8080/privacy", true},
                      UrlCase{"UpperCaseScheme", "HTTPS://EXAMPLE.ORG", true},
                      UrlCase{"Mailto", "mailto:help@example.org?subject=Hi&body=Drovik", true},
                      UrlCase{"MailtoWithSpaces", "mailto:help@example.org?subject=two words", true},
                      UrlCase{"ShellCharacters", "https://example.org/a;$(touch x)`id`", true},
                      UrlCase{"File", "file:///etc/passwd", false}, UrlCase{"Javascript", "javascript:alert(1)", false},
                      UrlCase{"Intent", "intent://scan/#Intent;end", false}, UrlCase{"Ftp", "ftp://example.org", false},
                      UrlCase{"NoScheme", "example.org", false}, UrlCase{"OptionLike", "--help", false},
                      UrlCase{"Empty", "", false}, UrlCase{"NoHost", "https://", false},
                      UrlCase{"EmptyHost", "http:///etc", false},
                      UrlCase{"Newline", "https://example.org/\nrm -rf ~", false},
                      UrlCase{"Delete", std::string("https://example.org/") + char(0x7f), false},
                      UrlCase{"Nul", std::string("https://example.org/\0x", 22), false}),
    [](const auto& info) { return info.param.label; });

TEST_F(OpenUrlTest, AnOpenerThatCannotStartIsReportedAsFailure) {
  openerSucceeds = false;
  EXPECT_FALSE(Application::OpenURL("https://example.org"));
  ASSERT_EQ(Application::OpenedUrls().size(), 1u);
  // The address itself was fine, so accepted stays true; only the return value tells that nothing
  // was started.
  EXPECT_TRUE(Application::OpenedUrls()[0].accepted);
}

TEST(HeadlessOpener, RecordsButStartsNoBrowser) {
  testsupport::LogRecorder log;
  Application::ClearOpenedUrls();
  EXPECT_TRUE(Application::OpenURL("https://example.org/terms"));
  EXPECT_TRUE(log.Contains("APP: headless run; not opening https://example.org/terms"));
  EXPECT_EQ(Application::OpenedUrls().size(), 1u);
  Application::ClearOpenedUrls();
}

// The desktop opener against a stand-in `xdg-open` on PATH that writes the
// arguments it was given, one per line.
class DesktopOpenerTest : public ::testing::Test {
protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("drovik-opener-" + std::to_string(::getpid()));
    fs::create_directories(dir_ / "bin");
    fs::create_directories(dir_ / "empty");
    const fs::path script = dir_ / "bin/xdg-open";
    // The arguments go to args.tmp and are then renamed, so args appears only when complete and
    // ArgsWritten cannot read half of it. The temporary stream closes at the end of this
    // statement, before the script can be run.
    std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" << (dir_ / "args.tmp").string()
                          << "\"\nmv \"" << (dir_ / "args.tmp").string() << "\" \"" << (dir_ / "args").string() << "\"\n";
    fs::permissions(script, fs::perms::owner_all);
    oldPath_ = std::getenv("PATH") ? std::getenv("PATH") : "";
  }
  void TearDown() override {
    setenv("PATH", oldPath_.c_str(), 1);
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  // The stand-in runs detached; wait for what it wrote (bounded).
  std::string ArgsWritten() {
    // Waits at most 500 times 10 ms, about 5 s. If args never appears, the read gives an empty
    // string and the comparison fails instead of hanging.
    for (int i = 0; i < 500 && !fs::exists(dir_ / "args"); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(dir_ / "args");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  fs::path dir_;
  std::string oldPath_;
};

TEST_F(DesktopOpenerTest, PassesTheAddressAsOneArgumentWithoutAShell) {
  setenv("PATH", ((dir_ / "bin").string() + ":/usr/bin:/bin").c_str(), 1);
  // A shell would end the first command at the semicolon and create the file pwned; splitting at
  // the blanks would put several lines in args.
  const std::string url = "https://example.org/a b;touch " + (dir_ / "pwned").string() + "&x=$(id)";
  ASSERT_TRUE(OpenWithDesktopOpener(url));
  EXPECT_EQ(ArgsWritten(), url + "\n");
  EXPECT_FALSE(fs::exists(dir_ / "pwned")) << "nothing in the address is run";
}

TEST_F(DesktopOpenerTest, AMissingOpenerIsReported) {
  // With only an empty folder on PATH, an xdg-open installed on the machine is not found either.
  setenv("PATH", (dir_ / "empty").string().c_str(), 1);
  testsupport::LogRecorder log;
  EXPECT_FALSE(OpenWithDesktopOpener("https://example.org"));
  EXPECT_TRUE(log.Contains("APP: cannot start xdg-open"));
}

TEST(Application, QuitAsksTheLoopToEnd) {
  // A request left over from earlier would let the check below pass without Quit doing anything.
  Engine::ClearQuit();
  Application::Quit();
  EXPECT_TRUE(Engine::QuitRequested());
  Engine::ClearQuit();
}

TEST(Application, DataFolderIsCreatedWhenSet) {
  const std::string old = Application::persistentDataPath();
  // Neither level exists yet, so setting the path has to create the parent folder too.
  const fs::path dir = fs::temp_directory_path() / ("drovik-data-" + std::to_string(::getpid())) / "nested";
  Application::SetPersistentDataPath(dir.string());
  EXPECT_EQ(Application::persistentDataPath(), dir.string());
  EXPECT_TRUE(fs::is_directory(dir));
  Application::SetPersistentDataPath(old);
  fs::remove_all(dir.parent_path());
}

}  // namespace
