// Analytics and attribution events as Java calls, and the distinct id.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <sstream>

#include "game/sdk/analytics_manager.h"
#include "game/sdk/attribution_manager.h"
#include "game/util/c_func.h"
#include "tests/game/sdk/sdk_fixture.h"

using namespace VantorSDK;
using nlohmann::json;
using sdktest::SdkTest;

namespace {

// Class-name prefixes of the expected call texts: each expected call reads as the class, a dot,
// the method and its typed arguments in brackets.
const std::string AN = SDKManager::PACKAGE_NAME_Analytics;
const std::string AT = SDKManager::PACKAGE_NAME_Attribution;

// One row of the table test below. Both lists are compared whole and in order, so an empty list is
// itself a claim: the call must log no "SDK:" line, or must make no Java call.
struct EventCase {
  const char* what;
  std::function<void()> call;
  std::vector<std::string> lines;  // "SDK:" lines
  std::vector<std::string> calls;  // Java calls
};

}  // namespace

TEST_F(SdkTest, TrackEventSendsAFilledMapAsAnArrayOfOneObjectAndEmptiesIt) {
  StartBridge();
  // Counted after the bridge has started, so that calls made by starting it stay out of the
  // comparison at the end.
  size_t before = runtime->Calls().size();
  json dict = {{"level", 3}, {"mode", "casual"}};
  AnalyticsManager::SetThinkTrackEvent("game_end", &dict);
  // The map belongs to the caller, yet sending the event empties it. A caller that still needs the
  // values has to copy them first; here the emptied map is used again below.
  EXPECT_TRUE(dict.empty());

  // A map with nothing in it goes the same way as no map at all: the method without arguments is
  // called, not the one taking an empty array.
  json empty = json::object();
  AnalyticsManager::SetThinkTrackEvent("game_start", &empty);
  AnalyticsManager::SetThinkTrackEvent("app_open");
  // An event without a name makes no call, which is why four events give three call texts.
  AnalyticsManager::SetThinkTrackEvent("", &dict);
  EXPECT_EQ(CallTexts(before), (std::vector<std::string>{
                                   AN + ".logThinkingDataEventArgs(string \"game_end\", string "
                                        "\"[{\"level\":3,\"mode\":\"casual\"}]\")",
                                   AN + ".logThinkingDataEvent(string \"game_start\")",
                                   AN + ".logThinkingDataEvent(string \"app_open\")",
                               }));
}

// StartBridge() is left out on purpose. The event cannot be sent, so its values must still be in
// the map afterwards, unlike in the test above where the same call empties it.
TEST_F(SdkTest, TrackEventWithoutTheBridgeKeepsTheMap) {
  json dict = {{"level", 3}};
  AnalyticsManager::SetThinkTrackEvent("game_end", &dict);
  EXPECT_EQ(dict, (json{{"level", 3}}));
  EXPECT_TRUE(runtime->Calls().empty());
}

TEST_F(SdkTest, AnalyticsEventsLogAndCallWithTheirArguments) {
  // The braces build a list holding one object, and argsText is the same value as compact text
  // without spaces. The rows capture both by reference, so they must be declared before the table
  // and live as long as it does.
  const json args = json::array({{{"k", "v"}}});
  const std::string argsText = "[{\"k\":\"v\"}]";
  // Some rows differ only in a detail that matters. A missing list is logged as "null" and an
  // empty one as "[]", yet both reach Java as an empty string. A flag is logged as "True" but
  // passed as a boolean. An empty name stops the AppFlyer and ReYun events, while LogToTBKeyAction
  // still makes its call with the empty text. Spacing and capitals in the log lines vary from
  // method to method and are compared exactly.
  const std::vector<EventCase> cases{
      {"LogClickEvent without arguments",
       [] { AnalyticsManager::LogClickEvent("tap"); },
       {"SDK:logClickEvent:tap container=null"},
       {AN + ".logClickEvent(string \"tap\", string \"\")"}},
      {"LogClickEvent with an empty list",
       [] { AnalyticsManager::LogClickEvent("tap", json::array()); },
       {"SDK:logClickEvent:tap container=[]"},
       {AN + ".logClickEvent(string \"tap\", string \"\")"}},
      {"LogShowEvent",
       [&] { AnalyticsManager::LogShowEvent("popup", args); },
       {"SDK:LogShowEvent:popup container = " + argsText},
       {AN + ".logShowEvent(string \"popup\", string \"" + argsText + "\")"}},
      {"LogTaskEvent",
       [&] { AnalyticsManager::LogTaskEvent("claim", args); },
       {"SDK:LogTaskEvent: action = claim," + argsText},
       {AN + ".logTaskEvent(string \"claim\", string \"" + argsText + "\")"}},
      {"LogTaskEventWithPageNew",
       [] { AnalyticsManager::LogTaskEventWithPageNew("home", "box", "claim", "ok"); },
       {"SDK:logTaskEventWithPage:home container=box"},
       {AN + ".logTaskEventWithPage(string \"home\", string \"box\", string \"claim\", string \"ok\", string \"\")"}},
      {"LogPageViewBeginEvent",
       [] { AnalyticsManager::LogPageViewBeginEvent("shop"); },
       {"SDK:LogPageViewBeginEvent:action=shop,null"},
       {AN + ".logPageViewBeginEvent(string \"shop\", string \"\")"}},
      {"LogPageViewEndEvent",
       [] { AnalyticsManager::LogPageViewEndEvent("shop"); },
       {"SDK:LogPageViewEndEvent:action=shop,null"},
       {AN + ".logPageViewEndEvent(string \"shop\", string \"\")"}},
      {"LogPageViewBeginEventWithPage",
       [] { AnalyticsManager::LogPageViewBeginEventWithPage("shop"); },
       {},
       {AN + ".logPageViewBeginEventWithPage(string \"shop\", string \"\")"}},
      {"LogClickEventWithPage",
       [] { AnalyticsManager::LogClickEventWithPage("home", "bar", "tap"); },
       {"SDK:logClickEventWithPage:home container=bar"},
       {AN + ".logClickEventWithPage(string \"home\", string \"bar\", string \"tap\", string \"\")"}},
      {"LogShowEventWithPage",
       [] { AnalyticsManager::LogShowEventWithPage("home", "bar", "show"); },
       {"SDK:LogShowEventWithPage:home container=bar"},
       {AN + ".logShowEventWithPage(string \"home\", string \"bar\", string \"show\", string \"\")"}},
      {"LogLaunchWithType",
       [&] { AnalyticsManager::LogLaunchWithType("cold", "icon", args); },
       {},
       {AN + ".logLaunchEventWithType(string \"cold\", string \"icon\", string \"" + argsText + "\")"}},
      {"SetUserProperty",
       [] { AnalyticsManager::SetUserProperty("{\"vip\":1}", true); },
       {"SDK:SetUserProperty:{\"vip\":1} once=True"},
       {AN + ".setUserProperty(string \"{\"vip\":1}\", boolean true)"}},
      {"AddUserProperty",
       [] { AnalyticsManager::AddUserProperty("{\"coins\":5}"); },
       {"SDK:AddUserProperty:{\"coins\":5}"},
       {AN + ".addUserProperty(string \"{\"coins\":5}\")"}},
      {"logGooglePlayIAP",
       [] { AnalyticsManager::logGooglePlayIAP("gem", 0.99, "USD", "shop"); },
       {},
       {AN + ".purchaseAppContent(string \"gem\", double 0.99, string \"USD\", string \"shop\")"}},
      {"getAFid", [] { EXPECT_FALSE(AnalyticsManager::getAFid().empty()); }, {"SDK:getAFid"}, {AN + ".getAfId()"}},
      {"LogAppFlyerEvent with an empty name", [] { AttributionManager::LogAppFlyerEvent(""); }, {}, {}},
      {"LogAppFlyerEvent with a value",
       [] { AttributionManager::LogAppFlyerEvent("af_level", "3"); },
       {},
       {AT + ".logAppFlyerEvent(string \"af_level\", string \"3\")"}},
      {"LogAppFlyerRevenue with an empty name",
       [] { AttributionManager::LogAppFlyerRevenue("", "o1", 1.5, "CNY"); },
       {},
       {}},
      {"LogAppFlyerRevenue",
       [] { AttributionManager::LogAppFlyerRevenue("buy", "o1", 1.5, "CNY"); },
       {},
       {AT + ".logAppFlyerRevenue(string \"buy\", string \"o1\", double 1.5, string \"CNY\")"}},
      {"LogReYunEvent with an empty token", [] { AttributionManager::LogReYunEvent(""); }, {}, {}},
      {"LogToTBKeyAction with an empty name",
       [] { AttributionManager::LogToTBKeyAction(""); },
       {},
       {AT + ".logTBAction(string \"\")"}},
      {"LogReYunRevenueEvent",
       [] { AttributionManager::LogReYunRevenueEvent("t1", 6, "CNY", "wx"); },
       {},
       {AT + ".logReYunRevenue(string \"t1\", double 6, string \"CNY\", string \"wx\")"}},
  };
  // Building the table ran none of its calls; they run in the loop, so the bridge is up for every
  // row.
  StartBridge();
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new recorder and a new call count for each row keep one row's output from being taken for
    // the next one's.
    testsupport::LogRecorder log;
    size_t before = runtime->Calls().size();
    c.call();
    EXPECT_EQ(SdkLines(log), c.lines);
    EXPECT_EQ(CallTexts(before), c.calls);
    // Looks at the whole log, so an error without the "SDK:" prefix also fails the row.
    EXPECT_EQ(log.Count(engine::LogType::Error), 0);
  }
}

// The bridge is never started here. Logging does not depend on it, but the Java calls do, and the
// two id getters then answer an empty string instead of failing.
TEST_F(SdkTest, LogLinesAreWrittenBeforeStartUpButNoCallIsMade) {
  testsupport::LogRecorder log;
  AnalyticsManager::LogClickEvent("tap");
  AnalyticsManager::SetUserProperty("p", false);
  EXPECT_EQ(AnalyticsManager::getThinkDataDistinctId(), "");
  EXPECT_EQ(AnalyticsManager::getAFid(), "");
  // Four calls but three lines: getThinkDataDistinctId() writes none, while getAFid() logs even
  // though it has no id to give.
  EXPECT_EQ(SdkLines(log), (std::vector<std::string>{"SDK:logClickEvent:tap container=null",
                                                     "SDK:SetUserProperty:p once=False", "SDK:getAFid"}));
  EXPECT_TRUE(runtime->Calls().empty());
}

TEST_F(SdkTest, DistinctIdIsStablePerInstallation) {
  StartBridge();
  std::string id = AnalyticsManager::getThinkDataDistinctId();
  // The id is 32 lowercase hexadecimal digits; the next check finds any character outside that
  // set.
  EXPECT_EQ(id.size(), 32u);
  EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(AnalyticsManager::GetDistinctId(), id);

  // The same installation started again answers the same id; another one a new id.
  auto again = std::make_shared<engine::DesktopJavaRuntime>();
  // The id belongs to the file and not to the runtime: a new runtime pointed at the same file
  // gives the old id, and a second path on that same runtime gives a different one.
  auto sameInstall = DesktopSdk::Install(*again, {.installIdFile = ScratchFile("install_id")});
  auto otherInstall = DesktopSdk::Install(*again, {.installIdFile = ScratchFile("other/install_id")});
  EXPECT_EQ(sameInstall->DistinctId(), id);
  EXPECT_NE(otherInstall->DistinctId(), id);
  EXPECT_EQ(otherInstall->DistinctId().size(), 32u);
}

TEST_F(SdkTest, AnUnreadableInstallIdIsMadeAgain) {
  // The bad text has to be in place before the id is first asked for, or a good id would already
  // have been settled.
  CFunc::StreamWriter(ScratchFile("install_id"), "not an id");
  StartBridge();
  testsupport::LogRecorder log;
  std::string id = AnalyticsManager::GetDistinctId();
  EXPECT_EQ(id.size(), 32u);
  // The recorder was created after the bridge started, so this one warning comes from asking for
  // the id, not from start-up.
  EXPECT_EQ(log.Count(engine::LogType::Warning), 1);
  // The new id replaces the bad text and ends with a line break, so whoever reads the file must
  // allow for 33 characters, not 32.
  EXPECT_EQ(CFunc::StreamReader(ScratchFile("install_id")), id + "\n");
}

// The desktop writes every analytics, attribution and Firebase call as one
// JSON line, in the order made, with the event and its properties readable.
TEST_F(SdkTest, EveryAnalyticsCallIsOneJsonLineInTheAnalyticsFile) {
  // The path is set before StartBridge(), so that the start already finds it in the options.
  sdk->options.analyticsFile = ScratchFile("analytics.jsonl");
  // A file left by an earlier run could add lines to the exact count below. The result is ignored
  // because there may be no file to remove.
  std::remove(sdk->options.analyticsFile.c_str());
  StartBridge();
  // The quotes and the line break test the escaping: a raw line break would split the record in
  // two, and neither half would parse as an object.
  json props = {{"level", 3}, {"text", "第一关 \"quoted\"\nnext line"}};
  AnalyticsManager::SetThinkTrackEvent("task_claim", &props);
  AnalyticsManager::SetThinkTrackEvent("game_start");
  AnalyticsManager::LogClickEvent("withdraw", nullptr);
  AttributionManager::LogAppFlyerEvent("af_login");
  AttributionManager::LogAppFlyerEvent("");  // no call, no line

  std::vector<json> lines;
  std::istringstream in(CFunc::StreamReader(sdk->options.analyticsFile));
  for (std::string line; std::getline(in, line);) {
    // With exceptions switched off, bad text gives a discarded value instead of a throw. It is not
    // an object, so the next check stops the test and prints the offending line.
    lines.push_back(json::parse(line, nullptr, false));
    ASSERT_TRUE(lines.back().is_object()) << line;
  }
  // Five events were logged, but the one with the empty name leaves no line. This has to stop the
  // test on a mismatch, because the loop below uses the same index for the four expected rows.
  ASSERT_EQ(lines.size(), 4u);
  const std::string distinct = AnalyticsManager::GetDistinctId();
  const struct {
    const char* sdk;
    const char* method;
    const char* event;
  } expected[] = {{"analytics", "logThinkingDataEventArgs", "task_claim"},
                  {"analytics", "logThinkingDataEvent", "game_start"},
                  {"analytics", "logClickEvent", "withdraw"},
                  {"attribution", "logAppFlyerEvent", "af_login"}};
  for (size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(lines[i]["sdk"], expected[i].sdk);
    EXPECT_EQ(lines[i]["method"], expected[i].method);
    EXPECT_EQ(lines[i]["event"], expected[i].event);
    EXPECT_EQ(lines[i]["distinct"], distinct);
    // The day is ten characters long, as a year-month-day text is, and the time must begin with
    // that same day.
    EXPECT_EQ(lines[i]["day"].get<std::string>().size(), 10u);
    EXPECT_EQ(lines[i]["time"].get<std::string>().substr(0, 10), lines[i]["day"]);
  }
  // The expected value is written out again because sending the event emptied props. The Java call
  // wraps the map in a list of one, while the file holds the plain object.
  EXPECT_EQ(lines[0]["props"], (json{{"level", 3}, {"text", "第一关 \"quoted\"\nnext line"}}));
  EXPECT_FALSE(lines[1].contains("props"));
  // The arguments are kept as a list in call order, and the null container shows up as the empty
  // string that was passed to Java.
  EXPECT_EQ(lines[2]["args"], (json{"withdraw", ""}));
}
