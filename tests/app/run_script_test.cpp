// scripts/run starts the game with the reference server beside it. The
// server's database and log go in the game's data folder: the one given with
// --data-dir (relative to where the script was started), else the default one.
// The script runs this build's programs (DROVIK_RUN_BUILD) and checks the
// server headless (--server-check, which changes nothing on it).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

struct Ran {
  int status = -1;
  std::string out;
};

// Runs scripts/run in `cwd` with `args` (shell-quoted), HOME at `home`, headless.
Ran RunScript(const fs::path& cwd, const fs::path& home, const std::string& args) {
  const std::string build = fs::path(DROVIK_EXE).parent_path().string();
  const std::string cmd = "cd '" + cwd.string() + "' && env -u DISPLAY -u WAYLAND_DISPLAY XDG_DATA_HOME= HOME='" +
                          home.string() + "' DROVIK_RUN_HEADLESS=1 DROVIK_RUN_BUILD='" + build +
                          "' SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy bash '" DROVIK_SOURCE_DIR "/scripts/run' " +
                          args + " 2>&1";
  Ran r;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  while (size_t n = fread(buf, 1, sizeof buf, p)) r.out.append(buf, n);
  const int st = pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

TEST(RunScript, TheServersDatabaseAndLogGoInTheGamesDataFolder) {
  char tmpl[] = "/tmp/drovik-run-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const fs::path scratch = tmpl;
  const fs::path home = scratch / "home", defaultData = home / ".local/share/drovik";
  fs::create_directories(home);
  struct Case {
    const char* what;
    std::string args;
    fs::path data;  // where the game's and the server's files must be
  };
  const Case cases[] = {
      {"--data-dir, relative to the caller's folder", "--headless --server-check --data-dir mine", scratch / "mine"},
      {"no --data-dir: the default folder", "--headless --server-check", defaultData},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Ran r = RunScript(scratch, home, c.args);
    EXPECT_EQ(r.status, 0) << r.out;
    for (const char* file : {"drovik.log", "server.sqlite", "server.log"})
      EXPECT_TRUE(fs::is_regular_file(c.data / file)) << file << " not in " << c.data << "\n" << r.out;
    EXPECT_NE(r.out.find("(log: " + (c.data / "server.log").string() + ")"), std::string::npos) << r.out;
    if (c.data != defaultData) EXPECT_FALSE(fs::exists(defaultData)) << "nothing in the default folder";
  }
  std::error_code ec;
  fs::remove_all(scratch, ec);
}

}  // namespace
