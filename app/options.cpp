/*
 * Turns the command line into an Options value, driven by one table of rows that serves both the
 * parser and the help text. ParseOptions finds the row for each argument, takes the next argument
 * when the row wants a value, and hands it to the row's function, which stores it or sets an
 * error. The first error ends the parsing; otherwise a second stage settles what the full flow
 * implies and then refuses options that contradict each other. Errors are returned in
 * Options::error rather than printed, so the caller must look there before using the rest.
 */
#include "app/options.h"

#include <charconv>
#include <climits>
#include <cstring>
#include <functional>

namespace app {

namespace {

// One option: its name, the name of its value (null for a flag), its help
// line, and what it does with the value (sets `error` when it refuses it).
struct OptionRow {
  // Compared whole with the argument, dashes included, so "--seed=5" matches no row; the value has
  // to be the next argument.
  const char* name;
  const char* value;
  // One unbroken text: UsageText does the wrapping, splitting at spaces.
  const char* help;
  // A flag's function gets an empty value. Whatever is written to `error` stops ParseOptions
  // before the next argument.
  std::function<void(Options&, const std::string& value, std::string& error)> apply;
};

// A whole number in [min, max], in plain decimal digits; anything else
// (a sign, spaces, a fraction, too many digits) is refused.
template <class T>
bool WholeNumber(const std::string& text, T min, T max, T& out) {
  // The digit test comes first because from_chars accepts a minus sign for signed types. Leading
  // zeros pass: "007" reads as 7.
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
  T v{};
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // Too many digits show up as an error code from from_chars: "99999999999" does not fit an int
  // and is refused, not cut short. `out` is written on success alone.
  if (ec != std::errc() || end != text.data() + text.size() || v < min || v > max) return false;
  out = v;
  return true;
}

// Builds the `apply` function of a numeric row: it checks the range, then passes the number to
// `store`. The flag is given again because `apply` is not told its row's name, and the error
// message needs it.
template <class T>
std::function<void(Options&, const std::string&, std::string&)> Number(const char* flag, T min, T max,
                                                                        std::function<void(Options&, T)> store) {
  // Captures by copy, since the function lives in the static table long after this call has
  // returned; `flag` is copied as a pointer and so must be a string literal.
  return [=](Options& o, const std::string& v, std::string& error) {
    T n{};
    if (WholeNumber(v, min, max, n)) store(o, n);
    else
      error = std::string(flag) + " needs a whole number from " + std::to_string(min) + " to " +
              std::to_string(max) + ", got '" + v + "'";
  };
}

const std::vector<OptionRow>& Table() {
  // Built on the first call and never changed after, so the row pointers that Find returns stay
  // valid. The order of the rows is the order of the help text.
  static const std::vector<OptionRow> rows = {
      {"--help", nullptr, "show this text and exit", [](Options& o, auto&, auto&) { o.help = true; }},
      {"--headless", nullptr, "no window and no audio device", [](Options& o, auto&, auto&) { o.headless = true; }},
      {"--frames", "N", "run N frames with a fixed delta of 1/60 s, then exit (headless)",
       Number<int>("--frames", 0, INT_MAX, [](Options& o, int n) { o.frames = n; })},
      {"--seed", "N", "seed the random source (repeatable runs)",
       Number<uint64_t>("--seed", 0, UINT64_MAX, [](Options& o, uint64_t n) { o.seed = n; })},
      {"--scene", "NAME|INDEX", "start in this scene (default: build index 0)",
       [](Options& o, const std::string& v, std::string& error) {
         // The parsed index is thrown away: the scene is kept as text, and main converts a text of
         // digits with std::stoi. The range check here keeps that conversion from throwing on a
         // number too big for an int.
         int index = 0;
         bool digits = !v.empty() && v.find_first_not_of("0123456789") == std::string::npos;
         if (v.empty()) error = "--scene needs a scene name or a build index";
         else if (digits && !WholeNumber(v, 0, INT_MAX, index))
           error = "--scene needs a build index from 0 to " + std::to_string(INT_MAX) + ", got '" + v + "'";
         else o.scene = v;
       }},
      {"--screenshot", "FILE", "write a PNG of the last frame (works headless)",
       [](Options& o, const std::string& v, auto&) { o.screenshot = v; }},
      {"--screenshot-every", "N", "also write every Nth frame, numbered: FILE-000120.png",
       Number<int>("--screenshot-every", 1, INT_MAX, [](Options& o, int n) { o.screenshotEvery = n; })},
      {"--autoplay", nullptr, "a bot plays the board (in the Game scene unless --scene says otherwise): drops each piece at a random x (see --bot); with --scene Login it plays the whole game (see --full-flow)",
       [](Options& o, auto&, auto&) { o.autoplay = true; }},
      {"--full-flow", nullptr,
       "the bot plays the whole game as a new player, through its screens: the login screen and agreement, the "
       "real-name check with the identity in flow.name and flow.idNumber, the guide, every HUD screen, a task claim "
       "doubled by the video, the withdrawal button, the board to game over, play again (docs/flow.md). Also chosen "
       "by --autoplay --scene Login. Headless it steps 1/60 s until the flow ends, in a fresh data folder unless "
       "--data-dir is given; exit 1 when a step does not reach its next screen",
       [](Options& o, auto&, auto&) { o.fullFlow = true; }},
      {"--report", "FILE", "write a JSON report of the bot's game (needs --autoplay or --full-flow)",
       [](Options& o, const std::string& v, auto&) { o.report = v; }},
      {"--record", "FILE", "write a replay log of the run (docs/replay.md)",
       [](Options& o, const std::string& v, auto&) { o.record = v; }},
      {"--replay", "FILE", "play a replay log back headless, without a server, and say where it diverges",
       [](Options& o, const std::string& v, auto&) { o.replay = v; }},
      {"--simulate", "N", "play N seeded bot games headless (game i has seed + i) and write a summary and plots",
       Number<int>("--simulate", 1, 10000000, [](Options& o, int n) { o.simulate = n; })},
      {"--jobs", "J", "processes for --simulate (default: one per core)",
       Number<int>("--jobs", 1, 1024, [](Options& o, int n) { o.jobs = n; })},
      {"--game-seconds", "S", "stop a --simulate game after S simulated seconds when it has not ended (default: 600)",
       Number<int>("--game-seconds", 1, 86400, [](Options& o, int n) { o.gameSeconds = n; })},
      {"--bot", "AIM",
       "how the board bot of --autoplay and --simulate aims: random (default) drops each piece at a random x, "
       "same-kind over the highest other piece of its kind on the board (at a random x when there is none)",
       [](Options& o, const std::string& v, std::string& error) {
         // Left unset until ParseBotAim succeeds, so it is read in the success branch alone.
         BotAim aim;
         if (!ParseBotAim(v, aim)) error = "--bot needs random or same-kind, got '" + v + "'";
         else o.bot = aim;
       }},
      {"--out", "DIR", "folder for --simulate's summary.json, games.jsonl and plots (default: simulation)",
       [](Options& o, const std::string& v, auto&) { o.outDir = v; }},
      {"--data-dir", "DIR", "persistent data folder (preferences, drovik.log)",
       [](Options& o, const std::string& v, auto&) { o.dataDir = v; }},
      {"--assets", "DIR", "packed assets folder", [](Options& o, const std::string& v, auto&) { o.assetsDir = v; }},
      {"--config", "FILE", "settings file (default: config/drovik.json)",
       [](Options& o, const std::string& v, auto&) { o.configFile = v; }},
      {"--set", "KEY=VALUE", "override one setting (repeatable)",
       [](Options& o, const std::string& v, std::string& error) {
         // Reading v[0] is fine because the first test has already found a '=' in the text. "KEY="
         // is accepted with an empty value.
         if (v.find('=') == std::string::npos || v[0] == '=') error = "--set needs KEY=VALUE, got '" + v + "'";
         else o.sets.push_back(v);
       }},
      {"--print-settings", nullptr, "print the settings in effect (secrets masked) and exit",
       [](Options& o, auto&, auto&) { o.printSettings = true; }},
      {"--server-check", nullptr,
       "log in to the configured game server, send each call that changes nothing once and print one line per "
       "endpoint (code, what was read); exit 0 when every call passed the server's checks",
       [](Options& o, auto&, auto&) { o.serverCheck = true; }},
      {"--write", nullptr,
       "with --server-check, for a test server: also send the calls that move money or write records (rewards, "
       "draws, passes counted, a withdrawal, a save)",
       [](Options& o, auto&, auto&) { o.serverCheckWrite = true; }},
      {"--log-level", "LEVEL", "what reaches stderr: debug, info, warning (default) or error",
       [](Options& o, const std::string& v, std::string& error) {
         if (auto level = engine::ParseLogLevel(v)) o.logLevel = *level;
         else error = "--log-level needs one of debug, info, warning, error, got '" + v + "'";
       }},
  };
  return rows;
}

// Null when no row has exactly this name; the caller turns that into the "unknown option" error.
const OptionRow* Find(const std::string& name) {
  for (const OptionRow& row : Table())
    if (name == row.name) return &row;
  return nullptr;
}

}  // namespace

std::string UsageText() {
  std::string text =
      "Usage: drovik [options]\n\n"
      "Plays Drovik in a window, or runs it headless for tools and tests.\n\n"
      "Options:\n";
  for (const OptionRow& row : Table()) {
    std::string left = std::string("  ") + row.name + (row.value ? std::string(" ") + row.value : "");
    // Help starts at column 27: "  --help" has 8 characters and gets 19 spaces. A left part of 27
    // or more gets two spaces instead, so that it never runs into its help.
    if (left.size() < 27) left.resize(27, ' ');
    else left += "  ";
    // Help lines wrap at 100 columns under their own start.
    std::string line = left;
    std::string help = row.help;
    for (size_t at = 0; at < help.size();) {
      size_t end = help.find(' ', at);
      if (end == std::string::npos) end = help.size();
      std::string word = help.substr(at, end - at);
      // The line's trailing space counts: at 95 characters a 5-letter word still fits (100), a
      // 6-letter word wraps (101). The second test keeps a word too long for any line from leaving
      // an empty line before it; such a word simply runs past column 100.
      if (line.size() + word.size() > 100 && line.size() > 27) {
        while (line.back() == ' ') line.pop_back();
        text += line + "\n";
        line = std::string(27, ' ');
      }
      line += word + (end < help.size() ? " " : "");
      at = end + 1;
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    text += line + "\n";
  }
  text +=
      "\nEnvironment: DROVIK_<KEY> overrides a setting too (dots become underscores).\n"
      "Exit status: 0 done, 1 a run-time failure (data folder, log, scene, files), 2 a bad command line or "
      "setting.\n";
  return text;
}

Options ParseOptions(int argc, char** argv) {
  Options o;
  // --help does not stop the loop, so a bad option after it still ends in an error, which main
  // reports before it looks at `help`.
  for (int i = 1; i < argc && o.error.empty(); ++i) {
    std::string a = argv[i];
    const OptionRow* row = Find(a == "-h" ? "--help" : a);
    if (!row) {
      o.error = "unknown option '" + a + "'";
      break;
    }
    std::string value;
    if (row->value) {
      if (i + 1 >= argc) {
        o.error = a + " needs a value (" + row->value + ")";
        break;
      }
      // Advancing `i` here keeps the value from being parsed as an option itself, whatever it
      // starts with.
      value = argv[++i];
    }
    row->apply(o, value, o.error);
  }
  // Help skips the checks on combinations below, so --help works beside options that would not go
  // together.
  if (!o.error.empty() || o.help) return o;
  // The bot that starts at the login screen plays the whole game.
  const bool loginScene = o.scene == "Login" || o.scene == "0";
  if (o.fullFlow && !o.scene.empty() && !loginScene) {
    o.error = "--full-flow starts at the login screen: leave out --scene " + o.scene;
    return o;
  }
  // Must come before the next block, which completes the full flow's settings, and before the
  // checks, which test fullFlow: "--autoplay --scene 0 --bot random" is refused as a full flow.
  if (o.autoplay && loginScene) o.fullFlow = true;
  // Setting autoplay here is what lets "--full-flow --report FILE" pass the report check below.
  if (o.fullFlow && o.simulate == 0 && o.replay.empty()) {
    o.autoplay = true;
    o.scene = "Login";
  }
  // One chain, so a command line with several conflicts reports the first that matches. `frames`
  // and `bot` are tested for being given, not for their value: --frames 0 conflicts with
  // --simulate too.
  if (!o.report.empty() && !o.autoplay)
    o.error = "--report needs --autoplay: the report describes the bot's game";
  else if (o.screenshotEvery > 0 && o.screenshot.empty())
    o.error = "--screenshot-every needs --screenshot FILE: the numbered files are named after it";
  else if (o.simulate > 0 && (o.autoplay || o.fullFlow || o.frames || !o.replay.empty() || !o.record.empty()))
    o.error = "--simulate plays its own bot games: leave out --autoplay, --full-flow, --frames, --replay and --record";
  else if (!o.replay.empty() && (o.autoplay || o.fullFlow || !o.record.empty() || o.frames))
    o.error = "--replay plays the log's own frames and events: leave out --autoplay, --full-flow, --record and --frames";
  else if (o.serverCheckWrite && !o.serverCheck)
    o.error = "--write goes with --server-check: it lets the check send the calls that move money";
  else if (o.bot && o.fullFlow)
    o.error = "--bot is for the board bot: the full flow's bot aims its own way; leave out --bot";
  else if (o.bot && !o.autoplay && o.simulate == 0)
    o.error = "--bot chooses how the board bot aims: add --autoplay or --simulate N";
  return o;
}

// Puts the frame number before the extension: "shots/a.png" at frame 120 gives
// "shots/a-000120.png".
std::string NumberedScreenshot(const std::string& file, int frame) {
  char number[16];
  // Six digits are a minimum, so names sort in frame order up to 999999; longer numbers are
  // written in full, and the largest int still fits the buffer.
  std::snprintf(number, sizeof number, "-%06d", frame);
  size_t slash = file.find_last_of('/');
  size_t dot = file.find_last_of('.');
  // The number goes at the end when there is no extension to keep: no dot, a dot in a folder name
  // ("out.d/a"), or a dot that starts the file name ("shots/.png"). Without a slash, npos + 1
  // wraps to 0, so the last test also catches a plain ".png".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash) || dot == slash + 1)
    return file + number;
  return file.substr(0, dot) + number + file.substr(dot);
}

}  // namespace app
