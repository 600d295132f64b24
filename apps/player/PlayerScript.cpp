/*
 * Checks a whole simulator script and collects its commands in order, stopping at the first line
 * that cannot be read, is meant for the simulator only, or comes in the wrong place.
 */
#include "PlayerScript.h"

#include <optional>
#include <sstream>

bool parseScript(const std::string& text, std::vector<sim::Command>& commands, std::string& error) {
  std::istringstream in(text);
  std::string line;
  int number = 0;
  // Set by launch or by the first command that needs a running game, so after "advance" both
  // "window" and "launch" are refused.
  bool launched = false;
  while (std::getline(in, line)) {
    ++number;
    std::optional<sim::Command> command;
    std::string what;
    if (!sim::parseLine(line, number, command, what)) {
      error = "script:" + std::to_string(number) + ": " + what;
      return false;
    }
    // A line may be valid yet hold no command; it still counts in the line numbers.
    if (!command) continue;
    using Kind = sim::Command::Kind;
    switch (command->kind) {
      case Kind::Preset:
      case Kind::HostLacks:
      case Kind::HostClassMissing:
      case Kind::BridgeCallFromThread:
      case Kind::Dump:
      case Kind::DumpStore:
        error = "script:" + std::to_string(number) + ": " + command->name +
                " is a simulator command; the player does not run it";
        return false;
      case Kind::Window:
        if (launched) {
          error = "script:" + std::to_string(number) + ": window is only allowed before launch";
          return false;
        }
        break;
      case Kind::Launch:
        if (launched) {
          error = "script:" + std::to_string(number) + ": launch twice";
          return false;
        }
        launched = true;
        break;
      default:
        // The player launches the game itself; a script may leave launch out.
        launched = true;
        break;
    }
    commands.push_back(std::move(*command));
  }
  return true;
}
