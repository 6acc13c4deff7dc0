#include "game/sdk/ad_network_video.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "engine/core/debug.h"
#include "engine/net/http_request.h"
#include "game/sdk/sdk_json.h"
#include "protocol/url_encoding.h"

namespace VantorSDK {

namespace {

constexpr size_t MAX_REPLY_BYTES = 16 * 1024;
const std::string SHOW_PATH = "/ads/reward/show";
const std::string COMPLETE_PATH = "/ads/reward/complete";
const std::string CLOSE_PATH = "/ads/reward/close";

// One GET to the network; the reply's JSON object, or nothing with `why`.
engine::Routine Ask(std::string url, std::optional<nlohmann::json>* reply, std::string* why) {
  auto request = engine::HttpRequest::Get(url);
  request.SetMaxResponseBytes(MAX_REPLY_BYTES);
  co_await request.SendWebRequest();
  if (request.result() != engine::HttpRequest::Result::Success) {
    *why = "the ad network did not answer: " + request.error();
    co_return;
  }
  *reply = ParseMessageObject(request.downloadHandler()->text(), why);
  if (!*reply) *why = "the ad network's answer is not readable: " + *why;
}

}  // namespace

static void Finish(const AdVideoOutcome& outcome, const std::function<void(const AdVideoOutcome&)>& done) {
  if (!outcome.confirmed) engine::Debug::LogWarning("SDK: no rewarded video confirmed: " + outcome.why);
  if (done) done(outcome);
}

engine::Routine AdNetworkVideo::Watch(std::string networkBase, std::string user, std::string placement,
                                      std::function<void(const AdVideoOutcome&)> done,
                                      std::function<bool()> closedEarly) {
  AdVideoOutcome outcome;
  // The addresses are made before any co_await (no temporaries live across a suspension).
  const std::string showUrl =
      networkBase + SHOW_PATH + "?" + protocol::EncodeParams({{"user", user}, {"placement", placement}});
  std::optional<nlohmann::json> shown;
  co_await Ask(showUrl, &shown, &outcome.why);
  if (!shown) co_return Finish(outcome, done);
  const std::string view = shown->value("view", "");
  if (!shown->value("ok", false) || view.empty() || !(*shown)["seconds"].is_number_integer()) {
    outcome.why = shown->value("why", "the ad network showed no video");
    co_return Finish(outcome, done);
  }
  outcome.seconds = (*shown)["seconds"].get<int>();
  // The network times the video on its own clock, the wall clock, from its answer to the show.
  const auto wallEnd = std::chrono::steady_clock::now() + std::chrono::seconds(std::clamp(outcome.seconds, 0, 600)) +
                       std::chrono::milliseconds(5);
  const std::string viewQuery = "?" + protocol::EncodeParams({{"view", view}});
  const std::string closeUrl = networkBase + CLOSE_PATH + viewQuery;
  const std::string completeUrl = networkBase + COMPLETE_PATH + viewQuery;
  // The video runs its seconds; a player who closes it first gets nothing for it.
  double left = outcome.seconds;
  while (left > 0) {
    if (closedEarly && closedEarly()) {
      std::optional<nlohmann::json> closed;
      std::string ignored;
      co_await Ask(closeUrl, &closed, &ignored);
      outcome.why = "the video was closed before its end";
      co_return Finish(outcome, done);
    }
    const double step = std::min(left, 0.1);
    co_await engine::WaitForSecondsRealtime(step);
    left -= step;
  }
  // A game that runs faster than real time (the headless bots step 1/60 s as fast as they can)
  // would ask for the completion before the network's video has ended and be refused. It waits
  // out the rest of the video's wall time here, inside the frame that asks; a windowed game,
  // whose clock is the wall's, waits nothing or a few milliseconds. Blocking, rather than waiting
  // frames, keeps the frame on which the answer comes the same whatever the machine's speed.
  std::this_thread::sleep_until(wallEnd);
  std::optional<nlohmann::json> completed;
  co_await Ask(completeUrl, &completed, &outcome.why);
  if (!completed) co_return Finish(outcome, done);
  if (!completed->value("ok", false)) {
    outcome.why = completed->value("why", "the ad network confirmed nothing");
    co_return Finish(outcome, done);
  }
  outcome.confirmed = true;
  outcome.transId = completed->value("trans", "");
  Finish(outcome, done);
}

}  // namespace VantorSDK
