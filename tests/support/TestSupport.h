#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <vector>

namespace pmp::test {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// A small but complete PNG of the given pixel size (one grey colour), for content roots made by
// a test.
void writePng(const std::string& path, int width, int height);
void writeFile(const std::string& path, const std::string& bytes);
std::string readFile(const std::string& path);

// What a program run by a test did: its exit status (128 + the signal that ended it; -1 when
// it could not be started) and what it wrote.
struct ProgramRun {
  int status = -1;
  std::string out;
  std::string err;
};
// Runs `program` with `args` in `workDir`, its standard input read from `inputPath`; its
// standard output and error are collected through files in workDir.
ProgramRun runProgram(const std::string& program, const std::vector<std::string>& args,
                      const std::string& workDir, const std::string& inputPath);

// The environment a program runs in: this process's, less the variables named in `unset`,
// with `set` ("NAME=value") added or replacing.
struct Environment {
  std::vector<std::string> set;
  std::vector<std::string> unset;
};
// The same, with no shell in between: `program` is looked up on the PATH when it has no
// slash, and runs in `env`.
ProgramRun runProgram(const std::string& program, const std::vector<std::string>& args,
                      const std::string& workDir, const std::string& inputPath,
                      const Environment& env);

// The trace's JSON Lines, each parsed; a line that is not a JSON object is a test failure
// reported through `error` (the result then holds the lines before it).
std::vector<nlohmann::json> parseTraceLines(const std::string& text, std::string* error);

// Expectations on a trace, as the scenario files write them: one JSON object a line, whose
// fields must all be found with equal values in a trace event; the lines must be met in order,
// each by a later event than the one before. A line starting with '!' names an event that must
// match nowhere in the trace. Blank lines and '#' comments are skipped.
struct Expectation {
  int line = 0;
  bool forbidden = false;
  nlohmann::json fields;
};
bool parseExpectations(const std::string& text, std::vector<Expectation>& out, std::string* error);
// Field subset match: every key of `expected` is in `event` with an equal value (numbers
// compare by value, so 0.5 matches 0.50; objects and arrays compare whole).
bool subsetMatches(const nlohmann::json& expected, const nlohmann::json& event);
// Empty when the trace meets every expectation; otherwise what failed and the closest context.
std::string checkExpectations(const std::vector<Expectation>& expectations,
                              const std::vector<nlohmann::json>& events);

}  // namespace pmp::test
