/*
 * Turns a key press into the point a finger would touch: the scancode picks a sprite name, the
 * running scene's layer is searched for it, and the sprite's centre is converted to view
 * coordinates.
 */
#include "PlayerKeys.h"

#include <SDL.h>

#include <array>
#include <string>

#include "engine/Director.h"

namespace {

// Left to right: keys 1 to 11. Scancodes are places on the keyboard, the same on every layout.
constexpr std::array<SDL_Scancode, 11> kKeyRow = {
    SDL_SCANCODE_A, SDL_SCANCODE_S,         SDL_SCANCODE_D,         SDL_SCANCODE_F,
    SDL_SCANCODE_G, SDL_SCANCODE_H,         SDL_SCANCODE_J,         SDL_SCANCODE_K,
    SDL_SCANCODE_L, SDL_SCANCODE_SEMICOLON, SDL_SCANCODE_APOSTROPHE};

}  // namespace

std::optional<engine::Vec2> keyboardTapPoint(int scancode, engine::Scene* running) {
  engine::Node* layer = running != nullptr ? running->getLayer() : nullptr;
  if (layer == nullptr || layer->getName() != "PlayArea") return std::nullopt;
  std::string target;
  if (scancode == SDL_SCANCODE_ESCAPE) target = "Bt_Back";
  // The name counts from 1 and the array from 0: A gives Key_1, the apostrophe at index 10 gives
  // Key_11.
  for (std::size_t i = 0; i < kKeyRow.size(); ++i) {
    if (kKeyRow[i] == scancode) target = "Key_" + std::to_string(i + 1);
  }
  if (target.empty()) return std::nullopt;
  engine::Node* node = layer->findNamed(target);
  if (node == nullptr) return std::nullopt;
  const engine::Size size = node->getContentSize();
  const engine::Vec2 world =
      node->getNodeToWorldTransform().apply(engine::Vec2{size.width / 2.0f, size.height / 2.0f});
  const float height = engine::Director::getInstance()->getWinSize().height;
  // World y grows upwards, view y downwards: with a height of 640, world y 100 becomes 540.
  return engine::Vec2{world.x, height - world.y};
}
