// The drovik executable refuses bad command lines, settings and folders with
// one line that says what is wrong, and the exit status scripts rely on:
// 2 for a bad command line or setting, 1 for a failure at run time.
#include <gtest/gtest.h>

#include <algorithm>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/options.h"

namespace {

namespace fs = std::filesystem;

// Starts the real executable through the shell and judges it from outside, by its exit status, its
// stderr and the files it leaves. Drovik() turns one command line into an Outcome, whose status
// stays -1 when no exit status could be had. Scratch gives a test its own folder, which has to
// outlive the runs and the file checks made in it. The BadStart table drives one parameterized
// test, while the DrovikStart tests compare whole runs; the last of them starts no process and
// calls the app's function directly.
struct Outcome {
  int status = -1;
  std::string err;
};

// Runs drovik with `args` (already shell-quoted), headless, with stderr captured.
Outcome Drovik(const std::string& args) {
  Outcome r;
  // The order of the redirections matters: stderr is first pointed at the pipe popen reads, and
  // only then is stdout sent to /dev/null. The other way round, both would go to /dev/null and err
  // would be empty.
  std::string cmd = "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy " + std::string(DROVIK_EXE) + " " + args +
                    " 2>&1 >/dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  // A failed popen returns the default status -1, which matches none of the statuses the tests
  // expect, so it cannot pass for a refusal.
  if (!p) return r;
  // Reading goes on to end of file before pclose, so a long stderr cannot fill the pipe and leave
  // the child blocked.
  char buf[4096];
  while (size_t n = fread(buf, 1, sizeof buf, p)) r.err.append(buf, n);
  int st = pclose(p);
  // pclose gives a wait status, not the exit code: on Linux an exit with 2 arrives as 512, and
  // WEXITSTATUS turns it back into 2. An end that was no normal exit becomes -1.
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

// Owns one temporary folder and removes it with its contents at the end of the scope, also when a
// failed ASSERT leaves the test early.
class Scratch {
public:
  Scratch() {
    // mkdtemp writes the folder's real name over the six X's, so this must be a writable array and
    // not a pointer to a literal. The ReplayLogMissing case expects this path prefix in its
    // message; change both together.
    char tmpl[] = "/tmp/drovik-cli-XXXXXX";
    dir_ = mkdtemp(tmpl);
  }
  ~Scratch() {
    // The error_code overload reports a failed removal without throwing; an exception leaving a
    // destructor would end the whole test program.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  const std::string& dir() const { return dir_; }

private:
  std::string dir_;
};

struct BadStart {
  const char* name;
  std::string args;  // "DATA" becomes a fresh data folder, "SCRATCH" a fresh scratch folder
  int status;
  // Looked for anywhere in stderr, so a row may give just the telling part of the line.
  const char* message;
};

// Readable test names: the case's own name.
std::string CaseName(const testing::TestParamInfo<BadStart>& info) { return info.param.name; }

class RefusedStart : public testing::TestWithParam<BadStart> {};

// Each row runs in a freshly built folder, so no case sees what another one left behind.
TEST_P(RefusedStart, SaysWhatIsWrongAndExitsWithItsStatus) {
  Scratch scratch;
  fs::create_directories(scratch.dir() + "/data");
  // An assets folder that exists but holds no scenes, which gets a start past the missing-folder
  // refusal and on to the failed scene load.
  fs::create_directories(scratch.dir() + "/empty");
  // A plain file where a folder is wanted: it serves as the data folder itself and, in
  // SCRATCH/file/sub, as a parent in which no folder can be made.
  std::ofstream(scratch.dir() + "/file") << "x";
  // A folder that takes the log's name, so the data folder is usable but drovik.log cannot be
  // opened as a file.
  fs::create_directories(scratch.dir() + "/logdir/drovik.log");
  std::string args = GetParam().args;
  // Replaces every occurrence, matching case: "--data-dir SCRATCH/file" becomes "--data-dir
  // /tmp/drovik-cli-XXXXXX/file", with the lower-case option name left alone.
  for (auto [word, with] : {std::pair<std::string, std::string>{"DATA", scratch.dir() + "/data"},
                            std::pair<std::string, std::string>{"SCRATCH", scratch.dir()}})
    for (size_t at; (at = args.find(word)) != std::string::npos;) args.replace(at, word.size(), with);
  // Goes in front, not at the end: FramesMissingValue needs "--frames" to stay the last word, or
  // "--data-dir" would follow it where its value belongs. Rows that name a data folder keep their
  // own.
  if (args.find("--data-dir") == std::string::npos) args = "--data-dir " + scratch.dir() + "/data " + args;
  Outcome r = Drovik(args);
  EXPECT_EQ(r.status, GetParam().status) << r.err;
  EXPECT_NE(r.err.find(GetParam().message), std::string::npos) << r.err;
}

// The numeric rows sit just outside the accepted range: 2147483648 is 2^31, 18446744073709551616
// is 2^64, and 0 is one below a minimum of 1. GoogleTest needs each row's name to be unique and
// made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Drovik, RefusedStart,
    testing::Values(
        BadStart{"FramesPast2To31", "--frames 2147483648", 2,
                 "--frames needs a whole number from 0 to 2147483647, got '2147483648'"},
        BadStart{"FramesNegative", "--frames -1", 2, "--frames needs a whole number"},
        BadStart{"FramesMissingValue", "--frames", 2, "--frames needs a value"},
        BadStart{"SeedPast2To64", "--seed 18446744073709551616", 2,
                 "--seed needs a whole number from 0 to 18446744073709551615"},
        BadStart{"SeedNotANumber", "--seed 7x", 2, "--seed needs a whole number"},
        BadStart{"ScreenshotEveryZero", "--screenshot SCRATCH/s.png --screenshot-every 0", 2,
                 "--screenshot-every needs a whole number from 1 to 2147483647"},
        BadStart{"ScreenshotEveryWithoutFile", "--screenshot-every 10", 2,
                 "--screenshot-every needs --screenshot FILE"},
        BadStart{"SceneIndexOfTwelveDigits", "--scene 123456789012", 2,
                 "--scene needs a build index from 0 to 2147483647"},
        BadStart{"SceneUnknownName", "--headless --frames 1 --scene Nowhere", 2,
                 "no scene 'Nowhere'; the scenes are: Login (0), Game (1)"},
        BadStart{"SceneUnknownIndex", "--headless --frames 1 --scene 7", 2, "the scenes are: Login (0), Game (1)"},
        BadStart{"LogLevelUnknown", "--log-level loud", 2,
                 "--log-level needs one of debug, info, warning, error, got 'loud'"},
        BadStart{"ReportWithoutAutoplay", "--frames 1 --report SCRATCH/r.json", 2, "--report needs --autoplay"},
        BadStart{"FullFlowInAnotherScene", "--full-flow --scene Game", 2,
                 "--full-flow starts at the login screen: leave out --scene Game"},
        BadStart{"FullFlowWithSimulate", "--full-flow --simulate 2", 2, "leave out --autoplay, --full-flow"},
        BadStart{"BotUnknownAim", "--autoplay --bot clever", 2, "--bot needs random or same-kind, got 'clever'"},
        BadStart{"BotWithoutABoardBot", "--frames 1 --bot same-kind", 2,
                 "--bot chooses how the board bot aims: add --autoplay or --simulate N"},
        BadStart{"BotWithTheFullFlow", "--full-flow --bot same-kind", 2,
                 "the full flow's bot aims its own way; leave out --bot"},
        BadStart{"GameSecondsZero", "--simulate 1 --game-seconds 0", 2,
                 "--game-seconds needs a whole number from 1 to 86400"},
        BadStart{"UnknownOption", "--fast", 2, "unknown option '--fast'"},
        BadStart{"SetWithoutEquals", "--set window.width", 2, "--set needs KEY=VALUE"},
        BadStart{"WindowWidthPast2To31", "--frames 1 --set window.width=99999999999", 2,
                 "the setting window.width needs a whole number from 1 to 16384, got 99999999999"},
        BadStart{"WindowHeightZero", "--frames 1 --set window.height=0", 2,
                 "the setting window.height needs a whole number from 1 to 16384"},
        BadStart{"ConfigFileMissing", "--config SCRATCH/none.json", 2, "cannot use the settings file"},
        BadStart{"WriteWithoutServerCheck", "--write", 2, "--write goes with --server-check"},
        BadStart{"DataDirIsAFile", "--frames 1 --data-dir SCRATCH/file", 1, "is not a folder; choose a writable folder"},
        BadStart{"DataDirCannotBeMade", "--frames 1 --data-dir SCRATCH/file/sub", 1, "cannot make the data folder"},
        BadStart{"LogFileCannotBeWritten", "--frames 1 --data-dir SCRATCH/logdir", 1, "cannot write the log file"},
        BadStart{"AssetsFolderMissing", "--frames 1 --assets SCRATCH/none", 1, "no assets folder at"},
        BadStart{"StartSceneFailsToLoad", "--frames 2 --assets SCRATCH/empty", 1,
                 "the start scene 'Login' did not load"},
        BadStart{"ReplayLogMissing", "--replay SCRATCH/none.jsonl", 1, "cannot replay /tmp/drovik-cli-"},
        BadStart{"ReportCannotBeWritten", "--frames 1 --autoplay --report SCRATCH/none/r.json", 1,
                 "cannot write the autoplay report"}),
    CaseName);

// A settings file the user named and that cannot be used ends the start with
// one line, without first warning that the defaults are used.
TEST(DrovikStart, AMissingConfigFileIsOneLineAndNoDefaults) {
  Scratch scratch;
  Outcome r = Drovik("--config " + scratch.dir() + "/missing.json");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err.find("using defaults"), std::string::npos) << r.err;
  // Counts line ends, so a second warning would give 2 and a message without its final newline 0.
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << "one line:\n" << r.err;
  EXPECT_NE(r.err.find("cannot use the settings file " + scratch.dir() + "/missing.json: there is no readable file there"),
            std::string::npos)
      << r.err;
}

TEST(DrovikStart, AGoodRunExitsZeroWithNothingOnStderrAndAFullLog) {
  Scratch scratch;
  Outcome r = Drovik("--frames 3 --scene Game --data-dir " + scratch.dir());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "") << "information lines go to drovik.log only";
  std::ifstream log(scratch.dir() + "/drovik.log");
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("[info] drovik: ran 3 frames"), std::string::npos) << text;
  // The same line does reach stderr once info is asked for, so the empty stderr above comes from
  // the default level. The log was read before this run, which shares the folder.
  Outcome verbose = Drovik("--frames 3 --log-level info --data-dir " + scratch.dir());
  EXPECT_NE(verbose.err.find("[info] drovik: ran 3 frames"), std::string::npos) << verbose.err;
}

// Gives the bytes unchanged, and an empty string when the file cannot be opened.
std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A seeded game is the same whatever the report is called, where the data
// folder is and whether pictures are taken.
TEST(DrovikStart, ASeededReportDependsOnNoFileNameFolderOrPicture) {
  Scratch scratch;
  const std::string s = scratch.dir();
  const std::string game = "--headless --autoplay --seed 5 --frames 900 --scene Game";
  Outcome plain = Drovik(game + " --report " + s + "/r.json --data-dir " + s + "/a");
  ASSERT_EQ(plain.status, 0) << plain.err;
  // The report's folder has to exist beforehand; the ReportCannotBeWritten case relies on drovik
  // not making it.
  fs::create_directories(s + "/a/much/longer/folder/name");
  Outcome other = Drovik(game + " --report " + s + "/a/much/longer/folder/name/report-with-a-longer-name.json" +
                         " --data-dir " + s + "/another/data/folder --screenshot " + s + "/shot.png" +
                         " --screenshot-every 300");
  ASSERT_EQ(other.status, 0) << other.err;
  const std::string a = FileText(s + "/r.json");
  // Without this check two missing reports would both read as empty and compare equal.
  EXPECT_FALSE(a.empty());
  EXPECT_EQ(a, FileText(s + "/a/much/longer/folder/name/report-with-a-longer-name.json"));
  // 900 frames with a picture every 300 give three numbered files, at 300, 600 and 900, beside the
  // plain shot.png.
  for (const char* shot : {"/shot.png", "/shot-000300.png", "/shot-000600.png", "/shot-000900.png"})
    EXPECT_TRUE(fs::exists(s + shot)) << shot;
}

TEST(DrovikStart, NumberedScreenshotsAreNamedAfterTheFile) {
  struct Case {
    const char* file;
    int frame;
    const char* expected;
  };
  // The frame, padded to six digits, goes before the file name's extension: "out/run.1/end.png" at
  // 7 gives "out/run.1/end-000007.png". A dot in a folder name, as in "out.d/shot", or one that
  // starts the file name, as in ".png", begins no extension, so there the number goes at the end.
  for (Case c : {Case{"shot.png", 120, "shot-000120.png"}, Case{"out/run.1/end.png", 7, "out/run.1/end-000007.png"},
                 Case{"out.d/shot", 60, "out.d/shot-000060"}, Case{".png", 5, ".png-000005"}})
    EXPECT_EQ(app::NumberedScreenshot(c.file, c.frame), c.expected) << c.file;
}

}  // namespace
