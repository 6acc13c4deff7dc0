/*
 * Runs the Java bridge on the desktop against a DesktopJavaRuntime whose classes are made of C++
 * handlers. Calls go out through JavaClass and JavaObject to that runtime, which records what
 * reaches it, so the tests can compare both the answer and the call as the Java side saw it.
 * Messages come back through JavaBridge::SendMessage, which only queues them; a later frame hands
 * them to a component on the named object. The installed runtime is shared state, so the fixture
 * swaps its own in and puts the previous one back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <thread>

#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/platform/java/java_object.h"
#include "engine/platform/java/java_bridge.h"
#include "tests/support/fixtures.h"

using namespace engine;

namespace {

// The expected strings in the cases below spell these names out in full, so a change here has to
// be made there too.
constexpr const char* TOOLS = "com.vantor.tools.ToolsUtil";
constexpr const char* ADS = "com.vantor.control.VantorSDKAds";

// Each test talks to a fresh stand-in with a tools class and an ads class.
class JavaBridgeTest : public testsupport::EngineTest {
protected:
  void SetUp() override {
    EngineTest::SetUp();
    rt = std::make_shared<DesktopJavaRuntime>();
    previous_ = JavaBridge::SetRuntime(rt);
    // Builds a handler that ignores the call and returns the same value each time; an empty
    // JavaValue stands for a method without a result.
    auto answer = [](JavaValue v) { return [v](const JavaInvocation&) { return v; }; };
    // The getters differ in kind so that each result type can be asked for. checkClass looks at
    // its argument, which shows that a string arrives intact, and explode throws to test how the
    // bridge deals with a failing handler.
    rt->DefineClass(TOOLS)
        .StaticMethod("vibrator", answer({}))
        .StaticMethod("saveToAlbum", answer({}))
        .StaticMethod("init", answer({}))
        .StaticMethod("checkClass", [](const JavaInvocation& c) { return JavaValue(c.args.size() == 1 && c.args[0].AsString() == ADS); })
        .StaticMethod("getVersionCode", answer(JavaValue(42)))
        .StaticMethod("getInstallTime", answer(JavaValue(int64_t(1700000000123))))
        .StaticMethod("getScale", answer(JavaValue(1.5f)))
        .StaticMethod("getRatio", answer(JavaValue(0.25)))
        .StaticMethod("getDeviceId", answer(JavaValue("device-1")))
        .StaticMethod("explode", [](const JavaInvocation&) -> JavaValue { throw std::runtime_error("no permission"); })
        .StaticField("VERSION", JavaValue("1.0"));
    rt->DefineClass(ADS)
        .StaticMethod("instance",
                      [this](const JavaInvocation& c) {
                        // Made on the first call and handed out again afterwards, so two calls to
                        // instance give equal objects within one test.
                        if (!ads_) ads_ = c.runtime.NewInstance(ADS);
                        return JavaValue(ads_.handle());
                      })
        .Method("showBanner", answer({}))
        .Method("hasRewardVideo", answer(JavaValue(true)))
        .Field("placement", JavaValue("main"));
  }
  void TearDown() override {
    // Lets go of the ads object while the runtime that made it is still installed.
    ads_ = JavaObject();
    JavaBridge::SetRuntime(previous_);
    EngineTest::TearDown();
  }
  std::shared_ptr<DesktopJavaRuntime> rt;

private:
  std::shared_ptr<JavaRuntime> previous_;
  JavaObject ads_;
};

struct RecordCase {
  std::string label;
  // Kept as a function because the cases are built before SetUp has installed the runtime; the
  // test body runs it.
  std::function<void()> call;
  std::string expected;  // the call as the Java side recorded it
};

class RecordedCalls : public JavaBridgeTest, public ::testing::WithParamInterface<RecordCase> {};

TEST_P(RecordedCalls, KeepExactArgumentsAndKinds) {
  GetParam().call();
  // Exactly one entry also shows that making the JavaClass is not itself recorded as a call.
  ASSERT_EQ(rt->Calls().size(), 1u);
  EXPECT_EQ(rt->Calls()[0].ToString(), GetParam().expected);
  EXPECT_TRUE(rt->Calls()[0].isStatic);
  EXPECT_TRUE(rt->Calls()[0].answered);
}

// The C++ type of an argument decides its Java kind: int64_t(2000) is recorded as long 2000, a
// plain 2000 as int 2000, 0.5f as float and 2.25 as double. Literals and std::string both become
// string.
INSTANTIATE_TEST_SUITE_P(
    Kinds, RecordedCalls,
    ::testing::Values(
        RecordCase{"Long", [] { JavaClass(TOOLS).CallStatic("vibrator", int64_t(2000)); },
                   "com.vantor.tools.ToolsUtil.vibrator(long 2000)"},
        RecordCase{"IntIsNotLong", [] { JavaClass(TOOLS).CallStatic("vibrator", 2000); },
                   "com.vantor.tools.ToolsUtil.vibrator(int 2000)"},
        RecordCase{"Strings", [] { JavaClass(TOOLS).CallStatic("saveToAlbum", "Obj", std::string("OnSaved"), "/a.png", 1); },
                   "com.vantor.tools.ToolsUtil.saveToAlbum(string \"Obj\", string \"OnSaved\", string \"/a.png\", int 1)"},
        RecordCase{"BoolFloatDouble", [] { JavaClass(TOOLS).CallStatic("init", true, 0.5f, 2.25); },
                   "com.vantor.tools.ToolsUtil.init(boolean true, float 0.5, double 2.25)"},
        RecordCase{"NullObject", [] { JavaClass(TOOLS).CallStatic("init", JavaObject()); },
                   "com.vantor.tools.ToolsUtil.init(object null)"},
        RecordCase{"NoArguments", [] { JavaClass(TOOLS).CallStatic<int>("getVersionCode"); },
                   "com.vantor.tools.ToolsUtil.getVersionCode()"}),
    [](const auto& info) { return info.param.label; });

TEST_F(JavaBridgeTest, ResultsComeBackInTheirKinds) {
  JavaClass tools(TOOLS);
  EXPECT_EQ(tools.CallStatic<int>("getVersionCode"), 42);
  // This value does not fit in 32 bits, so a result cut down to an int on the way would be
  // noticed.
  EXPECT_EQ(tools.CallStatic<int64_t>("getInstallTime"), 1700000000123);
  // 1.5 and 0.25 have exact binary forms, so plain equality is enough here.
  EXPECT_EQ(tools.CallStatic<float>("getScale"), 1.5f);
  EXPECT_EQ(tools.CallStatic<double>("getRatio"), 0.25);
  EXPECT_EQ(tools.CallStatic<std::string>("getDeviceId"), "device-1");
  EXPECT_TRUE(tools.CallStatic<bool>("checkClass", std::string(ADS)));
  EXPECT_FALSE(tools.CallStatic<bool>("checkClass", "com.other.Sdk"));
  EXPECT_EQ(tools.GetStatic<std::string>("VERSION"), "1.0");
}

TEST_F(JavaBridgeTest, ObjectArgumentsAndInstanceCallsKeepTheirIdentity) {
  // The fixture does not define this class; the desktop runtime brings the player class and its
  // activity along.
  JavaObject activity = JavaClass(DesktopJavaRuntime::PLAYER_CLASS).GetStatic<JavaObject>("currentActivity");
  ASSERT_TRUE(activity);
  EXPECT_EQ(activity.GetClassName(), DesktopJavaRuntime::ACTIVITY_CLASS);
  EXPECT_EQ(activity, JavaClass(DesktopJavaRuntime::PLAYER_CLASS).GetStatic<JavaObject>("currentActivity"));

  JavaObject ads = JavaClass(ADS).CallStatic<JavaObject>("instance");
  ASSERT_TRUE(ads);
  EXPECT_EQ(ads, JavaClass(ADS).CallStatic<JavaObject>("instance"));
  ads.Call("showBanner", activity, true);
  EXPECT_TRUE(ads.Call<bool>("hasRewardVideo", activity));

  // Picks the calls by method name, since instance and hasRewardVideo were recorded as well.
  auto shows = rt->CallsTo("showBanner");
  ASSERT_EQ(shows.size(), 1u);
  EXPECT_FALSE(shows[0].isStatic);
  EXPECT_EQ(shows[0].className, ADS);
  ASSERT_EQ(shows[0].args.size(), 2u);
  EXPECT_EQ(shows[0].args[0], JavaValue(activity.handle())) << "the very activity object was passed";
  EXPECT_EQ(shows[0].args[1], JavaValue(true));
  // Without this, the identity check above would also pass if the handles of two different objects
  // compared equal.
  EXPECT_NE(shows[0].args[0], JavaValue(ads.handle()));
}

TEST_F(JavaBridgeTest, ActivityAnswersItsApplicationContext) {
  JavaObject activity = JavaClass(DesktopJavaRuntime::PLAYER_CLASS).GetStatic<JavaObject>("currentActivity");
  JavaObject context = activity.Call<JavaObject>("getApplicationContext");
  ASSERT_TRUE(context);
  EXPECT_EQ(context.GetClassName(), DesktopJavaRuntime::CONTEXT_CLASS);
}

TEST_F(JavaBridgeTest, AbsentClassGivesAnEmptyHandleAndCallsThroughItDoNothing) {
  testsupport::LogRecorder log;
  // Looking up the class is what logs, so the recorder has to exist before this line.
  JavaClass missing("com.vantor.control.VantorSDKMissing");
  EXPECT_FALSE(missing);
  EXPECT_TRUE(log.Contains("JAVA: class com.vantor.control.VantorSDKMissing is not present"));
  // Each result type has its own empty value: false, an empty string, 0 or an empty object. An
  // empty object can be called in turn, as none shows below, so callers need no check after every
  // step.
  EXPECT_FALSE(missing.CallStatic<bool>("hasInterstitial", 1));
  EXPECT_EQ(missing.CallStatic<std::string>("getRealCountry"), "");
  EXPECT_EQ(missing.CallStatic<int>("getVersionCode"), 0);
  EXPECT_FALSE(missing.CallStatic<JavaObject>("instance"));
  EXPECT_EQ(missing.GetStatic<int64_t>("TIME"), 0);
  missing.SetStatic("TIME", int64_t(5));
  JavaObject none = missing.CallStatic<JavaObject>("instance");
  none.Call("showBanner", true);
  EXPECT_TRUE(rt->Calls().empty()) << "nothing reaches the Java side";
  // Constructing an object of an absent class gives an empty object too.
  EXPECT_FALSE(JavaObject("com.vantor.control.VantorSDKMissing", 1));
}

struct BadCall {
  std::string label;
  std::function<bool()> call;  // true when the empty value came back
  std::string logged;
};

class BadCalls : public JavaBridgeTest, public ::testing::WithParamInterface<BadCall> {};

TEST_P(BadCalls, LogOneJavaErrorAndAnswerTheEmptyValue) {
  testsupport::LogRecorder log;
  EXPECT_TRUE(GetParam().call());
  // One mistake gives one error line, so a failed call must not be reported a second time when its
  // result is turned into the empty value.
  EXPECT_EQ(log.Count(LogType::Error), 1);
  EXPECT_TRUE(log.Contains(GetParam().logged));
}

// Kinds are not converted: getVersionCode holds the int 42, and asking for it as a long gives 0
// and an error, not 42. The message of an exception thrown by a handler ends up in the log line.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadCalls,
    ::testing::Values(
        BadCall{"UnknownStaticMethod", [] { return JavaClass(TOOLS).CallStatic<std::string>("getIMSI", 1) == ""; },
                "JAVA: com.vantor.tools.ToolsUtil has no static method 'getIMSI' (called as com.vantor.tools.ToolsUtil.getIMSI(int 1))"},
        BadCall{"InstanceMethodCalledStatically", [] { return !JavaClass(ADS).CallStatic<bool>("hasRewardVideo"); },
                "has no static method 'hasRewardVideo'"},
        BadCall{"UnknownInstanceMethod",
                [] { return JavaClass(ADS).CallStatic<JavaObject>("instance").Call<int>("loadSplash") == 0; },
                "JAVA: com.vantor.control.VantorSDKAds has no method 'loadSplash'"},
        BadCall{"WrongResultKind", [] { return JavaClass(TOOLS).CallStatic<int64_t>("getVersionCode") == 0; },
                "getVersionCode answered a int where a long was expected"},
        BadCall{"HandlerThrows", [] { return !JavaClass(TOOLS).CallStatic<bool>("explode"); },
                "JAVA: com.vantor.tools.ToolsUtil.explode threw: no permission"},
        BadCall{"UnknownField", [] { return JavaClass(TOOLS).GetStatic<int>("BUILD") == 0; },
                "has no static field 'BUILD'"},
        BadCall{"FieldOfAnotherKind",
                [] {
                  // Here the failure is in Set, which logs the one error; Get then has to read the
                  // old value "main" without logging another.
                  auto ads = JavaClass(ADS).CallStatic<JavaObject>("instance");
                  ads.Set("placement", 3);
                  return ads.Get<std::string>("placement") == "main";
                },
                "placement is a string, cannot hold a int"}),
    [](const auto& info) { return info.param.label; });

TEST_F(JavaBridgeTest, UnknownMethodsAreStillRecorded) {
  JavaClass(TOOLS).CallStatic("getIMSI");
  ASSERT_EQ(rt->Calls().size(), 1u);
  // answered is what tells a call no method took from one that was handled; both are in the list.
  EXPECT_FALSE(rt->Calls()[0].answered);
}

TEST_F(JavaBridgeTest, ConstructorAndInstanceFields) {
  // The handler gets the new object as self, with its fields at their defaults of 0, and fills
  // them from the arguments. Its own return value is empty because the caller receives the object.
  rt->DefineClass("com.example.Point").Field("x", JavaValue(0)).Field("y", JavaValue(0)).Constructor([](const JavaInvocation& c) {
    c.self.Set("x", c.args.at(0).AsInt());
    c.self.Set("y", c.args.at(1).AsInt());
    return JavaValue();
  });
  JavaObject p("com.example.Point", 3, 4);
  JavaObject q("com.example.Point", 5, 6);
  ASSERT_TRUE(p && q);
  EXPECT_EQ(p.Get<int>("x"), 3);
  EXPECT_EQ(q.Get<int>("y"), 6);
  p.Set("x", 10);
  EXPECT_EQ(p.Get<int>("x"), 10);
  EXPECT_EQ(q.Get<int>("x"), 5) << "each instance has its own fields";
  // Constructor calls are recorded under the name <init>, which the JVM uses for constructors; the
  // first of the two is p's.
  EXPECT_EQ(rt->CallsTo("<init>").at(0).ToString(), "com.example.Point.<init>(int 3, int 4)");
}

// tools was looked up while rt was installed. After the swap its call must still arrive at rt and
// leave the new runtime's list empty.
TEST_F(JavaBridgeTest, HandlesKeepTheRuntimeThatMadeThem) {
  JavaClass tools(TOOLS);
  auto other = std::make_shared<DesktopJavaRuntime>();
  auto mine = JavaBridge::SetRuntime(other);
  tools.CallStatic("vibrator", int64_t(1));
  JavaBridge::SetRuntime(mine);
  EXPECT_EQ(rt->CallsTo("vibrator").size(), 1u);
  EXPECT_TRUE(other->Calls().empty());
}

// A scene object that takes the SDK's callback message.
class Receiver : public Component {
  DROVIK_COMPONENT(Receiver)
  std::vector<std::string> texts;
  // Runs parallel to texts: the frame number at which each message was delivered.
  std::vector<int> frames;
  int updatesSeen = 0;
  // Optional hook run inside the delivery, after the text is stored, so a test can look at the
  // state at that moment or send from there.
  std::function<void(const std::string&)> also;

protected:
  void Awake() override {
    // Only names registered here are taken; a message under another name is dropped with a log
    // line, as the OnShare case below shows.
    RegisterMessage("CommCallback", [this](const std::string& t) {
      texts.push_back(t);
      frames.push_back(Time::frameCount());
      // Calling an empty std::function throws, and most tests leave the hook unset.
      if (also) also(t);
    });
  }
  void Update() override { ++updatesSeen; }
};

TEST_F(JavaBridgeTest, MessageReachesTheNamedObjectBetweenFrames) {
  auto* receiver = GameObject::Create("SDKManager")->AddComponent<Receiver>();
  Frames(1);
  JavaBridge::SendMessage("SDKManager", "CommCallback", R"({"m":"Callback","d":"REWARD_COMPLETE"})");
  JavaBridge::SendMessage("SDKManager", "CommCallback", "second");
  EXPECT_TRUE(receiver->texts.empty()) << "nothing is delivered inside the sender's call";
  const int updatesBefore = receiver->updatesSeen;
  Frames(1);
  EXPECT_EQ(receiver->texts, (std::vector<std::string>{R"({"m":"Callback","d":"REWARD_COMPLETE"})", "second"}));
  // Both entries equal the current frame number, so the whole queue was emptied in one frame and
  // not one message per frame.
  EXPECT_EQ(receiver->frames, (std::vector<int>{Time::frameCount(), Time::frameCount()}));
  EXPECT_EQ(receiver->updatesSeen, updatesBefore + 1);
  Frames(2);
  EXPECT_EQ(receiver->texts.size(), 2u) << "each message is delivered once";
}

TEST_F(JavaBridgeTest, MessageIsDeliveredBeforeThatFramesUpdate) {
  auto* receiver = GameObject::Create("SDKManager")->AddComponent<Receiver>();
  Frames(1);
  // Starts at -1 so that a message that never arrives cannot look like a valid count.
  int updatesAtDelivery = -1;
  receiver->also = [&](const std::string&) { updatesAtDelivery = receiver->updatesSeen; };
  JavaBridge::SendMessage("SDKManager", "CommCallback", "x");
  Frames(1);
  // The first frame brought the count to 1. Delivery before the second frame's Update still sees
  // 1; delivery after it would see 2.
  EXPECT_EQ(updatesAtDelivery, 1);
}

TEST_F(JavaBridgeTest, MessagesFromAnotherThreadArriveInOrder) {
  auto* receiver = GameObject::Create("SDKManager")->AddComponent<Receiver>();
  std::thread native([] {
    for (int i = 0; i < 100; ++i) JavaBridge::SendMessage("SDKManager", "CommCallback", std::to_string(i));
  });
  // Joining before the frame runs makes sure all 100 messages are queued, so a single delivery has
  // to bring them all.
  native.join();
  Frames(1);
  ASSERT_EQ(receiver->texts.size(), 100u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(receiver->texts[size_t(i)], std::to_string(i));
}

TEST_F(JavaBridgeTest, MessageSentWhileDeliveringWaitsForTheNextFrame) {
  auto* receiver = GameObject::Create("SDKManager")->AddComponent<Receiver>();
  receiver->also = [](const std::string& t) {
    // Answers only "first"; replying to every text would make the reply cause another reply in
    // each later frame.
    if (t == "first") JavaBridge::SendMessage("SDKManager", "CommCallback", "reply");
  };
  // No frame has run since the receiver was made, yet the first one must deliver this, so the
  // handler has to be registered by then.
  JavaBridge::SendMessage("SDKManager", "CommCallback", "first");
  Frames(1);
  EXPECT_EQ(receiver->texts, std::vector<std::string>{"first"});
  Frames(1);
  EXPECT_EQ(receiver->texts, (std::vector<std::string>{"first", "reply"}));
}

TEST_F(JavaBridgeTest, MessageForAMissingObjectIsDroppedWithAWarning) {
  GameObject::Create("SDKManager")->AddComponent<Receiver>();
  testsupport::LogRecorder log;
  // Two different reasons to drop: no object has the first name, while the second object exists
  // but has not registered OnShare.
  JavaBridge::SendMessage("AdsManager", "CommCallback", "x");
  JavaBridge::SendMessage("SDKManager", "OnShare", "y");
  Frames(1);
  EXPECT_TRUE(log.Contains("JAVA: message CommCallback dropped: no active object named 'AdsManager'"));
  EXPECT_TRUE(log.Contains("JAVA: message OnShare dropped: SDKManager does not take it"));
  // Dropped messages leave the queue; they are not kept for an object that might appear later.
  EXPECT_EQ(JavaBridge::PendingMessages(), 0u);
}

// The native side keeps sending while the engine resets: each message lands
// in the queue of the run it arrives in (a reset drops the old run's undelivered
// ones), in the order sent, and none is written into a freed queue (ASan).
TEST_F(JavaBridgeTest, MessagesSentAcrossResetsReachTheRunTheyArriveInInOrder) {
  // Being constexpr, it can be read in the thread's lambda without a capture.
  constexpr int kMessages = 3000;
  std::thread native([] {
    for (int i = 0; i < kMessages; ++i) JavaBridge::SendMessage("SDKManager", "CommCallback", std::to_string(i));
  });
  std::vector<int> delivered;
  // How many messages fall into each run depends on timing, so only their order is checked and
  // gaps are allowed. If one run got 0 to 41, the next may start at 57, the ones between having
  // been dropped by the reset, but it may not start at 41 or below.
  for (int run = 0; run < 20; ++run) {
    Engine::Reset();
    auto* receiver = GameObject::Create("SDKManager")->AddComponent<Receiver>();
    Frames(2);
    std::vector<int> got;
    for (auto& t : receiver->texts) got.push_back(std::stoi(t));
    EXPECT_TRUE(std::is_sorted(got.begin(), got.end())) << "run " << run;
    if (!got.empty() && !delivered.empty()) EXPECT_GT(got.front(), delivered.back()) << "run " << run;
    delivered.insert(delivered.end(), got.begin(), got.end());
  }
  // The sender has to be finished before the last reset, or one of its numbers could still arrive
  // next to "after".
  native.join();
  Engine::Reset();
  auto* receiver = GameObject::Create("SDKManager")->AddComponent<Receiver>();
  JavaBridge::SendMessage("SDKManager", "CommCallback", "after");
  Frames(1);
  EXPECT_EQ(receiver->texts, std::vector<std::string>{"after"}) << "a reset leaves no old message behind";
}

// Between freeing one run's queue and making the next, nothing is live: a
// message sent then is dropped and counted, and the next delivery says so.
TEST_F(JavaBridgeTest, AMessageSentWhileNoRunIsLiveIsDroppedAndCounted) {
  // The observer is told when a piece of engine state is made or freed. Sending when the queue is
  // reported freed hits the gap inside Reset, which a second thread would meet only by luck.
  Engine::SetStateObserver([](const std::string& name, bool made) {
    if (name == "platform.messages" && !made) JavaBridge::SendMessage("SDKManager", "CommCallback", "between");
  });
  Engine::Reset();
  // Removed at once, since a further reset would otherwise send one more message.
  Engine::SetStateObserver(nullptr);
  auto* receiver = GameObject::Create("SDKManager")->AddComponent<Receiver>();
  const LogType filter = Debug::GetFilterLogType();
  // Lets debug lines through so that the filter cannot hide the notice; the old setting is put
  // back right after the frame that reports the drop.
  Debug::SetFilterLogType(LogType::Debug);
  testsupport::LogRecorder log;
  Frames(1);
  Debug::SetFilterLogType(filter);
  EXPECT_TRUE(receiver->texts.empty());
  EXPECT_TRUE(log.Contains("JAVA: 1 message(s) dropped: sent while the engine was not running"));
}

}  // namespace
