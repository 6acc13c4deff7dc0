// Funnel: the steps of a player's way through the game that analytics
// counts, told by the code where each happens. The game's setup listens and
// sends each step as an analytics event (AnalyticsManager::SetThinkTrackEvent);
// docs/sdk.md lists the steps and shows how to count a day's funnel from the
// desktop's analytics.jsonl.
//
//   Funnel::Reached(Funnel::TASK_CLAIM, {{"level", level}});
#pragma once
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

namespace Funnel {

inline constexpr const char* GAME_START = "game_start";                    // the game process started
inline constexpr const char* LOGIN = "login";                              // the game server took the login
inline constexpr const char* VERIFICATION_PASSED = "verification_passed";  // the identity check passed
inline constexpr const char* FIRST_DROP = "first_drop";                    // the first piece of a board game dropped
inline constexpr const char* PASS = "pass";                                // a largest candy made: a pass counted
inline constexpr const char* TASK_CLAIM = "task_claim";                    // a task's pass reward asked for
inline constexpr const char* VIDEO_WATCHED = "video_watched";              // a rewarded video watched to its end
inline constexpr const char* WITHDRAWAL_ASKED = "withdrawal_asked";        // a withdrawal asked of the server
inline constexpr const char* GAME_OVER = "game_over";                      // a board game ended

using Listener = std::function<void(const std::string& step, const nlohmann::json& props)>;

// Tells every listener, in the order they were added. `props` is an object
// (or null for none).
void Reached(const std::string& step, const nlohmann::json& props = nullptr);
// Returns an id for RemoveListener; listeners stay until their owner removes them.
int AddListener(Listener listener);
void RemoveListener(int id);

}  // namespace Funnel
