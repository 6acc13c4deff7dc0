// Replay logs: a recorded run (seed, settings, frame deltas, pointer and
// text events, server replies and the frame each arrived on) that plays back
// bit for bit without a server. The format is described in docs/replay.md.
//
//   ReplayRecorder rec;  rec.Open(path, header);
//   every frame: rec.BeginFrame(dt); engine::Engine::Step(dt); rec.EndFrame();
//   rec.Close();
//
//   ReplayLog log; ParseReplayLog(text, log, error);
//   (start the engine and scene from log.header, then)
//   ReplayOutcome out = PlayReplay(log);
#pragma once
#include <cstdint>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/input/input.h"
#include "engine/net/net_replay.h"

namespace app {

// 2: a frame says when the board found the pointer held by the screens ("ui").
// Logs of format 1 are read too (their frames never say so).
constexpr int REPLAY_FORMAT_VERSION = 2;
// The most task ids a log's start may carry (the task table has far fewer rows).
constexpr size_t MAX_START_TASKS = 1000;
// The bearer token a log records in place of the server's; the signing key
// is recorded as a made-up key of the same shape.
constexpr const char* REPLAY_TOKEN_PLACEHOLDER = "replay-token";

// What a recorded frame ends with on the board: the hash of every piece's
// name, kind, place (mm), rotation (0.1°) and scale, the score and the
// merges; all zero while no board is loaded.
struct BoardState {
  uint64_t hash = 0;
  int score = 0;
  int pieces = 0;
  int merges = 0;
  bool operator==(const BoardState&) const = default;
};
BoardState CurrentBoardState();

// Where a board game that started inside a longer session began: the clock
// and the fixed-step remainder at the end of the frame that built its scene.
// A log with it re-plays from the scene built and this clock set.
struct BoardStart {
  double time = 0, realtime = 0;  // Time::timeAsDouble, Time::realtimeSinceStartupAsDouble
  int frame = 0;                  // Time::frameCount
  double fixedRemainder = 0;      // Engine::fixedStepRemainder
  // UserData::PassNumToday: the board reads it (whether it makes the
  // "eightieth" call), and a session has it from the server. 0 when absent.
  int passNumToday = 0;
  // The pointer as the board found it: a finger held down through the
  // scene's load drags the first piece without a press of its own. Up at
  // (0, 0), as in a fresh engine, when absent.
  bool pointerDown = false;
  float pointerX = 0, pointerY = 0;  // screen pixels
  // The newbie guide opened over the board as its scene loaded (a player who
  // never started it): its shades take the pointer until it is done. It
  // always starts at its first step there; what it does next follows from
  // the logged input. False when absent.
  bool guide = false;
  // UserData::CurLevel and UserData::TaskCollection from the player's saved
  // progress: the withdrawal screen's task table reads them (which rows a tap
  // can claim), and a session has them from the server. 1 and none when absent.
  int curLevel = 1;
  std::vector<int32_t> taskCollection;
  bool operator==(const BoardStart&) const = default;
};
// For a re-play of a log with a start, before the frame that builds its
// scene: queues the start's pointer (a press where it was held, else a move
// to where it rested), so the board's first frame finds it as the recorded
// board did, held or not, without a press of that frame.
void QueueStartPointer(const BoardStart& start);

struct ReplayHeader {
  int version = REPLAY_FORMAT_VERSION;
  // The board model the game was played on ("board"; a log without it was
  // played before board versions were written down: version 1). A log
  // re-plays only on the version it names (Quorbex::BOARD_VERSION).
  int board = 1;
  uint64_t seed = 0;
  std::string scene;               // as given to --scene; empty: build index 0
  int width = 450, height = 800;   // screen pixels
  std::vector<std::string> sets;   // --set KEY=VALUE, in order
  bool autoplay = false;           // the bot made the pointer events
  std::optional<BoardStart> start;  // "start": the board scene was built before frame 1
};

struct ReplayEvent {
  char kind = 'm';      // 'd' press, 'm' move, 'u' release, 't' text
  float x = 0, y = 0;   // pointer events: screen pixels
  int textKind = 0;     // 't': TextInputEvent::Kind as a number
  std::string text;
  int cursor = 0;
};

struct ReplayFrame {
  int frame = 0;        // 1, 2, ...
  float dt = 0;
  std::vector<ReplayEvent> events;
  std::vector<engine::RecordedReply> replies;
  // "ui": the board asked on this frame whether the screens held the pointer
  // (a press on a view, the newbie guide's shades) and they did. A re-play
  // without the screens gives the board this answer.
  bool screensHeld = false;
  BoardState state;
};

struct ReplayLog {
  ReplayHeader header;
  std::vector<ReplayFrame> frames;
};

// Reads a whole log. False with `error` ("line N: what is wrong") for
// anything but a complete log of this format version; `out` is then empty.
bool ParseReplayLog(std::string_view text, ReplayLog& out, std::string& error);
bool ReadReplayFile(const std::string& path, ReplayLog& out, std::string& error);

class ReplayRecorder {
public:
  ~ReplayRecorder();
  // Starts the log and the engine's input and reply observers (ahead of any
  // set before, which Close sets back); false with a
  // "REPLAY:" error when the file cannot be written.
  bool Open(const std::string& path, const ReplayHeader& header);
  // The same, the log kept in memory (Text) instead of a file: the log of a
  // board game that starts inside a longer session, kept for its proof.
  // `requestsBefore`: the requests sent before the recording started
  // (NetReplay::requestsSent()); their replies are left out and later ones
  // are numbered from 1, as a board game started in a fresh engine numbers
  // them. Never fails.
  bool OpenInMemory(const ReplayHeader& header, uint64_t requestsBefore);
  // In memory: the log so far as a complete log (its closing line after the
  // last frame ended); empty for a file log.
  std::string Text() const;
  void BeginFrame(float dt);
  void EndFrame();
  // A reply for this frame, from an observer that also watches the replies
  // (the engine has one reply observer; the full-flow bot shares it).
  void AddReply(const engine::RecordedReply& r);
  // Writes the closing line and stops observing; false when the file failed.
  bool Close();
  int frames() const { return frame_.frame; }

private:
  void Start(const ReplayHeader& header);
  void Write(const std::string& line);
  std::ofstream out_;
  std::string path_;
  bool inMemory_ = false;
  std::string text_;
  uint64_t requestsBefore_ = 0;
  int written_ = 0;  // frames whose line has been written
  ReplayFrame frame_;
  bool open_ = false;
  engine::Input::EventObserver prevInput_;  // observers set before Open, called after the log's
  engine::NetReplay::Observer prevReply_;
  std::function<void(bool)> prevPointer_;
};

struct ReplayOutcome {
  bool matched = true;
  int frames = 0;           // frames played
  int divergedFrame = 0;    // the first frame that differs (0: none)
  std::string what;         // what differs there
};

// Plays the log's frames on the running engine (seed, screen and scene set
// up from the header beforehand); stops at the first frame that differs.
// `afterFrame`, when given, runs after each frame has matched; returning a
// text stops the replay there as diverged with that text.
ReplayOutcome PlayReplay(const ReplayLog& log,
                         const std::function<std::string(const ReplayFrame&)>& afterFrame = {});
// The same for the board alone, without the screens that were around it: the
// input events, and on each frame the log's word on whether the screens held
// the pointer (ReplayFrame::screensHeld) as the board's answer; no server
// replies are handed out (the board reads none). The proof verifier re-plays
// this way.
ReplayOutcome PlayBoardReplay(const ReplayLog& log,
                              const std::function<std::string(const ReplayFrame&)>& afterFrame = {});

// Why a log of another board version cannot be re-played here (empty for
// this build's version).
std::string BoardVersionRefusal(int board);

// One line for the console: "replay: 600 frames match the log" or
// "replay: diverges at frame 123 (2.05 s): ...".
std::string DescribeReplay(const ReplayOutcome& o);

}  // namespace app
