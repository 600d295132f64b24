#pragma once

#include <cstdint>
#include <string>

#include "engine/script/Script.h"

namespace engine::script {

constexpr int kExitFailed = 1;     // the script was well formed, but a command could not be done
constexpr int kExitMalformed = 2;  // a malformed script line, or one this platform cannot run

// A platform's way of performing script commands. The runner has checked the command's form
// and its moment (before or after launch) before it calls perform().
class Performer {
 public:
  virtual ~Performer() = default;
  // False for a command this platform does not run (the runner refuses it, naming the line).
  virtual bool supports(Command::Kind kind) const = 0;
  // 0 when done; otherwise kExitFailed or kExitMalformed with what is wrong in `error`.
  virtual int perform(const Command& command, std::string& error) = 0;
};

// Runs a script's lines in order on one performer: the one place that decides what a line
// means and when it may run, for every platform.
class Runner {
 public:
  explicit Runner(Performer& performer) : performer_(performer) {}

  // Reads and runs one line; 0, or the exit status with `message` as "script:LINE: ...".
  int runLine(const std::string& line, int number, std::string& message);
  // The whole text, line by line, up to the first failure.
  int runText(const std::string& text, std::string& message);
  // Checks the whole text as runText would run it, running nothing (a platform that must know
  // the script is good before it opens a window).
  int checkText(const std::string& text, std::string& message);
  // The same on a script read once (parseText).
  int run(const std::vector<ScriptLine>& script, std::string& message);
  int check(const std::vector<ScriptLine>& script, std::string& message);

  // The command may run now, on this performer; else the exit status and what is wrong.
  int admit(const Command& command, std::string& error);
  bool launched() const { return launched_; }
  // For a program that launches the game itself: a script without a launch line counts as
  // launched at its first command that needs it (with one, the rules are the simulator's).
  void launchImplicitlyUnlessScripted(const std::string& text);
  void launchImplicitlyUnlessScripted(const std::vector<ScriptLine>& script);

 private:
  int runCommand(const Command& command, int number, std::string& message);
  Performer& performer_;
  bool launched_ = false;
  bool implicitLaunch_ = false;
};

// How many frames `seconds` take at `interval`: round(seconds / interval), and false (with
// what is wrong) beyond what a script may ask for.
bool framesForSeconds(double seconds, double interval, std::uint64_t& frames, std::string& error);

}  // namespace engine::script
