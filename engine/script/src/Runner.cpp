#include "engine/script/Runner.h"

#include <cmath>
#include <optional>

#include "engine/Log.h"

namespace engine::script {

namespace {

// Commands that only make sense before the application starts.
bool onlyBeforeLaunch(Command::Kind kind) {
  switch (kind) {
    case Command::Kind::Window:
    case Command::Kind::PixelsPerPoint:
    case Command::Kind::Language:
    case Command::Kind::Preset:
    case Command::Kind::HostLacks:
    case Command::Kind::HostClassMissing:
    case Command::Kind::Launch:
      return true;
    default:
      return false;
  }
}

// Commands that drive a running application.
bool needsLaunch(Command::Kind kind) {
  switch (kind) {
    case Command::Kind::Advance:
    case Command::Kind::Frames:
    case Command::Kind::Touch:
    case Command::Kind::Tap:
    case Command::Kind::Background:
    case Command::Kind::Foreground:
    case Command::Kind::BridgeCallFromThread:
    case Command::Kind::Screenshot:
    case Command::Kind::Key:
      return true;
    default:
      return false;
  }
}

std::string located(int number, const std::string& error) {
  return "script:" + std::to_string(number) + ": " + error;
}

}  // namespace

void Runner::launchImplicitlyUnlessScripted(const std::string& text) {
  launchImplicitlyUnlessScripted(parseText(text));
}

// One launch command anywhere in the script, even on its last line, turns the implicit launch off,
// so commands that need a launch are then refused until that line has run. Malformed lines hold no
// command and don't count.
void Runner::launchImplicitlyUnlessScripted(const std::vector<ScriptLine>& script) {
  implicitLaunch_ = true;
  for (const ScriptLine& line : script) {
    if (line.command && line.command->kind == Command::Kind::Launch) implicitLaunch_ = false;
  }
}

int Runner::admit(const Command& c, std::string& error) {
  if (!performer_.supports(c.kind)) {
    error = c.name + ": not run by this program";
    return kExitMalformed;
  }
  if (onlyBeforeLaunch(c.kind) && launched_) {
    error = c.kind == Command::Kind::Launch ? std::string("launch: launched already")
                                            : c.name + ": only before launch";
    return kExitMalformed;
  }
  // The first command that needs a running application counts as the launch here. From then on
  // window or preset is refused, just as after a written launch.
  if (needsLaunch(c.kind) && !launched_ && implicitLaunch_) launched_ = true;
  if (needsLaunch(c.kind) && !launched_) {
    error = c.name + ": needs a launch first";
    return kExitMalformed;
  }
  return 0;
}

int Runner::runCommand(const Command& command, int number, std::string& message) {
  std::string error;
  int status = admit(command, error);
  if (status == 0) status = performer_.perform(command, error);
  if (status != 0) {
    message = located(number, error);
    return status;
  }
  // Set only after the performer succeeded, so a launch that failed does not count as one.
  if (command.kind == Command::Kind::Launch) launched_ = true;
  return 0;
}

int Runner::runLine(const std::string& line, int number, std::string& message) {
  std::optional<Command> command;
  std::string error;
  if (!parseLine(line, number, command, error)) {
    message = located(number, error);
    return kExitMalformed;
  }
  return command ? runCommand(*command, number, message) : 0;
}

int Runner::runText(const std::string& text, std::string& message) {
  return run(parseText(text), message);
}

int Runner::run(const std::vector<ScriptLine>& script, std::string& message) {
  for (const ScriptLine& line : script) {
    if (!line.command) {
      message = located(line.number, line.error);
      return kExitMalformed;
    }
    // Commands before a failing or malformed line have already been performed by the time it is
    // reached; check finds form and order errors without performing any.
    if (const int status = runCommand(*line.command, line.number, message); status != 0) {
      return status;
    }
  }
  return 0;
}

namespace {

// The runner's checks on a copy of its state, performing nothing.
class DryPerformer : public Performer {
 public:
  explicit DryPerformer(const Performer& real) : real_(real) {}
  // Support is asked of the real performer, so a dry run refuses the same commands as a real one.
  bool supports(Command::Kind kind) const override { return real_.supports(kind); }
  int perform(const Command&, std::string&) override { return 0; }

 private:
  const Performer& real_;
};

}  // namespace

int Runner::checkText(const std::string& text, std::string& message) {
  return check(parseText(text), message);
}

int Runner::check(const std::vector<ScriptLine>& script, std::string& message) {
  DryPerformer dry(performer_);
  Runner dryRun(dry);
  // Starting from the present state lets a script be checked in the middle of a session. The
  // changes stay in dryRun, so this runner is as before afterwards.
  dryRun.launched_ = launched_;
  dryRun.implicitLaunch_ = implicitLaunch_;
  return dryRun.run(script, message);
}

bool framesForSeconds(double seconds, double interval, std::uint64_t& frames, std::string& error) {
  frames = 0;
  // Zero, negative or NaN input asks for no frames and is not an error.
  if (!(seconds > 0.0) || !(interval > 0.0)) return true;
  const double count = std::round(seconds / interval);
  // Written as a negation so that a NaN count, as from infinity divided by infinity, is refused
  // too. For example, 2.5 seconds at an interval of 0.25 give 10 frames.
  if (!(count <= static_cast<double>(kMostFrames))) {
    error = formatString("advance: %g seconds are more than %llu frames", seconds,
                         static_cast<unsigned long long>(kMostFrames));
    return false;
  }
  frames = static_cast<std::uint64_t>(count);
  return true;
}

bool Commands::supports(Command::Kind /*kind*/) const {
  return true;
}

int Commands::perform(const Command& c, std::string& error) {
  int status = kNotRun;
  switch (c.kind) {
    case Command::Kind::Window:
      status = window(c.window);
      break;
    case Command::Kind::Preset:
      status = preset(c.text, c.value);
      break;
    case Command::Kind::HostLacks:
      status = hostLacks(c.text, error);
      break;
    case Command::Kind::HostClassMissing:
      status = hostClassMissing(error);
      break;
    case Command::Kind::Launch:
      status = launch();
      break;
    case Command::Kind::Advance: {
      // The count depends on the interval the game set, so it is worked out now.
      std::uint64_t frames = 0;
      if (!framesForSeconds(c.seconds, interval(), frames, error)) return kExitMalformed;
      status = runFrames(frames, error);
      break;
    }
    case Command::Kind::Frames:
      status = runFrames(c.frames, error);
      break;
    case Command::Kind::Touch:
      status = touch(c.phase, c.points);
      break;
    case Command::Kind::Tap:
      status = tap(c.points.front());
      break;
    case Command::Kind::Background:
      status = background();
      break;
    case Command::Kind::Foreground:
      status = foreground();
      break;
    case Command::Kind::BridgeCallFromThread:
      status = bridgeCall(c.text, error);
      break;
    case Command::Kind::Dump:
      status = dump();
      break;
    case Command::Kind::DumpStore:
      status = dumpStore();
      break;
    case Command::Kind::Screenshot:
      status = screenshot(c.text, error);
      break;
    case Command::Kind::Key:
      status = backKey();
      break;
    case Command::Kind::PixelsPerPoint:
      status = pixelsPerPoint(c.pixelsPerPoint);
      break;
    case Command::Kind::Language:
      status = language(c.text);
      break;
  }
  if (status == kNotRun) {
    error = c.name + ": not run by this program";
    return kExitMalformed;
  }
  return status;
}

}  // namespace engine::script
