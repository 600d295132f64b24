#include <cstdio>

#include "Player.h"

namespace {
// Taken as the program is loaded, for the start-to-first-frame figure.
const Player::Clock::time_point processStarted = Player::Clock::now();
}  // namespace

int main(int argc, char** argv) {
  PlayerOptions options;
  std::string error;
  if (!parsePlayerOptions(argc, argv, options, error)) {
    std::fprintf(stderr, "pocket-melody: %s\n%s", error.c_str(), playerUsage());
    return 2;
  }
  if (options.help) {
    std::fputs(playerUsage(), stdout);
    return 0;
  }
  Player player(options, processStarted);
  return player.run();
}
