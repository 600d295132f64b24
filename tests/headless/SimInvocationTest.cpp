// pocket-melody-sim as a caller sees it: arguments, standard input, exit status, standard error.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace {

namespace fs = std::filesystem;

using SimRun = pmp::test::ProgramRun;

// Runs the simulator in `dir` with `input` on its standard input.
SimRun runSim(const std::vector<std::string>& args, const std::string& input,
              const pmp::test::TempDir& dir) {
  const std::string inPath = dir.file(".stdin");
  pmp::test::writeFile(inPath, input);
  return pmp::test::runProgram(PMP_SIM_BINARY, args, dir.path().string(), inPath);
}

const char* const kScript = "launch\nadvance 0.5\ntap 100 100\ndump-store\n";

TEST(SimInvocation, TheScriptComesFromAFileOrFromStandardInput) {
  pmp::test::TempDir dir;
  pmp::test::writeFile(dir.file("s.sim"), kScript);
  const SimRun fromFile = runSim({"s.sim"}, "", dir);
  ASSERT_EQ(fromFile.status, 0) << fromFile.err;
  std::string error;
  const auto events = pmp::test::parseTraceLines(fromFile.out, &error);
  ASSERT_TRUE(error.empty()) << error;
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back()["ev"], "store-dump");

  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-"}, std::vector<std::string>{}}) {
    const SimRun fromInput = runSim(args, kScript, dir);
    EXPECT_EQ(fromInput.status, 0) << fromInput.err;
    EXPECT_EQ(fromInput.out, fromFile.out) << (args.empty() ? "no argument" : "-");
    EXPECT_EQ(fromInput.err, "");
  }
}

// Whatever cannot be used is said on standard error before anything runs: no trace, no crash,
// and a --store file that could not be kept is not a run reported as a success.
TEST(SimInvocation, ArgumentsThatCannotBeUsedStopTheRunBeforeItStarts) {
  pmp::test::TempDir dir;
  pmp::test::writeFile(dir.file("s.sim"), kScript);
  fs::create_directory(dir.path() / "folder");
  ASSERT_EQ(mkfifo(dir.file("pipe").c_str(), 0600), 0);
  const struct {
    std::vector<std::string> args;
    int status;
    std::string stderrText;
  } cases[] = {
      {{"folder"}, 1, "cannot read the script folder: it is a folder"},
      {{"no-such.sim"}, 1, "cannot read the script no-such.sim"},
      {{"--store", "folder", "s.sim"}, 2, "--store folder is a folder"},
      {{"--store", "pipe", "s.sim"}, 2, "--store pipe is not a plain file"},
      {{"--store", "no-such-folder/store.txt", "s.sim"},
       2,
       "--store no-such-folder/store.txt cannot be created"},
      {{"--content", "no-such-folder", "s.sim"}, 2, "--content no-such-folder is not a folder"},
  };
  for (const auto& c : cases) {
    const SimRun run = runSim(c.args, "", dir);
    const std::string what = c.args.front() + " " + c.args.at(c.args.size() > 1 ? 1 : 0);
    EXPECT_EQ(run.status, c.status) << what << "\n" << run.err;
    EXPECT_NE(run.err.find(c.stderrText), std::string::npos) << what << "\n" << run.err;
    EXPECT_EQ(run.out, "") << what;
  }
  EXPECT_FALSE(fs::exists(dir.path() / "no-such-folder"));
}

}  // namespace
