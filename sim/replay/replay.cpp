/*
 * Records a run of the game as lines of JSON and plays such a log back, comparing the board after
 * each frame. While recording, observers on input, server replies and the board's pointer fill one
 * frame between BeginFrame and EndFrame, which adds the board's state and writes the line.
 * ParseReplayLog turns the text back into frames, and Play feeds them in, steps the engine by the
 * recorded time and stops at the first difference. Both sides take the state from
 * CurrentBoardState, so a change to what it hashes makes earlier logs diverge.
 */
#include "sim/replay/replay.h"

#include <limits>
#include <type_traits>

#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <stdlib.h>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/core/debug.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/platform/settings.h"
#include "protocol/key_pieces.h"
#include "protocol/signing.h"
#include "sim/board/board_model.h"
#include "sim/board/board_pointer.h"
#include "sim/board/fruit.h"
#include "sim/board/fruit_manager.h"
#include "sim/board/game_manager.h"
#include "sim/board/score_manager.h"

namespace app {

using nlohmann::json;

namespace {

constexpr const char* FORMAT_KEY = "drovik_replay";
// Beyond these a log is refused rather than read into memory without end.
constexpr size_t MAX_EVENTS_PER_FRAME = 4096;
constexpr size_t MAX_TEXT = 64 * 1024;

// The start value and the multiplier are in effect part of the log format: with either changed,
// the hashes in existing logs no longer match.
uint64_t Fnv1a(const std::string& text, uint64_t h = 1469598103934665603ULL) {
  for (unsigned char c : text) {
    h ^= c;
    h *= 1099511628211ULL;
  }
  return h;
}

// Whole units keep float formatting out of the hashed text and make -0 and 0 alike. At a unit of
// 0.001, 1.2346 becomes 1235.
long Round(float v, float unit) { return std::lround(double(v) / double(unit)); }

std::string Hex(uint64_t v) {
  // 16 digits and the terminator. The fixed width matters, since ParseReplayLog refuses a hash of
  // any other length.
  char b[17];
  std::snprintf(b, sizeof b, "%016" PRIx64, v);
  return b;
}

// What a log keeps in place of the game server's bearer token ("tk") and
// signing key ("st"): a log is handed around to reproduce a run, and a
// replay sends nothing anywhere, so it needs a token and a key of the right
// shape, not the player's own.
const std::string& PlaceholderKeyHeader() {
  // Built on the first call and kept for the life of the program, so the returned reference stays
  // valid.
  static const std::string st = [] {
    std::string key;
    return protocol::Base64Encode(
        protocol::ComposeKeyPieces({"replay0", "replay1", "replay3", "replay4", "replay5", "replay6"}, "a", key));
  }();
  return st;
}

bool SameName(const std::string& a, const char* b) {
  // Header names compare without regard to case. The lengths must agree first, because strncasecmp
  // looks only at the first a.size() characters and would take "t" for "tk".
  return a.size() == std::strlen(b) && strncasecmp(a.c_str(), b, a.size()) == 0;
}

json ReplyJson(const engine::RecordedReply& r) {
  json h = json::array();
  for (const auto& [name, value] : r.headers) {
    // An empty value stays empty, so that the replayed game still sees whether the server sent
    // one.
    if (SameName(name, "tk") && !value.empty()) h.push_back({name, REPLAY_TOKEN_PLACEHOLDER});
    else if (SameName(name, "st") && !value.empty()) h.push_back({name, PlaceholderKeyHeader()});
    else h.push_back({name, value});
  }
  return {{"request", r.request}, {"method", r.method}, {"url", r.url}, {"result", r.result},
          {"status", r.status},   {"error", r.error},   {"headers", h}, {"body", r.body}};
}

// Checked field readers: they throw a short text the parser turns into its error.
struct Bad {
  // Not derived from std::exception: it passes the json::exception handler in Need and reaches
  // ParseReplayLog, which puts the line number in front.
  std::string what;
};
// Reads a required field. Whole numbers are checked against T's range before the conversion:
// 3000000000 for an int exceeds 2147483647 and is refused, and a fraction such as 1.5 passes
// neither test below. bool is left out of the check because C++ counts it among the integral
// types.
template <class T>
T Need(const json& o, const char* key) {
  auto it = o.find(key);
  if (it == o.end()) throw Bad{std::string("no \"") + key + "\""};
  if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>) {
    // Converting a number outside T's range (or a fraction) would be undefined.
    bool fits = false;
    // The library's is_number_integer is also true for unsigned numbers, so these come first; a
    // seed above the int64_t maximum would otherwise be read as negative.
    if (it->is_number_unsigned()) {
      fits = it->template get<uint64_t>() <= uint64_t(std::numeric_limits<T>::max());
    } else if (it->is_number_integer()) {
      const int64_t n = it->template get<int64_t>();
      // Negative numbers are compared as signed values, and an unsigned T refuses them all.
      fits = n >= 0 ? uint64_t(n) <= uint64_t(std::numeric_limits<T>::max())
                    : std::is_signed_v<T> && n >= int64_t(std::numeric_limits<T>::min());
    }
    if (!fits) throw Bad{std::string("\"") + key + "\" is not a whole number in range"};
  }
  try {
    return it->get<T>();
  } catch (const json::exception&) {
    throw Bad{std::string("\"") + key + "\" has the wrong type"};
  }
}
float Finite(const json& v, const char* what) {
  if (!v.is_number()) throw Bad{std::string(what) + " is not a number"};
  double d = v.get<double>();
  // The bound is tested on the double, before narrowing to float could turn a huge number into
  // infinity.
  if (!std::isfinite(d) || std::fabs(d) > 1e7) throw Bad{std::string(what) + " is out of range"};
  return float(d);
}
std::string Text(const json& v, const char* what) {
  if (!v.is_string()) throw Bad{std::string(what) + " is not text"};
  std::string s = v.get<std::string>();
  if (s.size() > MAX_TEXT) throw Bad{std::string(what) + " is too long"};
  return s;
}

// Takes the two shapes EndFrame writes, such as ["d", 120.5, 300] for a pointer and ["t", 0, "ab",
// 2] for text. The sizes must match exactly, so a new element needs a change on both sides.
ReplayEvent EventFrom(const json& e) {
  if (!e.is_array() || e.empty() || !e[0].is_string() || e[0].get<std::string>().size() != 1)
    throw Bad{"an event is not [kind, ...]"};
  ReplayEvent ev;
  ev.kind = e[0].get<std::string>()[0];
  if (ev.kind == 'd' || ev.kind == 'm' || ev.kind == 'u') {
    if (e.size() != 3) throw Bad{"a pointer event is not [kind, x, y]"};
    ev.x = Finite(e[1], "x");
    ev.y = Finite(e[2], "y");
  } else if (ev.kind == 't') {
    if (e.size() != 4 || !e[1].is_number_integer() || !e[3].is_number_integer())
      throw Bad{"a text event is not [\"t\", kind, text, cursor]"};
    ev.textKind = e[1].get<int>();
    // Play casts this number straight to the enum, so End has to stay its last value for the check
    // to hold.
    if (ev.textKind < 0 || ev.textKind > int(engine::TextInputEvent::Kind::End)) throw Bad{"unknown text event kind"};
    ev.text = Text(e[2], "typed text");
    ev.cursor = e[3].get<int>();
  } else {
    throw Bad{"unknown event kind"};
  }
  return ev;
}

engine::RecordedReply ReplyFrom(const json& r) {
  if (!r.is_object()) throw Bad{"a reply is not an object"};
  engine::RecordedReply out;
  out.request = Need<uint64_t>(r, "request");
  out.method = Need<std::string>(r, "method");
  out.url = Need<std::string>(r, "url");
  out.result = Need<int>(r, "result");
  if (out.result < 0 || out.result > 4) throw Bad{"unknown reply result"};
  out.status = Need<long>(r, "status");
  out.error = Need<std::string>(r, "error");
  out.body = Need<std::string>(r, "body");
  // A missing "headers" throws the library's own exception here, which ParseReplayLog also
  // catches.
  const json& h = r.at("headers");
  if (!h.is_array()) throw Bad{"\"headers\" is not a list"};
  for (const json& p : h) {
    if (!p.is_array() || p.size() != 2 || !p[0].is_string() || !p[1].is_string())
      throw Bad{"a header is not [name, value]"};
    out.headers.emplace_back(p[0].get<std::string>(), p[1].get<std::string>());
  }
  return out;
}

void ParseHeader(const json& j, ReplayHeader& h) {
  if (!j.is_object() || !j.contains(FORMAT_KEY)) throw Bad{"not a replay log (no \"drovik_replay\")"};
  h.version = Need<int>(j, FORMAT_KEY);
  if (h.version < 1 || h.version > REPLAY_FORMAT_VERSION)
    throw Bad{"format version " + std::to_string(h.version) + ", this build reads 1 to " +
              std::to_string(REPLAY_FORMAT_VERSION)};
  // A log without the key counts as board version 1. Another board version is no parse error;
  // BoardVersionRefusal is there for callers that want to replay the log.
  h.board = j.contains("board") ? Need<int>(j, "board") : 1;
  h.seed = Need<uint64_t>(j, "seed");
  h.scene = Need<std::string>(j, "scene");
  h.width = Need<int>(j, "width");
  h.height = Need<int>(j, "height");
  if (h.width < 1 || h.width > 16384 || h.height < 1 || h.height > 16384) throw Bad{"screen size out of range"};
  h.sets = Need<std::vector<std::string>>(j, "sets");
  h.autoplay = Need<bool>(j, "autoplay");
  if (auto st = j.find("start"); st != j.end()) {
    if (!st->is_object()) throw Bad{"\"start\" is not an object"};
    BoardStart b;
    // For the required times of the start: each must be present, finite and between 0 and the
    // given maximum.
    auto seconds = [&](const char* key, double max) {
      auto v = st->find(key);
      if (v == st->end() || !v->is_number()) throw Bad{std::string("\"start\" has no number \"") + key + "\""};
      const double d = v->get<double>();
      if (!std::isfinite(d) || d < 0 || d > max) throw Bad{std::string("\"start\": \"") + key + "\" is out of range"};
      return d;
    };
    b.time = seconds("time", 1e9);
    b.realtime = seconds("realtime", 1e9);
    b.fixedRemainder = seconds("fixed", 1);
    b.frame = Need<int>(*st, "frame");
    if (b.frame < 0) throw Bad{"\"start\": \"frame\" is out of range"};
    if (st->contains("pass")) {
      b.passNumToday = Need<int>(*st, "pass");
      if (b.passNumToday < 0) throw Bad{"\"start\": \"pass\" is out of range"};
    }
    if (auto pt = st->find("pointer"); pt != st->end()) {
      if (!pt->is_object() || !pt->contains("x") || !pt->contains("y"))
        throw Bad{"\"start\": \"pointer\" is not {\"down\", \"x\", \"y\"}"};
      b.pointerDown = Need<bool>(*pt, "down");
      b.pointerX = Finite(pt->at("x"), "the start's pointer x");
      b.pointerY = Finite(pt->at("y"), "the start's pointer y");
    }
    if (st->contains("guide")) b.guide = Need<bool>(*st, "guide");
    if (st->contains("level")) {
      b.curLevel = Need<int>(*st, "level");
      if (b.curLevel < 0) throw Bad{"\"start\": \"level\" is out of range"};
    }
    if (auto tasks = st->find("tasks"); tasks != st->end()) {
      if (!tasks->is_array() || tasks->size() > MAX_START_TASKS)
        throw Bad{"\"start\": \"tasks\" is not a list of at most " + std::to_string(MAX_START_TASKS) + " task ids"};
      // Each id is wrapped in a small object so that Need can apply its range check to a bare list
      // element.
      for (const json& id : *tasks) b.taskCollection.push_back(Need<int32_t>(json{{"tasks", id}}, "tasks"));
    }
    h.start = b;
  }
}

}  // namespace

// A raised pointer at (0, 0) queues nothing. Start leaves the pointer out of the log in the same
// case, so a missing one and one at rest there act alike.
void QueueStartPointer(const BoardStart& start) {
  const engine::Vector2 p{start.pointerX, start.pointerY};
  if (start.pointerDown) engine::Input::SimulatePointerDown(p);
  else if (!(p == engine::Vector2{})) engine::Input::SimulatePointerMove(p);
}

// Writes the board as text, one line per piece with its name, kind, rounded place, turn and width,
// then the score and merges, and hashes that. Pieces go in child order, so the same pieces in
// another order give another hash. Without a board the default state is returned, in recording and
// replay alike.
BoardState CurrentBoardState() {
  BoardState s;
  Quorbex::GameManager* gm = Quorbex::GameManager::Instance();
  Quorbex::FruitManager* fm = gm ? gm->m_FruitManager.get() : nullptr;
  if (!fm || !fm->m_SpawnFruitPosTrans) return s;
  std::string out;
  char line[256];
  for (engine::Transform* c : fm->m_SpawnFruitPosTrans->children()) {
    auto* f = c->gameObject()->GetComponent<Quorbex::Fruit>();
    // A piece already asked to be destroyed can still be among the children; it counts neither in
    // the hash nor in the number of pieces.
    if (!f || c->gameObject()->IsDestroyRequested()) continue;
    engine::Vector3 p = c->position(), sc = c->localScale();
    std::snprintf(line, sizeof line, "%s %d %ld %ld %ld %ld\n", c->gameObject()->name.c_str(), int(f->FruitType()),
                  Round(p.x, 1e-3f), Round(p.y, 1e-3f), Round(c->rotation(), 0.1f), Round(sc.x, 1e-3f));
    out += line;
    ++s.pieces;
  }
  s.score = gm->m_ScoreManager ? gm->m_ScoreManager->Score() : 0;
  s.merges = int(fm->mergeLog.size());
  std::snprintf(line, sizeof line, "score %d merges %d\n", s.score, s.merges);
  s.hash = Fnv1a(out + line);
  return s;
}

bool ParseReplayLog(std::string_view text, ReplayLog& out, std::string& error) {
  // Cleared first and filled only at the end, so a failed parse leaves an empty log and never half
  // of one.
  out = ReplayLog{};
  ReplayLog log;
  size_t lineNo = 0, at = 0;
  bool ended = false;
  try {
    while (at < text.size()) {
      size_t end = text.find('\n', at);
      // The last line may lack its newline; it then runs to the end of the text.
      if (end == std::string_view::npos) end = text.size();
      std::string_view line = text.substr(at, end - at);
      at = end + 1;
      // Counted before blank lines are skipped, so that the number in an error is the line's place
      // in the file.
      ++lineNo;
      if (line.empty()) continue;
      if (ended) throw Bad{"text after the closing line"};
      // The last argument turns exceptions off: bad text comes back as a discarded value and gets
      // the short error below.
      json j = json::parse(line.begin(), line.end(), nullptr, false);
      if (j.is_discarded()) throw Bad{"not JSON"};
      if (lineNo == 1) {
        ParseHeader(j, log.header);
        continue;
      }
      if (!j.is_object()) throw Bad{"not a JSON object"};
      if (j.contains("end")) {
        // The closing line repeats the number of frames, so a log with frames missing before its
        // end is noticed.
        if (Need<int>(j, "end") != int(log.frames.size())) throw Bad{"the closing line counts other frames"};
        ended = true;
        continue;
      }
      ReplayFrame f;
      f.frame = Need<int>(j, "f");
      // Frames count from 1 without gaps: after two frames the next must be 3.
      if (f.frame != int(log.frames.size()) + 1) throw Bad{"frame " + std::to_string(f.frame) + " out of order"};
      // A missing "dt" becomes null here, which Finite refuses as not a number.
      f.dt = Finite(j.value("dt", json()), "dt");
      if (f.dt < 0 || f.dt > 10) throw Bad{"dt out of range"};
      if (auto ev = j.find("in"); ev != j.end()) {
        if (!ev->is_array() || ev->size() > MAX_EVENTS_PER_FRAME) throw Bad{"\"in\" is not a list of events"};
        for (const json& e : *ev) f.events.push_back(EventFrom(e));
      }
      if (auto net = j.find("net"); net != j.end()) {
        if (!net->is_array()) throw Bad{"\"net\" is not a list of replies"};
        for (const json& r : *net) f.replies.push_back(ReplyFrom(r));
      }
      std::string hash = Need<std::string>(j, "h");
      // Checked before std::stoull, which would accept a sign or leading blanks and throws on text
      // without digits.
      if (hash.size() != 16 || hash.find_first_not_of("0123456789abcdef") != std::string::npos)
        throw Bad{"\"h\" is not 16 hex digits"};
      f.state.hash = std::stoull(hash, nullptr, 16);
      if (auto ui = j.find("ui"); ui != j.end()) {
        if (!ui->is_boolean()) throw Bad{"\"ui\" is not true or false"};
        f.screensHeld = ui->get<bool>();
      }
      f.state.score = Need<int>(j, "score");
      f.state.pieces = Need<int>(j, "pieces");
      f.state.merges = Need<int>(j, "merges");
      log.frames.push_back(std::move(f));
    }
    if (lineNo == 0) throw Bad{"empty"};
    // A recorder that stopped without Close leaves no closing line, so its log is refused even
    // when every frame in it reads well.
    if (!ended) throw Bad{"no closing line (the log was cut short)"};
  } catch (const Bad& b) {
    error = "line " + std::to_string(lineNo) + ": " + b.what;
    return false;
  } catch (const json::exception& e) {
    error = "line " + std::to_string(lineNo) + ": " + e.what();
    return false;
  }
  out = std::move(log);
  return true;
}

bool ReadReplayFile(const std::string& path, ReplayLog& out, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = path + " (" + std::strerror(errno) + ")";
    return false;
  }
  std::stringstream text;
  text << in.rdbuf();
  if (!ParseReplayLog(text.str(), out, error)) {
    error = path + ", " + error;
    return false;
  }
  return true;
}

ReplayRecorder::~ReplayRecorder() {
  // The observers hold a pointer to this recorder and must be gone before it is. For the same
  // reason it must stay at its address while open.
  if (open_) Close();
}

// The mode passed to ::open counts only when that call creates the file, so fchmod sets it on one
// that was already there. Opening the stream afterwards empties the file but keeps its
// permissions. The result depends on the stream alone: if the first step fails, the stream's own
// open still decides.
bool ReplayRecorder::Open(const std::string& path, const ReplayHeader& header) {
  path_ = path;
  inMemory_ = false;
  requestsBefore_ = 0;
  // Owner-only: a log holds what the player typed (the verification's name
  // and number) and the server's replies.
  if (int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600); fd >= 0) {
    ::fchmod(fd, 0600);
    ::close(fd);
  }
  out_.open(path, std::ios::binary | std::ios::trunc);
  if (!out_) {
    engine::Debug::LogError("REPLAY: cannot write the replay log to " + path + " (" + std::strerror(errno) +
                            "); give --record a path in a writable folder");
    return false;
  }
  Start(header);
  return true;
}

// `requestsBefore` is the number of the last request made before this recording; AddReply drops
// replies up to it and counts on from there.
bool ReplayRecorder::OpenInMemory(const ReplayHeader& header, uint64_t requestsBefore) {
  path_.clear();
  inMemory_ = true;
  text_.clear();
  requestsBefore_ = requestsBefore;
  Start(header);
  return true;
}

std::string ReplayRecorder::Text() const {
  if (!inMemory_) return {};
  // The closing line goes onto a copy, so this can be asked in the middle of a run and still gives
  // a complete log. It counts the frames written, not one that is still being filled.
  return text_ + json{{"end", written_}}.dump() + "\n";
}

// A failed write to the file is not reported here. The stream remembers it, and Close gives the
// error.
void ReplayRecorder::Write(const std::string& line) {
  if (inMemory_) text_ += line + "\n";
  else out_ << line << "\n";
}

void ReplayRecorder::AddReply(const engine::RecordedReply& r) {
  // A reply to a request sent before the recording started is no part of the recorded game.
  if (r.request <= requestsBefore_) return;
  frame_.replies.push_back(r);
  // Stored relative to the start of the recording: with 7 requests before it, request 9 becomes 2.
  frame_.replies.back().request -= requestsBefore_;
}

// Must not run while a recording is open: it would take this recorder's own observers for the
// earlier ones.
void ReplayRecorder::Start(const ReplayHeader& header) {
  // Secret settings given with --set keep their name, not their value.
  std::vector<std::string> sets = header.sets;
  for (std::string& s : sets)
    if (size_t eq = s.find('='); eq != std::string::npos && engine::Settings::IsSecretKey(s.substr(0, eq)))
      s = s.substr(0, eq + 1) + "***";
  // The format and board versions are those of the running build; whatever the given header holds
  // for them is not used.
  json h = {{FORMAT_KEY, REPLAY_FORMAT_VERSION}, {"board", Quorbex::CurrentBoardModel().version},
            {"seed", header.seed},              {"scene", header.scene},
            {"width", header.width},            {"height", header.height},
            {"sets", sets},                     {"autoplay", header.autoplay}};
  if (header.start)
    h["start"] = {{"time", header.start->time},
                  {"realtime", header.start->realtime},
                  {"frame", header.start->frame},
                  {"fixed", header.start->fixedRemainder}};
  // From here on a key is written only when it differs from a plain value: 0 for the pass, 1 for
  // the level, false for the guide. ParseHeader leaves BoardStart's defaults in place for missing
  // keys, so those defaults have to agree with the values skipped here.
  if (header.start && header.start->passNumToday != 0) h["start"]["pass"] = header.start->passNumToday;
  if (header.start && (header.start->pointerDown || header.start->pointerX != 0 || header.start->pointerY != 0))
    h["start"]["pointer"] = {
        {"down", header.start->pointerDown}, {"x", header.start->pointerX}, {"y", header.start->pointerY}};
  if (header.start && header.start->guide) h["start"]["guide"] = true;
  if (header.start && header.start->curLevel != 1) h["start"]["level"] = header.start->curLevel;
  if (header.start && !header.start->taskCollection.empty()) h["start"]["tasks"] = header.start->taskCollection;
  Write(h.dump());
  open_ = true;
  frame_ = ReplayFrame{};
  written_ = 0;
  // An observer set before (the full-flow bot's) keeps getting everything after the log.
  prevInput_ = engine::Input::eventObserver();
  prevReply_ = engine::NetReplay::observer();
  engine::Input::SetEventObserver([this](char kind, engine::Vector2 p, const engine::TextInputEvent* t) {
    if (prevInput_) prevInput_(kind, p, t);
    ReplayEvent e;
    e.kind = kind;
    e.x = p.x;
    e.y = p.y;
    // Null for pointer events. For text events the place is stored too, but EndFrame does not
    // write it.
    if (t) {
      e.textKind = int(t->kind);
      e.text = t->text;
      e.cursor = t->cursor;
    }
    frame_.events.push_back(std::move(e));
  });
  engine::NetReplay::SetObserver([this](const engine::RecordedReply& r) {
    AddReply(r);
    if (prevReply_) prevReply_(r);
  });
  prevPointer_ = Quorbex::BoardPointer::observer();
  Quorbex::BoardPointer::SetObserver([this](bool held) {
    // Only ever set, never cleared, within a frame: one held answer marks the whole frame. The
    // board-only replay then gives that answer to every question asked in the frame.
    if (held) frame_.screensHeld = true;
    if (prevPointer_) prevPointer_(held);
  });
}

// Clears what has gathered since the last EndFrame, so a frame's input and replies must arrive
// after this call or they are lost from the log.
void ReplayRecorder::BeginFrame(float dt) {
  frame_.frame += 1;
  frame_.dt = dt;
  frame_.events.clear();
  frame_.replies.clear();
  frame_.screensHeld = false;
}

void ReplayRecorder::EndFrame() {
  if (!open_) return;
  // The state has to be read after the engine's step, because Play compares at that point.
  frame_.state = CurrentBoardState();
  json j = {{"f", frame_.frame}, {"dt", frame_.dt}};
  // Events, replies and the held mark are left out when there are none, and the parser reads their
  // absence the same way.
  if (!frame_.events.empty()) {
    json in = json::array();
    for (const ReplayEvent& e : frame_.events) {
      if (e.kind == 't') in.push_back({"t", e.textKind, e.text, e.cursor});
      else in.push_back({std::string(1, e.kind), e.x, e.y});
    }
    j["in"] = std::move(in);
  }
  if (!frame_.replies.empty()) {
    json net = json::array();
    for (const auto& r : frame_.replies) net.push_back(ReplyJson(r));
    j["net"] = std::move(net);
  }
  if (frame_.screensHeld) j["ui"] = true;
  j["h"] = Hex(frame_.state.hash);
  j["score"] = frame_.state.score;
  j["pieces"] = frame_.state.pieces;
  j["merges"] = frame_.state.merges;
  // Bytes that are not UTF-8 (server bodies, typed text) are stored as U+FFFD.
  Write(j.dump(-1, ' ', false, json::error_handler_t::replace));
  // Moves on only once the line is written; Text relies on it for its closing count.
  written_ = frame_.frame;
}

bool ReplayRecorder::Close() {
  if (!open_) return true;
  open_ = false;
  // Puts back the observers found at Start. Recorders and other observers must therefore be taken
  // down in the reverse order they were set, or one set later would be replaced here.
  engine::Input::SetEventObserver(std::move(prevInput_));
  engine::NetReplay::SetObserver(std::move(prevReply_));
  Quorbex::BoardPointer::SetObserver(std::move(prevPointer_));
  // The move may leave anything in these, so they are emptied; a later Start then begins from a
  // known state.
  prevInput_ = {};
  prevReply_ = {};
  prevPointer_ = {};
  // Nothing to finish in memory: Text adds the closing line itself and still works after Close.
  if (inMemory_) return true;
  out_ << json{{"end", frame_.frame}}.dump() << "\n";
  out_.close();
  // Looked at after the close, which flushes, so this catches a disk that filled up at any earlier
  // write as well.
  if (!out_) {
    engine::Debug::LogError("REPLAY: the replay log " + path_ + " could not be written in full");
    return false;
  }
  return true;
}

namespace {

// Both re-plays: the whole run (`boardOnly` false: replies handed to the numbered requests) or
// the board alone (the log's answers on the screens' pointer, no replies).
ReplayOutcome Play(const ReplayLog& log, const std::function<std::string(const ReplayFrame&)>& afterFrame,
                   bool boardOnly) {
  // Only the frames are used here. The seed, scene, screen size and start state from the log's
  // header must already be in place when this is called.
  ReplayOutcome o;
  std::string netMismatch;
  const ReplayFrame* current = nullptr;
  // The source refers to a local variable, so it has to be removed before this function returns.
  // Until the first frame it answers false.
  if (boardOnly)
    Quorbex::BoardPointer::SetSource([&current] { return current && current->screensHeld; });
  else
    engine::NetReplay::SetReplaying(true, [&](const engine::RecordedReply&, const std::string& why) {
      // Keeps the first misfit only; later ones can be mere consequences of it.
      if (netMismatch.empty()) netMismatch = why;
    });
  double time = 0;
  for (const ReplayFrame& f : log.frames) {
    current = &f;
    // Events and replies go in before the step, so that the engine handles them in the same frame
    // as in the recording.
    for (const ReplayEvent& e : f.events) {
      engine::Vector2 p{e.x, e.y};
      switch (e.kind) {
        case 'd': engine::Input::SimulatePointerDown(p); break;
        case 'u': engine::Input::SimulatePointerUp(p); break;
        case 'm': engine::Input::SimulatePointerMove(p); break;
        // Text events: EventFrom lets no kind through but the three above and this one.
        default: {
          engine::TextInputEvent t;
          t.kind = engine::TextInputEvent::Kind(e.textKind);
          t.text = e.text;
          t.cursor = e.cursor;
          engine::Input::SimulateText(t);
        }
      }
    }
    if (!boardOnly)
      for (const auto& r : f.replies) engine::NetReplay::Deliver(r);
    engine::Engine::Step(f.dt);
    time += f.dt;
    ++o.frames;
    BoardState now = CurrentBoardState();
    std::string what;
    // A misfitting reply is named before a board difference, which it may have caused.
    // `afterFrame` is asked only when both agree, and any text it returns ends the replay as a
    // divergence.
    if (!netMismatch.empty()) {
      what = "a recorded server reply does not fit: " + netMismatch;
    } else if (!(now == f.state)) {
      char b[256];
      std::snprintf(b, sizeof b, "board hash %s recorded, %s replayed", Hex(f.state.hash).c_str(), Hex(now.hash).c_str());
      what = b;
      auto field = [&](const char* name, int rec, int got) {
        if (rec != got) what += std::string("; ") + name + " " + std::to_string(rec) + " recorded, " + std::to_string(got) + " replayed";
      };
      field("score", f.state.score, now.score);
      field("pieces", f.state.pieces, now.pieces);
      field("merges", f.state.merges, now.merges);
      if (f.state.score == now.score && f.state.pieces == now.pieces && f.state.merges == now.merges)
        what += " (a piece's place, turn or size)";
    } else if (afterFrame) {
      what = afterFrame(f);
    }
    if (!what.empty()) {
      char b[64];
      // The time is the sum of the steps replayed so far and does not include the start time in
      // the header.
      std::snprintf(b, sizeof b, " (%.2f s)", time);
      o.matched = false;
      o.divergedFrame = f.frame;
      o.what = b + std::string(": ") + what;
      // Leaves the loop but not the function, since the source or the replaying mode must still be
      // switched off below. The diverging frame is already counted in `frames`.
      break;
    }
  }
  if (boardOnly) Quorbex::BoardPointer::SetSource({});
  else engine::NetReplay::SetReplaying(false);
  return o;
}

}  // namespace

ReplayOutcome PlayReplay(const ReplayLog& log, const std::function<std::string(const ReplayFrame&)>& afterFrame) {
  return Play(log, afterFrame, false);
}

ReplayOutcome PlayBoardReplay(const ReplayLog& log, const std::function<std::string(const ReplayFrame&)>& afterFrame) {
  return Play(log, afterFrame, true);
}

std::string BoardVersionRefusal(int board) {
  // An empty text means the log can be played. Newer board versions are refused like older ones,
  // since only equal ones share the same physics.
  if (board == Quorbex::BOARD_VERSION) return {};
  return "the game was played on board version " + std::to_string(board) + ", this build plays board version " +
         std::to_string(Quorbex::BOARD_VERSION) + " (the pieces' physics changed)";
}

std::string DescribeReplay(const ReplayOutcome& o) {
  if (o.matched) return "replay: " + std::to_string(o.frames) + " frames match the log";
  // `what` already starts with a space and the time, so the parts join to, for example, "replay:
  // diverges at frame 12 (0.20 s): board hash ...".
  return "replay: diverges at frame " + std::to_string(o.divergedFrame) + o.what;
}

}  // namespace app
