/*
 * Carries a proof of a replayed game from request body to verdict. ParseProofBody splits the body
 * into claims and log, and ProofWorkerPool::Check sends a job to a child process over a socket
 * pair and waits for one JSON line back. ReadProofJob and WriteProofVerdict are the child's half
 * of that wire, so a format change must be made on both sides. The idle list, busy count and stop
 * flag are shared between request threads under one mutex, while a worker taken out belongs to a
 * single Check until it is returned or killed.
 */
#include "backend/replay_proof.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>

#include "backend/request_check.h"
#include "protocol/signing.h"

extern char** environ;

namespace backend {

namespace {

using nlohmann::json;

constexpr int MAX_FIRST_LINE_DEPTH = 4;  // {"claims":[{...}]} is three deep

// The nesting depth of a JSON text, brackets inside strings left out.
int Depth(std::string_view text) {
  int depth = 0, deepest = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (inString) {
      // Skips the escaped character, so the quote in "a\"{" does not end the string and the brace
      // after it is not counted.
      if (c == '\\') ++i;
      else if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '{' || c == '[') {
      deepest = std::max(deepest, ++depth);
    } else if (c == '}' || c == ']') {
      // Balance is not checked here: stray closers can take the depth below zero, and json::parse
      // refuses such text afterwards.
      --depth;
    }
  }
  return deepest;
}

bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    // MSG_NOSIGNAL turns a write to a dead worker into an EPIPE error; a SIGPIPE could end the
    // whole server. It also means fd must be a socket.
    ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool ReadAll(int fd, char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::read(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    // End of stream counts as failure even when part of the data has arrived, so a caller must not
    // use the buffer after false.
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// One line of at most `max` bytes, without its newline.
bool ReadLine(int fd, std::string* line, std::size_t max) {
  line->clear();
  char c = 0;
  while (line->size() <= max) {
    // One byte at a time, because the log follows the newline directly and anything read too far
    // would be missing from it.
    if (!ReadAll(fd, &c, 1)) return false;
    if (c == '\n') return true;
    *line += c;
  }
  return false;
}

}  // namespace

bool ParseProofHead(std::string_view first, ProofBody* out, std::string* why) {
  *out = ProofBody{};
  auto fail = [&](std::string w) {
    *why = std::move(w);
    *out = ProofBody{};
    return false;
  };
  if (first.size() > MAX_PROOF_FIRST_LINE) return fail("the proof has no first line");
  // Checked before parsing, so a line of nothing but brackets is refused before a JSON tree is
  // built from it.
  if (Depth(first) > MAX_FIRST_LINE_DEPTH) return fail("the proof's first line is nested too deeply");
  json j = json::parse(first.begin(), first.end(), nullptr, false);
  if (j.is_discarded() || !j.is_object()) return fail("the proof's first line is not a JSON object");
  auto version = j.find("drovik_proof");
  if (version == j.end() || !version->is_number_integer() || version->get<long long>() != 1)
    return fail("the proof's first line is not of format 1 (\"drovik_proof\":1)");
  auto ticket = j.find("ticket");
  if (ticket == j.end() || !ticket->is_string() || !IsNameText(ticket->get<std::string>(), 64))
    return fail("the proof names no ticket");
  auto claims = j.find("claims");
  if (claims == j.end() || !claims->is_array()) return fail("the proof has no list of claims");
  // An empty list passes; VerifyBoardLog then only checks that the log re-plays.
  if (claims->size() > MAX_PROOF_CLAIMS) return fail("the proof claims more than " + std::to_string(MAX_PROOF_CLAIMS) + " merges");
  ProofBody b;
  b.ticket = ticket->get<std::string>();
  for (const json& c : *claims) {
    if (!c.is_object()) return fail("a claim is not an object");
    auto f = c.find("f");
    auto kind = c.find("kind");
    // The range is checked on the long long, so the narrowing to int below cannot change the
    // value.
    if (f == c.end() || !f->is_number_integer() || f->get<long long>() < 1 || f->get<long long>() > MAX_PROOF_FRAMES)
      return fail("a claim's frame \"f\" is not a frame number");
    if (kind == c.end() || !kind->is_string() || !IsNameText(kind->get<std::string>(), 32))
      return fail("a claim's \"kind\" is not a kind name");
    ProofClaim claim{static_cast<int>(f->get<long long>()), kind->get<std::string>()};
    // VerifyBoardLog only looks each claimed frame up among the merges, so a frame named twice
    // would be confirmed twice. With at most 64 claims this scan makes at most 2016 comparisons.
    for (const ProofClaim& seen : b.claims)
      if (seen.frame == claim.frame) return fail("two claims name frame " + std::to_string(claim.frame));
    b.claims.push_back(std::move(claim));
  }
  *out = std::move(b);
  return true;
}

bool ParseProofBody(std::string_view body, ProofBody* out, std::string* why) {
  *out = ProofBody{};
  auto fail = [&](std::string w) {
    *why = std::move(w);
    *out = ProofBody{};
    return false;
  };
  // The cap is on the whole body, which keeps the log inside the same limit that ReadProofJob puts
  // on its byte count.
  if (body.size() > MAX_PROOF_BYTES) return fail("the proof is larger than " + std::to_string(MAX_PROOF_BYTES) + " bytes");
  std::size_t nl = body.find('\n');
  if (nl == std::string_view::npos || nl > MAX_PROOF_FIRST_LINE) return fail("the proof has no first line");
  ProofBody b;
  if (!ParseProofHead(body.substr(0, nl), &b, why)) return fail(*why);
  b.log = body.substr(nl + 1);
  if (b.log.empty()) return fail("the proof holds no log");
  *out = std::move(b);
  return true;
}

// Hashes line by line and puts a newline after each, so blank lines and a missing last newline do
// not change the digest. Counting goes on past the prefix to give the total: for a header, three
// frame lines and an end line with frames = 2, the header and two frames are hashed, total is 3
// and the result is true.
bool LogPrefixDigest(std::string_view log, int frames, std::string* digest, int* total) {
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr);
  int count = 0;
  bool first = true;
  std::size_t at = 0;
  while (at < log.size()) {
    std::size_t end = log.find('\n', at);
    if (end == std::string_view::npos) end = log.size();
    std::string_view line = log.substr(at, end - at);
    at = end + 1;
    if (line.empty()) continue;
    bool take = first;
    // The header line is hashed but not counted, and an end line is neither, so a game that was
    // closed and one that goes on share the digest of their common frames.
    if (!first && line.rfind("{\"end\":", 0) != 0) take = ++count <= frames;
    first = false;
    if (take) {
      EVP_DigestUpdate(ctx.get(), line.data(), line.size());
      EVP_DigestUpdate(ctx.get(), "\n", 1);
    }
  }
  unsigned char d[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  EVP_DigestFinal_ex(ctx.get(), d, &n);
  *digest = protocol::LowerHex(d, n);
  *total = count;
  return count >= frames;
}

json ProofVerdict::ToJson() const {
  return {{"ok", ok},           {"why", why},       {"frames", frames}, {"playedSeconds", playedSeconds},
          {"cpuSeconds", cpuSeconds}, {"bigMerges", bigMerges}};
}

// A missing key or a wrong type throws inside the library and comes back as false with out
// untouched. Every key is required, so a field added to ToJson and read here must be written by
// the worker too.
bool ProofVerdict::FromJson(const json& j, ProofVerdict* out) {
  try {
    ProofVerdict v;
    v.ok = j.at("ok").get<bool>();
    v.why = j.at("why").get<std::string>();
    v.frames = j.at("frames").get<int>();
    v.playedSeconds = j.at("playedSeconds").get<double>();
    v.cpuSeconds = j.at("cpuSeconds").get<double>();
    v.bigMerges = j.at("bigMerges").get<std::vector<int>>();
    *out = std::move(v);
    return true;
  } catch (const json::exception&) {
    return false;
  }
}

// Sends one text line and then the raw log. Seed 7, one claim and a log of 5000 bytes give "7 1
// 812 SoftCandy10 5000". The reader splits at spaces, so a kind must hold none.
bool WriteProofJob(int fd, const ProofJob& job) {
  std::string head = std::to_string(job.seed) + " " + std::to_string(job.claims.size());
  for (const ProofClaim& c : job.claims) head += " " + std::to_string(c.frame) + " " + c.kind;
  head += " " + std::to_string(job.log.size()) + "\n";
  return WriteAll(fd, head.data(), head.size()) && WriteAll(fd, job.log.data(), job.log.size());
}

bool ReadProofJob(int fd, ProofJob* job) {
  std::string head;
  // Apart from the kind names, 64 claims and the other numbers take at most 544 bytes, so names of
  // up to 119 bytes each still fit.
  if (!ReadLine(fd, &head, 8192)) return false;
  ProofJob j;
  std::size_t at = 0;
  auto word = [&](std::string* w) {
    std::size_t end = head.find(' ', at);
    if (end == std::string::npos) end = head.size();
    *w = head.substr(at, end - at);
    at = end + 1;
    return !w->empty();
  };
  auto number = [&](unsigned long long max, unsigned long long* n) {
    std::string w;
    // strtoull would accept a sign or leading blanks, hence the digits-only test. Twenty digits is
    // the length of the largest 64-bit value; a larger number of that length sets errno to ERANGE.
    if (!word(&w) || w.size() > 20 || w.find_first_not_of("0123456789") != std::string::npos) return false;
    errno = 0;
    *n = std::strtoull(w.c_str(), nullptr, 10);
    return errno == 0 && *n <= max;
  };
  unsigned long long seed = 0, claims = 0, bytes = 0;
  if (!number(~0ULL, &seed) || !number(MAX_PROOF_CLAIMS, &claims)) return false;
  j.seed = seed;
  for (unsigned long long i = 0; i < claims; ++i) {
    unsigned long long f = 0;
    ProofClaim c;
    if (!number(MAX_PROOF_FRAMES, &f) || !word(&c.kind)) return false;
    c.frame = static_cast<int>(f);
    j.claims.push_back(std::move(c));
  }
  if (!number(MAX_PROOF_BYTES, &bytes)) return false;
  // Memory is taken only after the byte count has passed its limit.
  j.log.resize(static_cast<std::size_t>(bytes));
  if (!ReadAll(fd, j.log.data(), j.log.size())) return false;
  *job = std::move(j);
  return true;
}

bool WriteProofVerdict(int fd, const ProofVerdict& verdict) {
  // dump without indent escapes newlines inside strings, so the one added here is the only one and
  // ends the answer. The replace handler keeps invalid UTF-8 in a reason from throwing.
  std::string line = verdict.ToJson().dump(-1, ' ', false, json::error_handler_t::replace) + "\n";
  return WriteAll(fd, line.data(), line.size());
}

ProofWorkerPool::ProofWorkerPool(ProofWorkerOptions options) : options_(std::move(options)) {
  // With no workers allowed, the wait in Check would never end.
  options_.workers = std::max(1, options_.workers);
}

ProofWorkerPool::~ProofWorkerPool() {
  std::unique_lock lock(mutex_);
  stopping_ = true;
  // Calls still running use this object's members, so they must finish first. Each one sees
  // stopping_ in its done step and kills its worker there, which leaves only the idle ones to end
  // here.
  free_.wait(lock, [&] { return busy_ == 0; });
  for (Worker& w : idle_) Kill(&w);
  idle_.clear();
}

bool ProofWorkerPool::Spawn(Worker* w, std::string* why) {
  int fds[2];
  // Close-on-exec keeps these ends out of workers started at the same time by other threads; a
  // stray copy would hold the stream open after its owner had gone.
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) {
    *why = std::string("no socket pair: ") + std::strerror(errno);
    return false;
  }
  // The child's end becomes its descriptor 3; one that already is 3 would keep its close-on-exec flag.
  if (fds[1] == 3) {
    int moved = ::fcntl(fds[1], F_DUPFD_CLOEXEC, 4);
    ::close(fds[1]);
    fds[1] = moved;
    if (moved < 0) {
      ::close(fds[0]);
      *why = std::string("no descriptor for the verifier: ") + std::strerror(errno);
      return false;
    }
  }
  std::vector<std::string> args = {options_.exe, "--verify-worker", "3"};
  args.insert(args.end(), options_.args.begin(), options_.args.end());
  std::vector<char*> argv;
  // The pointers lead into args, which must not grow or change from here on.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&fa, fds[1], 3);  // the copy is not closed on exec
  // The server blocks its stop signals in every thread; a worker starts with none blocked.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGTERM);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = -1;
  int rc = posix_spawn(&pid, argv[0], &fa, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  posix_spawnattr_destroy(&attr);
  ::close(fds[1]);
  // posix_spawn returns its error code, so the message uses rc and not errno. The worker's end is
  // already closed in this process, which lets its death show as end of stream in Check.
  if (rc != 0) {
    ::close(fds[0]);
    *why = "cannot start the verifier " + options_.exe + ": " + std::strerror(rc);
    return false;
  }
  w->pid = pid;
  w->fd = fds[0];
  return true;
}

void ProofWorkerPool::Kill(Worker* w) {
  if (w->fd >= 0) ::close(w->fd);
  if (w->pid > 0) {
    ::kill(w->pid, SIGKILL);
    // Reaps the child so that no zombie stays. The reset afterwards sets pid to -1, which tells
    // done that there is nothing to put back.
    while (::waitpid(w->pid, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  *w = Worker{};
}

ProofVerdict ProofWorkerPool::Check(const ProofJob& job) {
  Worker w;
  {
    std::unique_lock lock(mutex_);
    // A call goes on when a worker is idle or there is room for another: with two allowed, one
    // busy and none idle, a new one may start; with two busy it waits.
    free_.wait(lock, [&] { return !idle_.empty() || busy_ + static_cast<int>(idle_.size()) < options_.workers; });
    if (!idle_.empty()) {
      w = idle_.back();
      idle_.pop_back();
    }
    // Takes the slot before the lock is released, so the slow spawn and re-play run unlocked
    // without exceeding the limit.
    ++busy_;
  }
  ProofVerdict verdict;
  // Must run exactly once on each way out, since it gives the slot back. A live worker goes back
  // to the idle list even when its verdict is a denial.
  auto done = [&] {
    std::lock_guard lock(mutex_);
    if (w.pid > 0 && !stopping_) idle_.push_back(w);
    else if (w.pid > 0) Kill(&w);
    --busy_;
    free_.notify_all();
    return verdict;
  };
  auto lost = [&](const std::string& what) {
    if (options_.log) options_.log("proof: " + what);
    Kill(&w);
    verdict = ProofVerdict{};
    verdict.why = what;
    return done();
  };
  std::string why;
  if (w.pid <= 0 && !Spawn(&w, &why)) return lost(why);
  if (!WriteProofJob(w.fd, job)) {
    // A worker that ended while idle: start a fresh one once.
    Kill(&w);
    if (!Spawn(&w, &why)) return lost(why);
    if (!WriteProofJob(w.fd, job)) return lost("the verifier did not take the log");
  }
  // A later proof of a game re-plays it from its start, so a long game's proof takes longer.
  const double playedHalfHours = double(std::count(job.log.begin(), job.log.end(), '\n')) / (30 * 60 * 60);
  // With the default of 30 s, a log of 216000 lines counts as two half hours and gets 60 s; one of
  // 50000 lines still gets 30 s.
  const double budgetSeconds = options_.budgetSeconds * std::max(1.0, playedHalfHours);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(budgetSeconds);
  std::string line;
  char buf[4096];
  while (line.find('\n') == std::string::npos) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) {
      char budget[32];
      std::snprintf(budget, sizeof budget, "%g", budgetSeconds);
      return lost(std::string("the re-play took longer than its budget of ") + budget + " s");
    }
    pollfd p{w.fd, POLLIN, 0};
    // Waits at most a second per round; a timeout just leads back to the deadline test.
    int r = ::poll(&p, 1, static_cast<int>(std::min<long long>(left, 1000)));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) continue;
    ssize_t n = ::read(w.fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      int status = 0;
      pid_t pid = w.pid;
      ::close(w.fd);
      w.fd = -1;
      // Waits here and not in Kill, because the exit status is needed for the message. With fd and
      // pid both -1, the Kill in lost does nothing more.
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      w.pid = -1;
      std::string how = WIFSIGNALED(status) ? "signal " + std::to_string(WTERMSIG(status))
                                            : "status " + std::to_string(WEXITSTATUS(status));
      return lost("the verifier stopped during the re-play (" + how + ")");
    }
    line.append(buf, static_cast<std::size_t>(n));
    // Bounds the memory an answer without a newline can take, at 1 MiB.
    if (line.size() > 1 << 20) return lost("the verifier's answer is too long");
  }
  // Parsing does not throw here: bad text gives a discarded value, on which FromJson fails.
  json j = json::parse(line.substr(0, line.find('\n')), nullptr, false);
  if (!ProofVerdict::FromJson(j, &verdict)) return lost("the verifier's answer is not readable");
  return done();
}

}  // namespace backend
