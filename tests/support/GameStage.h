#pragma once

// The whole game launched on the headless platform, as the simulator runs it: the tests of
// launching, switching screens and the loading screen start from here.

#include <initializer_list>
#include <string>
#include <utility>

#include "GameApplication.h"
#include "engine/Game.h"
#include "engine/headless/HeadlessPlatform.h"

namespace pmp::test {

// The running screen's layer as that class, or null.
template <class Screen>
Screen* runningScreen() {
  engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
  return scene == nullptr ? nullptr : dynamic_cast<Screen*>(scene->getLayer());
}

struct GameStage {
  engine::headless::HeadlessPlatform platform;
  GameApplication app;  // one application object, as the host's glue makes it

  void launch() { platform.launch(); }

  // Runs frames until that screen is on screen (at most `seconds`); null if it never is.
  template <class Screen>
  Screen* waitFor(double seconds = 10.0) {
    const double until = platform.time() + seconds;
    while (runningScreen<Screen>() == nullptr && platform.time() < until) platform.frames(1);
    return runningScreen<Screen>();
  }

  // A tap at a node's position (in its parent's space, which is the world for a layer's child).
  void tapAt(const engine::Node* node) {
    const engine::Vec2 p = node->getPosition();
    platform.tap({p.x, engine::Director::getInstance()->getWinSize().height - p.y});
  }

  // Events of that kind (and fields) from the index `from` of the trace on.
  std::size_t countSince(std::size_t from, const std::string& ev,
                         std::initializer_list<std::pair<std::string, std::string>> match = {}) {
    const auto& events = platform.trace().events();
    std::size_t n = 0;
    for (std::size_t i = from; i < events.size(); ++i) n += events[i].matches(ev, match) ? 1 : 0;
    return n;
  }
  std::size_t traceSize() { return platform.trace().events().size(); }
};

}  // namespace pmp::test
