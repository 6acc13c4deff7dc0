/*
 * Accepts HTTP/1.x connections on one event thread and hands requests to a pool of threads that
 * run cpp-httplib's routes. A connection goes round a loop: the event thread reads bytes, checks
 * the head and limits, and queues the connection. A request thread then serves it, or runs the
 * admission check for a large body, and returns it through a finished list and an eventfd wake-up.
 * While a connection is queued or in a request thread's hands it is out of the epoll set, and only
 * that thread touches its buffers. Refusals are answered by the event thread itself, which then
 * drains and closes. Bind must succeed before Run, and Stop ends Run from another thread.
 */
#include "backend/http_gate.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace backend {

namespace {

using Clock = std::chrono::steady_clock;

// Compares header names without regard to case. The casts matter: tolower on a negative char is
// undefined, and bytes above 0x7f are negative where char is signed.
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

bool IsTokenChar(unsigned char c) {
  return std::isalnum(c) || std::strchr("!#$%&'*+-.^_`|~", c) != nullptr;
}

HeadResult Refused(int status, std::string why) { return {HeadStatus::kRefused, status, std::move(why)}; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// The default covers 503, so a refusal with any other new status needs a case of its own here.
const char* StatusText(int status) {
  switch (status) {
    case 400: return "Bad Request";
    case 408: return "Request Timeout";
    case 411: return "Length Required";
    case 413: return "Payload Too Large";
    case 431: return "Request Header Fields Too Large";
    default: return "Service Unavailable";
  }
}

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Outside text for a log line: printable ASCII, anything else as \xNN, at most 100 bytes.
std::string Printable(std::string_view s) {
  std::string out;
  for (char ch : s.substr(0, 100)) {
    auto c = static_cast<unsigned char>(ch);
    // The backslash is escaped as well, so that an escape in the log cannot be confused with the
    // same characters sent literally. A newline becomes \x0a and cannot start a forged log line.
    if (c >= 0x20 && c < 0x7f && c != '\\') {
      out += ch;
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", c);
      out += buf;
    }
  }
  return out;
}

}  // namespace

// Gives the first header of that name, or null when there is none. The pointer goes into this
// head's own list, so it ends with the head or when the list changes.
const std::string* RequestHead::Header(std::string_view name) const {
  for (const auto& [k, v] : headers)
    if (SameName(k, name)) return &v;
  return nullptr;
}

// Parses from the start of the buffer each time it is called, keeping no state between calls, so
// the caller simply calls again when more bytes are in. Bytes after the blank line are left alone;
// headBytes tells where the body begins.
HeadResult ParseRequestHead(std::string_view bytes, const GateLimits& limits, RequestHead* head) {
  std::string_view window = bytes.substr(0, limits.maxHeadBytes);
  std::size_t end = window.find("\r\n\r\n");
  if (end == std::string_view::npos) {
    // Refuse as soon as the limits are passed, not once a whole oversized head has arrived.
    std::size_t lines = static_cast<std::size_t>(std::count(window.begin(), window.end(), '\n'));
    // The extra one is the request line: with a limit of 64, 65 line ends may arrive without the
    // blank line, and the 66th is refused.
    if (lines > limits.maxHeaderCount + 1)
      return Refused(431, "more than " + std::to_string(limits.maxHeaderCount) + " header lines");
    if (bytes.size() >= limits.maxHeadBytes)
      return Refused(431, "a head over " + std::to_string(limits.maxHeadBytes) + " bytes");
    return {};
  }
  *head = RequestHead{};
  // For "GET / HTTP/1.1" with no headers, the blank line is found at 14, so headBytes is 18 and
  // rest keeps 16 bytes: the request line and its CRLF.
  head->headBytes = end + 4;
  std::string_view rest = window.substr(0, end + 2);  // every line with its CRLF
  // Relies on rest ending in CRLF, which the cut at end + 2 guarantees. Without it find would give
  // npos and remove_prefix would run past the end.
  auto nextLine = [&rest](std::string_view* line) {
    std::size_t eol = rest.find("\r\n");
    *line = rest.substr(0, eol);
    rest.remove_prefix(eol + 2);
  };
  std::string_view line;
  nextLine(&line);
  // When there is no first space, sp2 takes npos from sp1, so the one test below covers both a
  // missing first and a missing second space.
  std::size_t sp1 = line.find(' '), sp2 = sp1 == std::string_view::npos ? sp1 : line.find(' ', sp1 + 1);
  if (sp2 == std::string_view::npos || line.find(' ', sp2 + 1) != std::string_view::npos)
    return Refused(400, "a request line that is not METHOD TARGET VERSION");
  std::string_view method = line.substr(0, sp1), target = line.substr(sp1 + 1, sp2 - sp1 - 1),
                   version = line.substr(sp2 + 1);
  if (method.empty() || method.size() > 16 ||
      !std::all_of(method.begin(), method.end(), [](char c) { return c >= 'A' && c <= 'Z'; }))
    return Refused(400, "a malformed method");
  if (target.empty() || target.front() != '/' ||
      !std::all_of(target.begin(), target.end(), [](char c) { return static_cast<unsigned char>(c) > 0x20 && c != 0x7f; }))
    return Refused(400, "a malformed target");
  if (version != "HTTP/1.1" && version != "HTTP/1.0") return Refused(400, "not HTTP/1.x");
  head->method = method;
  head->target = target;
  head->path = target.substr(0, target.find('?'));
  head->version = version;
  while (!rest.empty()) {
    nextLine(&line);
    if (head->headers.size() >= limits.maxHeaderCount)
      return Refused(431, "more than " + std::to_string(limits.maxHeaderCount) + " header lines");
    std::size_t colon = line.find(':');
    std::string_view name = line.substr(0, colon);
    // The name is checked up to the colon untrimmed, so "Host : x" is refused, and so is a folded
    // line that begins with a space.
    if (colon == std::string_view::npos || name.empty() ||
        !std::all_of(name.begin(), name.end(), [](char c) { return IsTokenChar(static_cast<unsigned char>(c)); }))
      return Refused(400, "a malformed header line");
    std::string_view value = Trim(line.substr(colon + 1));
    // Lines are split at CRLF only, so a lone CR or LF is still inside the value here and is
    // refused, before cpp-httplib reads the same bytes with its own parser.
    for (char ch : value) {
      auto c = static_cast<unsigned char>(ch);
      if ((c < 0x20 && c != '\t') || c == 0x7f) return Refused(400, "a control character in a header");
    }
    if (SameName(name, "Content-Length")) {
      // Digits only, so "+5" and "5, 5" fail. At most 15 digits keeps stoull from overflowing and
      // leaves room to add the head's size to the result on a 64-bit platform.
      if (value.empty() || value.size() > 15 ||
          !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return Refused(400, "a malformed Content-Length");
      std::size_t n = std::stoull(std::string(value));
      // The same length given twice is accepted. Two different ones would leave it open where the
      // next request begins.
      if (head->contentLength && *head->contentLength != n) return Refused(400, "two different Content-Lengths");
      head->contentLength = n;
    } else if (SameName(name, "Transfer-Encoding")) {
      // Set for any Transfer-Encoding value, not just "chunked". Advance answers such a request
      // with 411, so a body's end is only ever found through Content-Length.
      head->chunked = true;
    } else if (SameName(name, "Expect")) {
      head->expectContinue = SameName(value, "100-continue");
    }
    head->headers.emplace_back(name, value);
  }
  return {HeadStatus::kComplete, 0, {}};
}

namespace {

// One client connection, owned by the conns map. In kReading and kDraining it belongs to the event
// thread; in kAdmitting and kBusy its other fields belong to the request thread that took the job.
// The mutex around jobs and finished passes the writes from one to the other.
struct Conn {
  int fd = -1;
  std::string address, localAddress;
  int port = 0, localPort = 0;
  std::string in;  // bytes received and not yet served
  RequestHead head;
  bool haveHead = false;
  // Zero also means that the length and the body rule are not settled yet; Advance tests for that.
  std::size_t need = 0;      // head and body bytes of the request under way, once its head is read
  std::size_t reserved = 0;  // its share of the shared body budget
  bool started = false;      // a byte of the next request has arrived
  // requestStart is set at the request's first byte and not moved by later ones. After a refusal
  // it marks the start of the draining instead.
  Clock::time_point requestStart, lastActivity;
  // Written by the event thread alone, which is why Sweep may read it while a request thread holds
  // the connection.
  enum class State { kReading, kAdmitting, kBusy, kDraining } state = State::kReading;
  bool admitted = false, admitOk = false;
  bool streamed = false;     // the route reads the body itself (BodyRule::streamed)
  std::size_t consumed = 0;  // bytes of the request the routes read
  bool sentContinue = false;
  bool closeAfter = false;  // set by the request thread
  bool watched = false;     // in the epoll set
  std::size_t drained = 0;  // bytes thrown away after a refusal
  bool fresh = false;       // a request thread already made it ready for the next request
};

// How long a request thread that has just answered waits for the next request on its
// connection before it hands the connection back to the event thread.
constexpr int KEEP_WAITING_MS = 2;

// After a refusal the gate reads and drops what the client still sends for a little while,
// so that closing does not reset the connection before the client has read the refusal.
constexpr double DRAIN_SECONDS = 2;
constexpr std::size_t DRAIN_BYTES = 8u << 20;

// The served request as cpp-httplib reads it: the bytes the gate has already read (and, for a
// streamed route, the rest of the body from the socket), and the reply, sent when the routes are
// done with it.
class ConnStream : public httplib::Stream {
 public:
  ConnStream(Conn& c, double writeSeconds, double requestSeconds) : c_(c), writeSeconds_(writeSeconds) {
    // Counted from the request's first byte, not from now: if the head took 3 of 10 seconds, a
    // streamed body has 7 left. Sweep skips connections being served, so the stream has to keep
    // this deadline itself.
    deadline_ = c.requestStart + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(requestSeconds));
  }
  bool is_readable() const override { return pos_ < c_.need; }
  bool is_writable() const override { return !failed_; }
  ssize_t read(char* ptr, size_t size) override {
    if (pos_ >= c_.need) return 0;
    // Capped at need because the buffer may already hold the start of a pipelined request, which
    // must not be read as part of this one.
    std::size_t buffered = std::min(c_.in.size(), c_.need);
    if (pos_ < buffered) {
      std::size_t n = std::min(size, buffered - pos_);
      std::memcpy(ptr, c_.in.data() + pos_, n);
      pos_ += n;
      return static_cast<ssize_t>(n);
    }
    // A streamed body past what the gate read: from the socket, until the request's deadline.
    std::size_t want = std::min(size, c_.need - pos_);
    for (;;) {
      ssize_t n = ::recv(c_.fd, ptr, want, 0);
      if (n > 0) {
        pos_ += static_cast<std::size_t>(n);
        return n;
      }
      // The client closed before the announced length arrived. That is an error, unlike the 0
      // returned above once the whole request has been read.
      if (n == 0) return -1;
      if (errno == EINTR) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK) return -1;
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now()).count();
      // The socket is non-blocking, so waiting happens here, for no longer than what remains until
      // the deadline.
      pollfd p{c_.fd, POLLIN, 0};
      if (left <= 0 || ::poll(&p, 1, static_cast<int>(left)) <= 0) return -1;
    }
  }
  ssize_t write(const char* ptr, size_t size) override {
    // The gate answered "Expect: 100-continue" when it began reading the body.
    if (c_.sentContinue && std::string_view(ptr, size).rfind("HTTP/1.1 100 ", 0) == 0) {
      c_.sentContinue = false;
      return static_cast<ssize_t>(size);
    }
    out_.append(ptr, size);
    return static_cast<ssize_t>(size);
  }
  // Sends the reply the routes wrote, within the write deadline. The reply leaves only once the
  // routes are done with it, their log line and metrics included: a call is counted before the
  // client can see its answer.
  bool Flush() {
    // One deadline for the whole reply, however many sends it takes, so a client that reads slowly
    // cannot stretch it by taking a few bytes at a time.
    auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(writeSeconds_));
    std::size_t done = 0;
    while (done < out_.size() && !failed_) {
      // MSG_NOSIGNAL turns a write to a closed connection into an error code; otherwise SIGPIPE
      // would by default end the process.
      ssize_t n = ::send(c_.fd, out_.data() + done, out_.size() - done, MSG_NOSIGNAL);
      if (n > 0) {
        done += static_cast<std::size_t>(n);
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd p{c_.fd, POLLOUT, 0};
        if (left > 0 && ::poll(&p, 1, static_cast<int>(left)) > 0) continue;
      }
      failed_ = true;
    }
    out_.clear();
    return !failed_;
  }
  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    ip = c_.address;
    port = c_.port;
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    ip = c_.localAddress;
    port = c_.localPort;
  }
  socket_t socket() const override { return c_.fd; }
  bool failed() const { return failed_; }

  std::size_t consumed() const { return pos_; }

 private:
  Conn& c_;
  double writeSeconds_;
  Clock::time_point deadline_;
  std::size_t pos_ = 0;
  std::string out_;
  bool failed_ = false;
};

// Gives the address as text, without the port, because that text is also the key for counting
// connections per address. Another address family yields an empty text and port 0.
std::pair<std::string, int> AddressOf(const sockaddr_storage& sa) {
  char text[INET6_ADDRSTRLEN] = "";
  int port = 0;
  if (sa.ss_family == AF_INET) {
    const auto& a = reinterpret_cast<const sockaddr_in&>(sa);
    inet_ntop(AF_INET, &a.sin_addr, text, sizeof text);
    port = ntohs(a.sin_port);
  } else if (sa.ss_family == AF_INET6) {
    const auto& a = reinterpret_cast<const sockaddr_in6&>(sa);
    inet_ntop(AF_INET6, &a.sin6_addr, text, sizeof text);
    port = ntohs(a.sin6_port);
  }
  return {text, port};
}

}  // namespace

// The state behind HttpGate. The event thread is the one inside Run(); conns, perAddress and the
// note counters are used there alone and need no lock. The mutex guards jobs and finished.
struct HttpGate::Impl {
  GateHttp& http;
  GateLimits limits;
  RuleOf rules;
  Admit admit;
  OnDispatch onDispatch;
  std::function<void(const std::string&)> log;

  int listenFd = -1, epollFd = -1, wakeFd = -1;
  std::atomic<bool> stopping{false};
  std::unordered_map<int, std::unique_ptr<Conn>> conns;  // the event thread's
  std::map<std::string, int> perAddress;
  // The sum of all connections' reserved bytes. Atomic because request threads also give back and
  // take shares, in ReadyForNext and NextInPlace.
  std::atomic<std::size_t> bufferedBody{0};

  // Work for the request threads, and what they hand back.
  enum class Job { kServe, kAdmit };
  std::mutex mutex;
  std::condition_variable ready;
  std::deque<std::pair<Conn*, Job>> jobs;
  std::vector<Conn*> finished;
  std::vector<std::thread> workers;

  // Refusals are logged at most once a second, with how many were left out.
  Clock::time_point lastNote{};
  int unnoted = 0;

  Impl(GateHttp& h, GateLimits l, RuleOf r, Admit a, OnDispatch d, std::function<void(const std::string&)> lg)
      : http(h), limits(l), rules(std::move(r)), admit(std::move(a)), onDispatch(std::move(d)), log(std::move(lg)) {}

  // Called on the event thread only. Of three refusals within one second the first is logged and
  // two are counted; the next one after that second ends with "(and 2 more ...)".
  void Note(const std::string& line) {
    if (!log) return;
    auto now = Clock::now();
    if (now - lastNote < std::chrono::seconds(1)) {
      ++unnoted;
      return;
    }
    lastNote = now;
    log(unnoted ? line + " (and " + std::to_string(unnoted) + " more refused since the last such line)" : line);
    unnoted = 0;
  }

  // The watched flag keeps adds and removals paired. The set is level-triggered, so bytes that
  // arrived while the connection was unwatched are reported as soon as it is added again.
  void Watch(Conn& c, bool on) {
    if (c.watched == on) return;
    epoll_event ev{};
    ev.events = EPOLLIN | EPOLLRDHUP;
    ev.data.fd = c.fd;
    epoll_ctl(epollFd, on ? EPOLL_CTL_ADD : EPOLL_CTL_DEL, c.fd, &ev);
    c.watched = on;
  }

  // The caller must not touch c afterwards. The per-address count is lowered only when that limit
  // is on, matching Accept, and an entry that reaches zero is removed so the map does not grow
  // with every address seen.
  void Close(Conn& c) {
    Watch(c, false);
    ::close(c.fd);
    if (limits.maxConnectionsPerAddress > 0 && --perAddress[c.address] <= 0) perAddress.erase(c.address);
    bufferedBody -= c.reserved;
    conns.erase(c.fd);  // destroys c
  }

  // Answers a refusal the gate makes itself, then closes the connection.
  void Refuse(Conn& c, int status, const std::string& why) {
    // Sent without waiting, so a client that does not read cannot hold up the event thread.
    // Shutting down the write side then tells the client the reply is complete while its remaining
    // bytes are still taken in by Drain.
    std::string reply = "HTTP/1.1 " + std::to_string(status) + " " + StatusText(status) +
                        "\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";
    (void)!::send(c.fd, reply.data(), reply.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    std::string what = c.haveHead ? " " + Printable(c.head.method) + " " : " ";
    Note("refused" + what + std::to_string(status) + " from " + c.address + ": " + why);
    ::shutdown(c.fd, SHUT_WR);
    // The share is returned and set to zero together, because Close subtracts reserved again
    // later.
    bufferedBody -= c.reserved;
    c.reserved = 0;
    c.in.clear();
    c.in.shrink_to_fit();
    c.state = Conn::State::kDraining;
    c.requestStart = Clock::now();
    Watch(c, true);
  }

  void Drain(Conn& c) {
    char buf[16384];
    // At most 64 KiB per turn, so one busy sender does not keep the others waiting; epoll reports
    // the rest again.
    for (int round = 0; round < 4; ++round) {
      ssize_t n = ::recv(c.fd, buf, sizeof buf, 0);
      if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) return Close(c);
      if (n < 0) return;
      c.drained += static_cast<std::size_t>(n);
      if (c.drained > DRAIN_BYTES) return Close(c);
    }
  }

  // Everything the event thread wants to change on c must be done before the push: from then on a
  // request thread may be working on it.
  void Queue(Conn& c, Job job) {
    Watch(c, false);
    c.state = job == Job::kServe ? Conn::State::kBusy : Conn::State::kAdmitting;
    {
      std::lock_guard lock(mutex);
      jobs.emplace_back(&c, job);
    }
    ready.notify_one();
  }

  // Moves a connection's request on with what has arrived: head, limits, then body.
  void Advance(Conn& c) {
    if (!c.haveHead) {
      HeadResult r = ParseRequestHead(c.in, limits, &c.head);
      if (r.status == HeadStatus::kNeedMore) return;
      if (r.status == HeadStatus::kRefused) return Refuse(c, r.httpStatus, r.why);
      c.haveHead = true;
      c.admitted = false;
    }
    if (c.need == 0) {
      if (c.head.chunked) return Refuse(c, 411, "a body without Content-Length");
      std::size_t length = c.head.contentLength.value_or(0);
      BodyRule rule = rules ? rules(c.head) : BodyRule{};
      // With a limit of 1000 and an authenticatedLimit of 5000, a body of 800 passes, one of 3000
      // goes to the admission check first, and one of 6000 gets 413 at once. After the check
      // TakeFinished calls Advance again, and admitted keeps it from being queued for a second
      // one.
      if (length > rule.limit) {
        if (length > rule.authenticatedLimit || !admit)
          return Refuse(c, 413, "a body of " + std::to_string(length) + " bytes for " +
                                    Printable(c.head.path));
        if (!c.admitted) return Queue(c, Job::kAdmit);
        if (!c.admitOk) return Refuse(c, 413, "a body of " + std::to_string(length) + " bytes before authentication");
      }
      c.streamed = rule.streamed;
      if (!c.streamed) {
        // The announced length is booked before the body arrives, so many bodies under way cannot
        // together outgrow the budget. Streamed bodies are not booked, as they are not collected
        // here.
        if (bufferedBody + length > limits.maxBufferedBodyBytes) return Refuse(c, 503, "the body budget is in use");
        c.reserved = length;
        bufferedBody += length;
        if (c.in.capacity() < c.head.headBytes + length) c.in.reserve(c.head.headBytes + length);
      }
      c.need = c.head.headBytes + length;
      // Sent only after every limit has passed, so a client that waits for it does not send a body
      // that would be refused. Not needed when the whole body is already here.
      if (c.head.expectContinue && c.in.size() < c.need) {
        static constexpr std::string_view CONTINUE = "HTTP/1.1 100 Continue\r\n\r\n";
        (void)!::send(c.fd, CONTINUE.data(), CONTINUE.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        c.sentContinue = true;
      }
    }
    // A streamed request leaves as soon as its head is accepted; ConnStream reads the rest of the
    // body from the socket.
    if (c.in.size() >= c.need || c.streamed) Queue(c, Job::kServe);
  }

  void Readable(Conn& c) {
    char buf[16384];
    for (int round = 0; round < 4; ++round) {
      // Never more than the request under way and one buffer of the next.
      ssize_t n = ::recv(c.fd, buf, sizeof buf, 0);
      if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) return Close(c);
      if (n < 0) break;
      // Only the first byte starts the clock. A client sending a byte now and then renews
      // lastActivity but not the request's deadline.
      if (!c.started) {
        c.started = true;
        c.requestStart = Clock::now();
      }
      c.lastActivity = Clock::now();
      c.in.append(buf, static_cast<std::size_t>(n));
      if (c.haveHead && c.need && c.in.size() >= c.need) break;
      if (!c.haveHead && c.in.size() > limits.maxHeadBytes) break;
      // A short read means the socket was most likely emptied. If more came meanwhile, epoll
      // reports it again.
      if (static_cast<std::size_t>(n) < sizeof buf) break;
    }
    Advance(c);
  }

  void Accept() {
    for (;;) {
      sockaddr_storage sa{};
      socklen_t len = sizeof sa;
      int fd = ::accept4(listenFd, reinterpret_cast<sockaddr*>(&sa), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
      // Ends the loop once no connection is waiting; this needs the listening socket to be
      // non-blocking, as Bind makes it.
      if (fd < 0) return;
      auto [address, port] = AddressOf(sa);
      if (static_cast<int>(conns.size()) >= limits.maxConnections) {
        static constexpr std::string_view BUSY = "HTTP/1.1 503 Service Unavailable\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";
        (void)!::send(fd, BUSY.data(), BUSY.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        ::close(fd);
        Note("refused a connection from " + address + ": " + std::to_string(conns.size()) + " connections are open");
        continue;
      }
      if (limits.maxConnectionsPerAddress > 0) {
        int& open = perAddress[address];
        if (open >= limits.maxConnectionsPerAddress) {
          ::close(fd);
          Note("refused a connection from " + address + ": " + std::to_string(open) + " are open from that address");
          continue;
        }
        ++open;
      }
      int one = 1;
      // Sends small replies at once instead of holding them back to be joined with later data.
      setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      auto c = std::make_unique<Conn>();
      c->fd = fd;
      c->address = address;
      c->port = port;
      sockaddr_storage local{};
      socklen_t localLen = sizeof local;
      if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localLen) == 0)
        std::tie(c->localAddress, c->localPort) = AddressOf(local);
      c->lastActivity = Clock::now();
      Conn& ref = *c;
      conns.emplace(fd, std::move(c));
      Watch(ref, true);
    }
  }

  // What the request threads finished: served requests and admission checks.
  void TakeFinished() {
    std::vector<Conn*> done;
    {
      // The list is swapped out so that the lock is free during the loop: Advance may call Queue,
      // which takes the same mutex.
      std::lock_guard lock(mutex);
      done.swap(finished);
    }
    for (Conn* c : done) {
      if (stopping) {
        Close(*c);
        continue;
      }
      if (c->state == Conn::State::kAdmitting) {
        c->state = Conn::State::kReading;
        c->admitted = true;
        Watch(*c, true);
        Advance(*c);
        continue;
      }
      if (c->closeAfter || stopping) {
        Close(*c);
        continue;
      }
      // A request thread that left its loop in NextInPlace has already dropped the served request.
      // Doing it twice would be wrong, since the buffer may now hold part of the next one.
      if (!c->fresh) ReadyForNext(*c);
      c->fresh = false;
      c->state = Conn::State::kReading;
      Watch(*c, true);
      // Bytes of a next request that are already in the buffer have left the socket, so epoll
      // would not report them; they have to be looked at now.
      if (c->started) Advance(*c);
    }
  }

  // Drops the request just served from a connection's bytes, for the next one.
  void ReadyForNext(Conn& c) {
    // With 700 bytes buffered and a request of 500, 200 stay and count as a started request. A
    // streamed body may be longer than the buffer, hence the min.
    c.in.erase(0, std::min(c.in.size(), c.need));
    bufferedBody -= c.reserved;
    c.reserved = 0;
    c.need = 0;
    c.haveHead = false;
    c.streamed = false;
    c.sentContinue = false;
    c.started = !c.in.empty();
    c.requestStart = c.lastActivity = Clock::now();
  }

  // On a request thread that has just answered: the connection's next request, when it arrives
  // whole within KEEP_WAITING_MS and needs none of the event thread's care (no admission, no
  // streamed or announced body); then it is served here, two thread wake-ups fewer per call.
  bool NextInPlace(Conn& c) {
    if (c.in.empty()) {
      pollfd p{c.fd, POLLIN, 0};
      if (::poll(&p, 1, KEEP_WAITING_MS) <= 0) return false;
    }
    char buf[16384];
    for (int round = 0; round < 4; ++round) {
      ssize_t n = ::recv(c.fd, buf, sizeof buf, MSG_DONTWAIT);
      if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
        c.closeAfter = true;
        return false;
      }
      if (n < 0) break;
      if (!c.started) {
        c.started = true;
        c.requestStart = Clock::now();
      }
      c.lastActivity = Clock::now();
      c.in.append(buf, static_cast<std::size_t>(n));
      if (static_cast<std::size_t>(n) < sizeof buf || c.in.size() > limits.maxHeadBytes) break;
    }
    RequestHead head;
    if (c.in.empty() || ParseRequestHead(c.in, limits, &head).status != HeadStatus::kComplete) return false;
    if (head.chunked || head.expectContinue) return false;
    const BodyRule rule = rules ? rules(head) : BodyRule{};
    const std::size_t length = head.contentLength.value_or(0);
    if (rule.streamed || length > rule.limit || c.in.size() < head.headBytes + length) return false;
    // Adds first and checks afterwards, so two request threads cannot both take the last of the
    // budget; an excess is given back at once.
    if (bufferedBody.fetch_add(length) + length > limits.maxBufferedBodyBytes) {
      bufferedBody -= length;
      return false;
    }
    c.head = std::move(head);
    c.haveHead = true;
    c.reserved = length;
    c.need = c.head.headBytes + length;
    return true;
  }

  void Serve(Conn& c) {
    ConnStream stream(c, limits.writeSeconds, limits.requestSeconds);
    if (onDispatch) onDispatch();
    bool closed = false;
    bool ok = false;
    // An exception leaving a thread's function would end the whole process. Here it costs only
    // this connection, which is closed after the flush.
    try {
      ok = http.process_request(stream, stopping.load(), closed, [](httplib::Request&) {});
    } catch (...) {
      ok = false;
    }
    stream.Flush();
    // A streamed body not read to its end leaves bytes in the socket that would be taken for the
    // next request, so the connection cannot be kept. An unread buffered body is no obstacle:
    // ReadyForNext drops it.
    c.closeAfter = !ok || closed || stream.failed() || (c.streamed && stream.consumed() < c.need);
  }

  // The one deadline of a request, and the idle limit of a connection between requests.
  void Sweep() {
    auto now = Clock::now();
    // Collected first and handled after the loop, because Close erases from conns and would upset
    // the iteration.
    std::vector<Conn*> late, idle;
    for (auto& [fd, c] : conns) {
      if (c->state == Conn::State::kDraining && Seconds(now - c->requestStart) > DRAIN_SECONDS) idle.push_back(c.get());
      // Must come before the times are read: while a connection is queued or served, a request
      // thread may be writing them.
      if (c->state != Conn::State::kReading) continue;
      if (c->started && Seconds(now - c->requestStart) > limits.requestSeconds) late.push_back(c.get());
      else if (!c->started && Seconds(now - c->lastActivity) > limits.idleSeconds) idle.push_back(c.get());
    }
    for (Conn* c : late) {
      char why[96];
      std::snprintf(why, sizeof why, "the request was not complete within %g s", limits.requestSeconds);
      Refuse(*c, 408, why);
    }
    for (Conn* c : idle) Close(*c);
  }

  void Work() {
    for (;;) {
      std::pair<Conn*, Job> job;
      {
        std::unique_lock lock(mutex);
        ready.wait(lock, [&] { return stopping || !jobs.empty(); });
        // An empty queue after the wait means stopping. Jobs still queued at that moment are taken
        // until Run clears them.
        if (jobs.empty()) return;
        job = jobs.front();
        jobs.pop_front();
      }
      Conn& c = *job.first;
      if (job.second == Job::kAdmit) {
        try {
          c.admitOk = admit(c.head);
        } catch (...) {
          c.admitOk = false;
        }
      } else {
        // Kept-alive requests that follow at once are served here too, a hundred at most in a row.
        for (int served = 1;; ++served) {
          Serve(c);
          // Leaves with fresh false, so TakeFinished drops the served request. The cap gives
          // queued connections their turn when one client keeps sending.
          if (c.closeAfter || stopping || served >= 100) break;
          ReadyForNext(c);
          c.fresh = true;
          if (!NextInPlace(c)) break;
          c.fresh = false;
        }
      }
      {
        std::lock_guard lock(mutex);
        // From here on c belongs to the event thread, which may destroy it at once. The push comes
        // before the wake-up so that the woken thread finds it.
        finished.push_back(&c);
      }
      std::uint64_t one = 1;
      (void)!::write(wakeFd, &one, sizeof one);
    }
  }
};

// Failure to create either descriptor is not reported here; it stays -1 and makes Run return
// false.
HttpGate::HttpGate(GateHttp& http, GateLimits limits, RuleOf rules, Admit admit, OnDispatch onDispatch,
                   std::function<void(const std::string&)> log)
    : impl_(std::make_unique<Impl>(http, limits, std::move(rules), std::move(admit), std::move(onDispatch), std::move(log))) {
  impl_->epollFd = epoll_create1(EPOLL_CLOEXEC);
  impl_->wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

// Run must have returned before this: Stop only asks it to end, and the descriptors and state it
// uses go away here.
HttpGate::~HttpGate() {
  Stop();
  for (int fd : {impl_->listenFd, impl_->epollFd, impl_->wakeFd})
    if (fd >= 0) ::close(fd);
}

bool HttpGate::Bind(const std::string& host, int port, std::string* error) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  std::string service = std::to_string(port);
  if (getaddrinfo(host.c_str(), service.c_str(), &hints, &found) != 0 || !found) {
    *error = "cannot listen on " + host + ":" + service;
    return false;
  }
  int fd = -1;
  // Takes the first resolved address, IPv4 or IPv6, that can be both bound and listened on; later
  // ones are not tried.
  for (addrinfo* a = found; a && fd < 0; a = a->ai_next) {
    fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) continue;
    int one = 1;
    // Lets a restarted server bind its port while connections of the previous run are still in
    // TIME_WAIT.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::bind(fd, a->ai_addr, a->ai_addrlen) != 0 || ::listen(fd, 1024) != 0) {
      ::close(fd);
      fd = -1;
    }
  }
  freeaddrinfo(found);
  if (fd < 0) {
    *error = "cannot listen on " + host + ":" + service;
    return false;
  }
  impl_->listenFd = fd;
  return true;
}

// Asks the socket itself, so after binding port 0 this gives the port the system picked. Gives -1
// before a successful Bind.
int HttpGate::Port() const {
  sockaddr_storage sa{};
  socklen_t len = sizeof sa;
  if (impl_->listenFd < 0 || getsockname(impl_->listenFd, reinterpret_cast<sockaddr*>(&sa), &len) != 0) return -1;
  return AddressOf(sa).second;
}

bool HttpGate::Run() {
  Impl& m = *impl_;
  if (m.listenFd < 0 || m.epollFd < 0 || m.wakeFd < 0) return false;
  for (int fd : {m.listenFd, m.wakeFd}) {
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.fd = fd;
    epoll_ctl(m.epollFd, EPOLL_CTL_ADD, fd, &ev);
  }
  for (int i = 0; i < std::max(1, m.limits.threads); ++i) m.workers.emplace_back([&m] { m.Work(); });
  auto lastSweep = Clock::now();
  epoll_event events[256];
  while (!m.stopping) {
    // Wakes at least every 100 ms so that Sweep enforces the deadlines on silent connections too.
    // An interrupted wait returns -1 and the loop over events is skipped.
    int n = epoll_wait(m.epollFd, events, 256, 100);
    for (int i = 0; i < n; ++i) {
      int fd = events[i].data.fd;
      if (fd == m.listenFd) {
        m.Accept();
      } else if (fd == m.wakeFd) {
        std::uint64_t count;
        (void)!::read(m.wakeFd, &count, sizeof count);
      } else if (auto it = m.conns.find(fd); it != m.conns.end()) {
        if (it->second->state == Conn::State::kReading) m.Readable(*it->second);
        else if (it->second->state == Conn::State::kDraining) m.Drain(*it->second);
      }
    }
    m.TakeFinished();
    if (Clock::now() - lastSweep > std::chrono::milliseconds(100)) {
      m.Sweep();
      lastSweep = Clock::now();
    }
  }
  // Requests being served finish; queued ones are dropped with their connections.
  {
    // Taking the mutex after stopping is set also ensures that a request thread which saw it unset
    // is really waiting by now, so the notify below reaches it.
    std::lock_guard lock(m.mutex);
    m.jobs.clear();
  }
  m.ready.notify_all();
  for (auto& t : m.workers) t.join();
  m.workers.clear();
  // Comes before the remaining connections are closed, because finished holds plain pointers into
  // conns. With stopping set, it closes each one it takes.
  m.TakeFinished();
  while (!m.conns.empty()) m.Close(*m.conns.begin()->second);
  epoll_ctl(m.epollFd, EPOLL_CTL_DEL, m.listenFd, nullptr);
  epoll_ctl(m.epollFd, EPOLL_CTL_DEL, m.wakeFd, nullptr);
  return true;
}

// Does not wait for Run to end. The flag is not cleared again, so a Run that begins afterwards
// skips its event loop. The write to wakeFd cuts a running epoll_wait short.
void HttpGate::Stop() {
  Impl& m = *impl_;
  m.stopping = true;
  m.ready.notify_all();
  if (m.wakeFd >= 0) {
    std::uint64_t one = 1;
    (void)!::write(m.wakeFd, &one, sizeof one);
  }
}

}  // namespace backend
