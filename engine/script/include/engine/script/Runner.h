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

// The script's commands, one table for every program that replays scripts (the simulator, the
// desktop player): perform() turns each command into the call that means it (advance into its
// frames at the game's interval, a tap into its point, ...). A program overrides what it runs;
// the rest answer "not run by this program" (and it says so in supports()).
class Commands : public Performer {
 public:
  bool supports(Command::Kind kind) const override;
  int perform(const Command& command, std::string& error) final;

 protected:
  // Each 0 when done; else kExitFailed or kExitMalformed with what is wrong in `error`.
  static constexpr int kNotRun = -1;  // the default: this program does not run the command
  virtual int window(engine::Size) { return kNotRun; }
  virtual int preset(const std::string& /*key*/, const engine::StoreValue&) { return kNotRun; }
  virtual int hostLacks(const std::string& /*method*/, std::string& /*error*/) { return kNotRun; }
  virtual int hostClassMissing(std::string& /*error*/) { return kNotRun; }
  virtual int launch() { return kNotRun; }
  // The game's animation interval, for `advance`; and frames run.
  virtual double interval() const { return 1.0 / 60.0; }
  virtual int runFrames(std::uint64_t /*frames*/, std::string& /*error*/) { return kNotRun; }
  virtual int touch(engine::TouchPhase, const std::vector<engine::Vec2>&) { return kNotRun; }
  virtual int tap(engine::Vec2) { return kNotRun; }
  virtual int background() { return kNotRun; }
  virtual int foreground() { return kNotRun; }
  virtual int bridgeCall(const std::string& /*wrapper*/, std::string& /*error*/) { return kNotRun; }
  virtual int dump() { return kNotRun; }
  virtual int dumpStore() { return kNotRun; }
  virtual int screenshot(const std::string& /*file*/, std::string& /*error*/) { return kNotRun; }
  virtual int backKey() { return kNotRun; }
  virtual int pixelsPerPoint(double) { return kNotRun; }
  virtual int language(const std::string& /*tag*/) { return kNotRun; }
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
