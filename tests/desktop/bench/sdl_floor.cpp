// The floor of the desktop measurements: the least an SDL program can do to show a window of
// the same size with the same renderer. With --seconds S it clears and presents the window at
// 60 frames a second for S seconds (with --still, it presents once and then only pumps events
// at 60 a second, as a still screen needs); with --first-frame it presents one frame and prints
// when (CLOCK_MONOTONIC, in seconds), as the player's --measure does.
#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>

int main(int argc, char** argv) {
  int width = 1136;
  int height = 640;
  double seconds = 0.0;
  bool firstFrame = false;
  bool still = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--size" && i + 1 < argc) {
      std::sscanf(argv[++i], "%dx%d", &width, &height);
    } else if (arg == "--seconds" && i + 1 < argc) {
      seconds = std::atof(argv[++i]);
    } else if (arg == "--still") {
      still = true;
    } else if (arg == "--first-frame") {
      firstFrame = true;
    }
  }
  // The same window framebuffer as the player's: made without GL.
  SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "sdl_floor: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Window* window = SDL_CreateWindow("floor", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                        width, height, SDL_WINDOW_SHOWN);
  SDL_Renderer* renderer =
      window != nullptr ? SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE) : nullptr;
  if (renderer == nullptr) {
    std::fprintf(stderr, "sdl_floor: %s\n", SDL_GetError());
    return 1;
  }
  const auto interval = std::chrono::duration<double>(1.0 / 60.0);
  const auto start = std::chrono::steady_clock::now();
  auto deadline = start;
  for (long frame = 0;; ++frame) {
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
    }
    if (!still || frame == 0) {
      SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
      SDL_RenderClear(renderer);
      SDL_RenderPresent(renderer);
    }
    if (firstFrame) {
      timespec now{};
      clock_gettime(CLOCK_MONOTONIC, &now);
      std::printf("first frame at %.6f\n",
                  static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9);
      break;
    }
    if (std::chrono::steady_clock::now() - start > std::chrono::duration<double>(seconds)) break;
    deadline += std::chrono::duration_cast<std::chrono::steady_clock::duration>(interval);
    std::this_thread::sleep_until(deadline);
  }
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
