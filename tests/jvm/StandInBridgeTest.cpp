// The host bridge through the stand-in host VM: the wrappers' log lines, the host calls they
// make, and how they come through a missing class or method, a throwing host method and a
// thread the VM does not know.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "GameApplication.h"
#include "InterfaceJNI.h"
#include "engine/Application.h"
#include "engine/Game.h"
#include "engine/headless/HeadlessPlatform.h"
#include "engine/headless/StandInHost.h"
#include "engine/jni/JniSupport.h"

namespace {

using engine::headless::HeadlessPlatform;
using engine::headless::StandInHost;
using Lines = std::vector<std::string>;

// The host activity of the game, as the game names it.
engine::headless::HostActivity gameActivity() {
  return {AppActivityClassName, InterfaceJNIMethodNames(), {}};
}

constexpr const char* kClassNotFound =
    "Host class com/brisklet/pocketmelodyparade/HomeToyActivity not found: host method ";

struct Wrapper {
  const char* method;
  InterfaceJNIWrapper call;
  Lines before;      // the first line, when it has one
  Lines afterClass;  // the lines after the class look-up
};

void PrintTo(const Wrapper& w, std::ostream* os) {
  *os << w.method;
}

const std::vector<Wrapper>& wrappers() {
  static const std::vector<Wrapper> table = {
      {"IntertialCall",
       &InterfaceJNI::IntertialCall,
       {"Static IntertialCall"},
       {"jClass Located?", "What---"}},
      {"RateGame", &InterfaceJNI::RateGame, {"Static postMessageEMail"}, {"jClass Located?"}},
      {"Share", &InterfaceJNI::Share, {"Static postMessageToTweet"}, {"jClass "}},
      {"MoreGame", &InterfaceJNI::MoreGame, {"Static postMessageEMail"}, {"jClass Located?"}},
  };
  return table;
}

Lines operator+(Lines a, const Lines& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The lines of one call that reaches the host method on a thread the VM knows.
Lines calledOnMain(const Wrapper& w) {
  return w.before + Lines{"Status: 0"} + w.afterClass +
         Lines{"mID: 1", std::string("host ") + w.method + " main", "Finish"};
}

class StandInBridge : public ::testing::Test {
 protected:
  // The library as the host loads it. A test whose host lacks something loads it itself after
  // saying so: as on a device, the library finds its host's class and methods when it loads.
  void SetUp() override {
    if (!loadsItself()) Load();
  }
  virtual bool loadsItself() const { return false; }
  void Load() {
    host.loadLibrary();
    platform.trace().clear();
  }

  // The bridge's part of the trace, in order: log lines, host calls and warnings.
  Lines bridgeEvents() {
    Lines out;
    for (const auto& e : platform.trace().events()) {
      if (e.ev == "log") {
        out.push_back(e.str("text"));
      } else if (e.ev == "host") {
        out.push_back("host " + e.str("method") + " " + e.str("thread"));
      } else if (e.ev == "warning") {
        out.push_back("warning: " + e.str("text"));
      }
    }
    return out;
  }

  HeadlessPlatform platform;
  StandInHost host{platform.trace(), gameActivity()};
};

class EachWrapper : public StandInBridge, public ::testing::WithParamInterface<Wrapper> {};
class EachWrapperOfALackingHost : public EachWrapper {
  bool loadsItself() const override { return true; }
};

TEST_P(EachWrapper, CallsItsHostMethodOnceACallWithItsLogLines) {
  const Wrapper& w = GetParam();
  w.call();
  w.call();  // nothing is kept from the first call
  EXPECT_EQ(bridgeEvents(), calledOnMain(w) + calledOnMain(w));
}

TEST_P(EachWrapperOfALackingHost, MissingMethodIsSkippedAndTheNextCallStillWorks) {
  const Wrapper& w = GetParam();
  host.lackMethod(w.method);
  Load();
  w.call();
  w.call();
  // Another wrapper, still served by the host.
  const Wrapper& other = std::string(w.method) == "Share" ? wrappers()[0] : wrappers()[2];
  other.call();
  const Lines skipped = w.before + Lines{"Status: 0"} + w.afterClass + Lines{"mID: 0", "Finish"};
  // A look-up failure left pending would show as a warning at the next JNI call.
  EXPECT_EQ(bridgeEvents(), skipped + skipped + calledOnMain(other));
}

TEST_P(EachWrapperOfALackingHost, MissingClassIsReportedAndNothingIsLeftPending) {
  const Wrapper& w = GetParam();
  host.lackClass();
  Load();
  w.call();
  w.call();
  const Lines missing = w.before + Lines{"Status: 0"} + w.afterClass +
                        Lines{kClassNotFound + std::string(w.method) + " not called", "Finish"};
  EXPECT_EQ(bridgeEvents(), missing + missing);
}

TEST_P(EachWrapper, ThrowingHostMethodIsClearedAndTheGameCarriesOn) {
  const Wrapper& w = GetParam();
  host.throwFrom(w.method);
  w.call();
  w.call();
  const Lines threw =
      w.before + Lines{"Status: 0"} + w.afterClass +
      Lines{"mID: 1", std::string("host ") + w.method + " main",
            std::string("Host method ") + w.method + " threw an exception; cleared", "Finish"};
  EXPECT_EQ(bridgeEvents(), threw + threw);
}

TEST_P(EachWrapper, ForeignThreadIsAttachedForTheCallAndDetachedAfterIt) {
  const Wrapper& w = GetParam();
  JavaVM* vm = host.javaVM();
  jint afterCall = JNI_OK;
  host.callFromForeignThread([&] {
    w.call();
    JNIEnv* env = nullptr;
    afterCall = vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6);
  });
  const Lines attached = w.before + Lines{"Status 2: 0", "Status isAttached: 1", "Status: 0"} +
                         w.afterClass +
                         Lines{"mID: 1", std::string("host ") + w.method + " other", "Finish"};
  EXPECT_EQ(bridgeEvents(), attached);
  EXPECT_EQ(afterCall, JNI_EDETACHED);
  EXPECT_EQ(host.attachedThreadCount(), 1u);
}

TEST_P(EachWrapper, ThreadThatCannotAttachReturnsAtOnce) {
  const Wrapper& w = GetParam();
  host.refuseAttach();
  host.callFromForeignThread([&] { w.call(); });
  const Lines refused = w.before + Lines{"Status 2: -1"};
  EXPECT_EQ(bridgeEvents(), refused);
}

INSTANTIATE_TEST_SUITE_P(Wrappers, EachWrapper, ::testing::ValuesIn(wrappers()),
                         [](const auto& p) { return std::string(p.param.method); });
INSTANTIATE_TEST_SUITE_P(Wrappers, EachWrapperOfALackingHost, ::testing::ValuesIn(wrappers()),
                         [](const auto& p) { return std::string(p.param.method); });

TEST(BridgeWithoutHost, EachWrapperLogsThatThereIsNoVmAndReturns) {
  HeadlessPlatform platform;
  ASSERT_EQ(engine::jni::getJavaVM(), nullptr);
  for (const Wrapper& w : wrappers()) {
    platform.trace().clear();
    w.call();
    Lines logs;
    for (const auto* e : platform.trace().find("log")) logs.push_back(e->str("text"));
    const Lines expected =
        w.before + Lines{std::string("No Java VM: host method ") + w.method + " not called"};
    EXPECT_EQ(logs, expected);
  }
}

TEST(LibraryLoad, StoresTheVmAndTheGlueLogsItselfAndCreatesTheApplication) {
  HeadlessPlatform platform;
  {
    StandInHost host(platform.trace(), gameActivity());
    ASSERT_EQ(engine::Application::getInstance(), nullptr);
    host.loadLibrary();
    host.loadLibrary();  // a loaded library is not loaded again
    EXPECT_EQ(engine::jni::getJavaVM(), host.javaVM());
    EXPECT_NE(dynamic_cast<GameApplication*>(engine::Application::getInstance()), nullptr);
    const auto logs = platform.trace().find("android-log");
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_TRUE(logs[0]->matches(
        "android-log", {{"priority", "debug"}, {"tag", "main"}, {"text", "host_app_init"}}));
    EXPECT_EQ(platform.trace().count("warning"), 0u);
  }
  // The host's process is over: no VM to call into, no application left behind.
  EXPECT_EQ(engine::jni::getJavaVM(), nullptr);
  EXPECT_EQ(engine::Application::getInstance(), nullptr);
}

TEST(LibraryLoad, FailsOnAThreadTheVmDoesNotKnowAndKeepsNoVm) {
  HeadlessPlatform platform;
  StandInHost host(platform.trace(), gameActivity());
  host.callFromForeignThread([&] { host.loadLibrary(); });
  EXPECT_EQ(platform.trace().count("warning", {{"text", "JNI_OnLoad failed: -1"}}), 1u);
  EXPECT_EQ(platform.trace().count("android-log"), 0u);
  EXPECT_EQ(engine::jni::getJavaVM(), nullptr);
  EXPECT_EQ(engine::Application::getInstance(), nullptr);
  host.loadLibrary();  // a failed load can be tried again
  EXPECT_EQ(engine::jni::getJavaVM(), host.javaVM());
  EXPECT_EQ(platform.trace().count("android-log"), 1u);
}

TEST(InterfaceJNIWrapperByName, FindsEachWrapperAndNothingElse) {
  for (const Wrapper& w : wrappers()) EXPECT_EQ(InterfaceJNIWrapperByName(w.method), w.call);
  for (const char* name : {"share", "", "Share ", "IntertialCal", "postMessageEMail"}) {
    EXPECT_EQ(InterfaceJNIWrapperByName(name), nullptr) << name;
  }
  EXPECT_EQ(InterfaceJNIWrapperByName(nullptr), nullptr);
}

}  // namespace
