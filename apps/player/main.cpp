// pocket-melody: the game in a desktop window, on the desktop platform.
#include <malloc.h>

#include <cstdio>
#include <memory>

#include "GameApplication.h"
#include "PlayerOptions.h"

namespace {
// Taken as the program is loaded, for the start-to-first-frame figure.
const auto processStarted = engine::desktop::DesktopPlatform::Clock::now();
}  // namespace

int main(int argc, char** argv) {
  // Decoded pictures and sounds are large, short-lived blocks made on several threads. Left to
  // itself the allocator raises its mmap threshold after the first such block is freed and
  // serves the next ones from heaps it never returns; a fixed threshold gives every large block
  // back to the system when it is freed, and one arena keeps the threads (the game's, the
  // decoders', the picture worker's) from each holding heap of their own: a second one held
  // up to 2.5 MB more over an hour of play, as it happened, for no gain (none of them
  // allocates while a frame or the sound is made).
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  mallopt(M_ARENA_MAX, 1);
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
  std::unique_ptr<GameApplication> application;
  int status = 0;
  {
    engine::desktop::DesktopPlatform platform(
        options,
        {[&application, &options] {
           application = std::make_unique<GameApplication>(options.parents);
         },
         playerKeys()},
        processStarted);
    status = platform.run();
  }
  return status;
}
