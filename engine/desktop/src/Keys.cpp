/*
 * Translates SDL scancodes into game keys: Escape means back, and eleven keys of the middle letter
 * row carry the numbers 1 to 11.
 */
#include "engine/desktop/Keys.h"

#include <SDL.h>

#include <array>

namespace engine::desktop {

namespace {

// Left to right: keys 1 to 11.
constexpr std::array<SDL_Scancode, 11> kKeyRow = {
    SDL_SCANCODE_A, SDL_SCANCODE_S,         SDL_SCANCODE_D,         SDL_SCANCODE_F,
    SDL_SCANCODE_G, SDL_SCANCODE_H,         SDL_SCANCODE_J,         SDL_SCANCODE_K,
    SDL_SCANCODE_L, SDL_SCANCODE_SEMICOLON, SDL_SCANCODE_APOSTROPHE};

}  // namespace

// Scancodes name key positions, so the keyboard layout doesn't matter. J, at index 6, gives row
// key 7; other keys give nullopt.
std::optional<GameKey> gameKeyFor(int scancode) {
  if (scancode == SDL_SCANCODE_ESCAPE) return GameKey{GameKey::Kind::Back, 0};
  for (std::size_t i = 0; i < kKeyRow.size(); ++i) {
    if (kKeyRow[i] == scancode) return GameKey{GameKey::Kind::Row, static_cast<int>(i) + 1};
  }
  return std::nullopt;
}

}  // namespace engine::desktop
