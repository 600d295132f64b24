// The host bridge against a real JVM. Each scenario is its own java process (a JVM cannot be
// created twice in one process): the driver loads the game library with System.load, as the
// Android host does, so JNI_OnLoad and the glue run, and then makes the game's host requests.
// -Xcheck:jni makes the JVM report any JNI call made with an exception pending or with a wrong
// argument; a scenario fails on any such report.
//
// These tests are built only without the sanitizers: the JVM's own signal handling and
// allocator cannot run under AddressSanitizer.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

Lines operator+(Lines a, const Lines& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct Wrapper {
  std::string method;
  Lines before;
  Lines afterClass;
};

const std::vector<Wrapper>& wrappers() {
  static const std::vector<Wrapper> table = {
      {"IntertialCall", {"Static IntertialCall"}, {"jClass Located?", "What---"}},
      {"RateGame", {"Static postMessageEMail"}, {"jClass Located?"}},
      {"Share", {"Static postMessageToTweet"}, {"jClass "}},
      {"MoreGame", {"Static postMessageEMail"}, {"jClass Located?"}},
  };
  return table;
}

const Wrapper& wrapper(const std::string& method) {
  for (const Wrapper& w : wrappers()) {
    if (w.method == method) return w;
  }
  throw std::invalid_argument("no wrapper " + method);
}

Lines engineLog(const Lines& lines) {
  Lines out;
  for (const std::string& line : lines) out.push_back("engine-log: " + line);
  return out;
}

// What one command of the driver prints, per outcome.
Lines called(const std::string& method, const char* thread = "main") {
  const Wrapper& w = wrapper(method);
  const Lines status = std::string(thread) == "main"
                           ? Lines{"Status: 0"}
                           : Lines{"Status 2: 0", "Status isAttached: 1", "Status: 0"};
  return Lines{"driver: " + std::string(std::string(thread) == "main" ? "call:" : "thread:") +
               method} +
         engineLog(w.before + status + w.afterClass + Lines{"mID: 1"}) +
         Lines{"host: " + method + " " + thread} + engineLog({"Finish"});
}

Lines lacking(const std::string& method) {
  const Wrapper& w = wrapper(method);
  return Lines{"driver: call:" + method} +
         engineLog(w.before + Lines{"Status: 0"} + w.afterClass + Lines{"mID: 0", "Finish"});
}

Lines classMissing(const std::string& method) {
  const Wrapper& w = wrapper(method);
  return Lines{"driver: call:" + method} +
         engineLog(w.before + Lines{"Status: 0"} + w.afterClass +
                   Lines{"Host class com/brisklet/pocketmelodyparade/HomeToyActivity not found: "
                         "host method " +
                             method + " not called",
                         "Finish"});
}

Lines threw(const std::string& method) {
  const Wrapper& w = wrapper(method);
  return Lines{"driver: call:" + method} +
         engineLog(w.before + Lines{"Status: 0"} + w.afterClass + Lines{"mID: 1"}) +
         Lines{"host: " + method + " main"} +
         engineLog({"Host method " + method + " threw an exception; cleared", "Finish"});
}

Lines onNativeThread(const std::string& method) {
  return called(method, "other") +
         Lines{"threads: called=true during=+1 after=+0 caller-alive=false"};
}

// What loading the library shows: the glue's line in the Android log, and the application
// object it made.
const Lines kLoaded = {"D/main: host_app_init", "driver: game application true"};
const Lines kDone = {"driver: done"};

enum class ActivityClass { Full, LacksShare, Missing };

struct Scenario {
  std::string name;
  ActivityClass activity;
  std::string jvmOptions;
  Lines commands;
  Lines expected;  // the driver's, the library's and the host's lines, in order
};

void PrintTo(const Scenario& s, std::ostream* os) {
  *os << s.name;
}

std::string classPath(ActivityClass activity) {
  std::string path = PMP_DRIVER_CLASSES;
  if (activity == ActivityClass::Full) path += std::string(":") + PMP_ACTIVITY_CLASSES;
  if (activity == ActivityClass::LacksShare)
    path += std::string(":") + PMP_LACKING_ACTIVITY_CLASSES;
  return path;
}

struct DriverRun {
  int exitCode = -1;
  std::string output;
};

DriverRun runDriver(ActivityClass activity, const std::string& jvmOptions, const Lines& commands) {
  std::string command =
      std::string("'") + PMP_JAVA + "' -Xcheck:jni " + jvmOptions + " -cp '" + classPath(activity) +
      "' com.brisklet.pocketmelodyparade.test.BridgeDriver '" + PMP_BRIDGE_LIBRARY + "'";
  for (const std::string& c : commands) command += " '" + c + "'";
  command += " 2>&1";
  DriverRun run;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[4096];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, n);
  const int status = pclose(pipe);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

bool startsWith(const std::string& s, const char* prefix) {
  return s.rfind(prefix, 0) == 0;
}

// The lines the scenarios are about; the JVM may print other things of its own.
Lines relevantLines(const std::string& output) {
  Lines out;
  std::istringstream in(output);
  for (std::string line; std::getline(in, line);) {
    for (const char* prefix :
         {"engine-log: ", "engine-warning: ", "host: ", "driver: ", "threads: ", "java-exception: ",
          "native: ", "D/", "I/", "W/", "E/"}) {
      if (startsWith(line, prefix)) {
        out.push_back(line);
        break;
      }
    }
  }
  return out;
}

// What -Xcheck:jni prints when native code breaks a JNI rule.
Lines jniCheckReports(const std::string& output) {
  Lines out;
  std::istringstream in(output);
  for (std::string line; std::getline(in, line);) {
    if (line.find("in native method") != std::string::npos ||
        line.find("JNI local refs") != std::string::npos ||
        line.find("-Xcheck:jni") != std::string::npos) {
      out.push_back(line);
    }
  }
  return out;
}

class JvmBridge : public ::testing::TestWithParam<Scenario> {};

TEST_P(JvmBridge, RunsAsExpectedWithoutJniCheckReports) {
  const Scenario& s = GetParam();
  const DriverRun run = runDriver(s.activity, s.jvmOptions, s.commands);
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(relevantLines(run.output), s.expected) << run.output;
  EXPECT_EQ(jniCheckReports(run.output), Lines{}) << run.output;
}

Lines each(Lines (*what)(const std::string&)) {
  Lines out;
  for (const Wrapper& w : wrappers()) out = out + what(w.method);
  return out;
}

Lines commandsForEach(const char* prefix) {
  Lines out;
  for (const Wrapper& w : wrappers()) out.push_back(prefix + w.method);
  return out;
}

INSTANTIATE_TEST_SUITE_P(
    Scenarios, JvmBridge,
    ::testing::Values(
        // Twice each: nothing carries over from one call to the next.
        Scenario{"EachWrapperCallsItsHostMethod", ActivityClass::Full, "",
                 commandsForEach("call:") + commandsForEach("call:"),
                 kLoaded + each([](const std::string& m) { return called(m); }) +
                     each([](const std::string& m) { return called(m); }) + kDone},
        Scenario{"MissingMethodIsSkippedAndTheNextCallWorks",
                 ActivityClass::LacksShare,
                 "",
                 {"call:Share", "call:Share", "call:RateGame"},
                 kLoaded + lacking("Share") + lacking("Share") + called("RateGame") + kDone},
        Scenario{"MissingClassLeavesNothingPending", ActivityClass::Missing, "",
                 commandsForEach("call:"), kLoaded + each(classMissing) + kDone},
        Scenario{"ThrowingHostMethodIsCleared",
                 ActivityClass::Full,
                 "-Dpmp.throwFrom=RateGame",
                 {"call:RateGame", "call:MoreGame", "call:RateGame"},
                 kLoaded + threw("RateGame") + called("MoreGame") + threw("RateGame") + kDone},
        Scenario{"NativeThreadIsAttachedAndDetached", ActivityClass::Full, "",
                 commandsForEach("thread:") + Lines{"call:Share"},
                 kLoaded + each(onNativeThread) + called("Share") + kDone}),
    [](const auto& p) { return p.param.name; });

// The check above would mean nothing if the JVM's checker stayed silent: a deliberate misuse
// must be reported.
TEST(JvmBridgeChecker, ReportsACallMadeWithAnExceptionPending) {
  const DriverRun run = runDriver(ActivityClass::Full, "", {"misuse"});
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_FALSE(jniCheckReports(run.output).empty()) << run.output;
}

}  // namespace
