// Crash safety: a child process writes preferences (plain, protected) and
// saves its progress file in a loop and is killed (SIGKILL) at a random
// moment, many times over. After each kill the store opens as it is, every
// value is the one from before the child's last write or the one it wrote,
// nothing committed is lost, and protected values still decrypt.
//
// DROVIK_CRASH_KILLS sets the number of kills (default 60, a few seconds);
// scripts/crash-soak runs it long and prints the figures.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <random>

#include <nlohmann/json.hpp>

#include "game/util/c_func.h"
#include "tests/engine/storage/prefs_fixture.h"

namespace {

using engine::PreferenceStore;
using prefstest::PrefsTest;
namespace fs = std::filesystem;

std::string Text(long gen) { return "gen-" + std::to_string(gen) + "-" + std::string(size_t(200 + gen % 97), char('a' + gen % 26)); }
std::string Token(long gen) { return "token-" + std::to_string(gen); }

// Generation of a stored text, or -1 when it is no text this test writes.
long TextGen(const std::string& s, std::string (*make)(long), const char* prefix) {
  if (s.rfind(prefix, 0) != 0) return -1;
  long gen = std::strtol(s.c_str() + std::strlen(prefix), nullptr, 10);
  return make(gen) == s ? gen : -1;
}

// One generation, in this order; the order is what a check may rely on.
void WriteGeneration(long gen, const fs::path& progress) {
  PreferenceStore::SetInt("crash.int", int(gen));
  PreferenceStore::SetFloat("crash.float", float(gen));
  PreferenceStore::SetString("crash.text", Text(gen));
  PreferenceStore::SetProtectedString("crash.token", Token(gen));
  nlohmann::json p = {{"gen", gen}, {"board", std::vector<long>(64, gen)}};
  CFunc::StreamWriter(progress.string(), p.dump());
}

struct Observed {
  long values[5];  // int, float, text, token, progress; -1 when unreadable
};

Observed Read(const fs::path& progress) {
  Observed o{};
  o.values[0] = PreferenceStore::GetInt("crash.int", -1);
  float f = PreferenceStore::GetFloat("crash.float", -1.f);
  o.values[1] = f == float(long(f)) ? long(f) : -1;
  o.values[2] = TextGen(PreferenceStore::GetString("crash.text"), Text, "gen-");
  o.values[3] = TextGen(PreferenceStore::GetProtectedString("crash.token"), Token, "token-");
  nlohmann::json p = nlohmann::json::parse(CFunc::StreamReader(progress.string()), nullptr, false);
  o.values[4] = p.is_object() && p.contains("gen") && p["gen"].is_number_integer() &&
                        p["board"] == nlohmann::json(std::vector<long>(64, p["gen"].get<long>()))
                    ? p["gen"].get<long>()
                    : -1;
  return o;
}

TEST_F(PrefsTest, ValuesSurviveKillsAtRandomMomentsOldOrNew) {
  const char* env = std::getenv("DROVIK_CRASH_KILLS");
  const int kills = env ? std::atoi(env) : 60;
  const fs::path progress = dir_ / "progress.json";
  WriteGeneration(0, progress);
  Observed before = Read(progress);
  PreferenceStore::Close();
  std::mt19937 rng(20261224);
  long next = 1;
  int valuesChecked = 0, childrenThatCommitted = 0;

  for (int k = 0; k < kills; ++k) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const long start = next;
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(fds[0]);
      for (long gen = start;; ++gen) {
        WriteGeneration(gen, progress);
        // Reported only once every write of the generation has returned.
        if (::write(fds[1], &gen, sizeof gen) != sizeof gen) ::_exit(3);
      }
    }
    ::close(fds[1]);
    // Anywhere from the child's start-up to a few dozen generations in.
    ::usleep(std::uniform_int_distribution<unsigned>(0, 40000)(rng));
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended on its own";
    long committed = -1, gen = 0;
    while (::read(fds[0], &gen, sizeof gen) == sizeof gen) committed = gen;
    ::close(fds[0]);
    if (committed >= 0) ++childrenThatCommitted;

    Observed now = Read(progress);
    const char* names[] = {"int", "float", "text", "protected text", "progress file"};
    for (int i = 0; i < 5; ++i) {
      SCOPED_TRACE(std::string("kill ") + std::to_string(k) + ", " + names[i]);
      long v = now.values[i];
      if (committed >= 0) {
        EXPECT_TRUE(v == committed || v == committed + 1) << v << " after generation " << committed << " was stored";
      } else {
        EXPECT_TRUE(v == before.values[i] || v == start) << v << ", before " << before.values[i];
      }
      // Written in order: a later value is never newer than an earlier one.
      if (i > 0) {
        EXPECT_LE(v, now.values[i - 1]);
      }
      ++valuesChecked;
    }
    ASSERT_FALSE(HasFailure()) << "stopping at the first broken kill";
    before = now;
    next = std::max(now.values[0], committed) + 2;
    PreferenceStore::Close();
  }
  EXPECT_FALSE(fs::exists(dir_ / "prefs.sqlite.corrupt")) << "a kill damaged the store";
  std::printf("crash safety: %d kills survived, %d values checked, %d children got at least one generation stored\n",
              kills, valuesChecked, childrenThatCommitted);
}

}  // namespace
