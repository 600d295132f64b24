/*
 * Keeps the one application object the engine talks to, along with what the platform hands it at
 * launch. The first object constructed stays the instance until it is destroyed; a later one warns
 * and changes nothing, and its destructor leaves the registration alone.
 */
#include "engine/Application.h"

#include "engine/Director.h"
#include "engine/Log.h"

#include <utility>

namespace engine {

namespace {
Application* current = nullptr;
}

Application::Application() {
  if (current != nullptr) {
    warning("a second application object was made; the first one stays the instance");
    return;
  }
  current = this;
}

Application::~Application() {
  if (current == this) current = nullptr;
}

void Application::setAnimationInterval(float seconds) {
  Director::getInstance()->setAnimationInterval(seconds);
}

std::optional<Vec2> Application::keyTapPoint(const GameKey& /*key*/) const {
  return std::nullopt;
}

void Application::setPlatform(bool handsToChild, std::uint32_t seed, std::function<void()> leave) {
  handsToChild_ = handsToChild;
  random_.seed(seed);
  leave_ = std::move(leave);
}

void Application::decodeRestAhead() {
  if (!decodeRest_) return;
  // Taken out and cleared before the call, so a nested call finds nothing to run.
  const std::function<void()> decode = std::move(decodeRest_);
  decodeRest_ = nullptr;
  decode();
}

void Application::leave() {
  if (leave_) leave_();
}

Application* Application::getInstance() {
  return current;
}

}  // namespace engine
