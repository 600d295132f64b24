// Runs each tests/scenarios/NAME.sim through the simulator and checks its trace against
// NAME.expect (see TestSupport.h for the expectation rules).
//
// A script may carry directives for the runner in comments, which the simulator skips:
//   #@ args ARG...      extra arguments before the script ("{tmp}" is a fresh folder per test)
//   #@ runs N           run the script N times with the same folder; the traces are joined
//   #@ exit N           the exit status every run must end with (default 0)
//   #@ stderr TEXT      the standard error of the last run must contain TEXT
//   #@ file NAME TEXT   write TEXT ("\n" for a line break) to {tmp}/NAME before the first run
//   #@ png NAME         after the runs, {tmp}/NAME must be a PNG file
// The simulator runs in {tmp}, so relative file names in a script land there. "{tmp}" is also
// replaced in the .expect file.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace {

namespace fs = std::filesystem;

struct Scenario {
  std::string name;
  fs::path script;
};

// Test names and failure messages show the script, not the object's bytes.
void PrintTo(const Scenario& scenario, std::ostream* os) {
  *os << scenario.script;
}

std::vector<Scenario> scenarios() {
  std::vector<Scenario> found;
  for (const auto& entry : fs::directory_iterator(PMP_SCENARIO_DIR)) {
    if (entry.path().extension() != ".sim") continue;
    std::string name = entry.path().stem().string();
    std::replace_if(
        name.begin(), name.end(),
        [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    found.push_back({name, entry.path()});
  }
  std::sort(found.begin(), found.end(),
            [](const Scenario& a, const Scenario& b) { return a.name < b.name; });
  return found;
}

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

struct Directives {
  std::vector<std::string> args;
  int runs = 1;
  int exit = 0;
  std::vector<std::string> stderrTexts;
  std::vector<std::pair<std::string, std::string>> files;
  std::vector<std::string> pngs;
  std::vector<std::string> needs;  // what the build must have: "screenshot", "host"
};

Directives readDirectives(const std::string& script, const std::string& tmp) {
  Directives d;
  std::istringstream in(script);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("#@ ", 0) != 0) continue;
    std::istringstream words(replaceAll(line.substr(3), "{tmp}", tmp));
    std::string what;
    words >> what;
    std::string rest;
    std::getline(words >> std::ws, rest);
    if (what == "args") {
      std::istringstream args(rest);
      for (std::string a; args >> a;) d.args.push_back(a);
    } else if (what == "runs") {
      d.runs = std::stoi(rest);
    } else if (what == "exit") {
      d.exit = std::stoi(rest);
    } else if (what == "stderr") {
      d.stderrTexts.push_back(rest);
    } else if (what == "file") {
      const std::size_t space = rest.find(' ');
      d.files.emplace_back(
          rest.substr(0, space),
          replaceAll(space == std::string::npos ? "" : rest.substr(space + 1), "\\n", "\n"));
    } else if (what == "png") {
      d.pngs.push_back(rest);
    } else if (what == "needs") {
      d.needs.push_back(rest);
    } else {
      ADD_FAILURE() << "unknown runner directive: " << line;
    }
  }
  return d;
}

using SimRun = pmp::test::ProgramRun;

SimRun runSimulator(const std::vector<std::string>& args, const std::string& tmp) {
  return pmp::test::runProgram(PMP_SIM_BINARY, args, tmp, "/dev/null");
}

class ScenarioTest : public ::testing::TestWithParam<Scenario> {};

TEST_P(ScenarioTest, TraceMeetsItsExpectations) {
  const Scenario& scenario = GetParam();
  fs::path expectPath = scenario.script;
  expectPath.replace_extension(".expect");
  ASSERT_TRUE(fs::exists(expectPath)) << "no " << expectPath << " beside the script";

  pmp::test::TempDir tmp;
  const std::string tmpPath = tmp.path().string();
  const std::string script = pmp::test::readFile(scenario.script.string());
  const Directives d = readDirectives(script, tmpPath);
  for (const std::string& need : d.needs) {
    // A build without a renderer cannot write a screenshot: such a scenario is not for it.
    if (need == "screenshot" && !PMP_SIM_SCREENSHOTS) GTEST_SKIP() << "this build draws nothing";
    // A build without JNI has no host VM: its calls and faults are not for it.
    if (need == "host" && !PMP_SIM_HOST) GTEST_SKIP() << "this build has no host VM";
  }
  for (const auto& [name, text] : d.files) pmp::test::writeFile(tmp.file(name), text);

  std::vector<std::string> args = d.args;
  args.push_back(scenario.script.string());
  std::vector<nlohmann::json> events;
  SimRun run;
  for (int i = 0; i < d.runs; ++i) {
    run = runSimulator(args, tmpPath);
    ASSERT_EQ(run.status, d.exit) << "run " << i + 1 << ", stderr:\n" << run.err;
    std::string error;
    auto lines = pmp::test::parseTraceLines(run.out, &error);
    ASSERT_TRUE(error.empty()) << "run " << i + 1 << ": " << error;
    events.insert(events.end(), lines.begin(), lines.end());
  }
  for (const std::string& text : d.stderrTexts) {
    EXPECT_NE(run.err.find(text), std::string::npos) << "stderr lacks \"" << text << "\":\n"
                                                     << run.err;
  }
  for (const std::string& name : d.pngs) {
    EXPECT_EQ(pmp::test::readFile(tmp.file(name)).substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8))
        << name << " is not a PNG";
  }
  if (d.exit == 0) {
    EXPECT_EQ(run.err, "") << "the simulator complained";
  }

  std::vector<pmp::test::Expectation> expectations;
  std::string error;
  ASSERT_TRUE(pmp::test::parseExpectations(
      replaceAll(pmp::test::readFile(expectPath.string()), "{tmp}", tmpPath), expectations, &error))
      << error;
  ASSERT_FALSE(expectations.empty()) << expectPath << " expects nothing";
  const std::string failures = pmp::test::checkExpectations(expectations, events);
  EXPECT_TRUE(failures.empty()) << failures << "trace:\n" << run.out.substr(0, 20000);
}

INSTANTIATE_TEST_SUITE_P(Scripts, ScenarioTest, ::testing::ValuesIn(scenarios()),
                         [](const ::testing::TestParamInfo<Scenario>& param) {
                           return param.param.name;
                         });

}  // namespace
