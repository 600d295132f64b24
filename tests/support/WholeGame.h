#pragma once

// The whole game on the headless platform, launched as the host launches it (the presets as a
// previous run left the store, or a store file two runs share), standing on its main menu.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "GameApplication.h"
#include "engine/Game.h"
#include "engine/headless/HeadlessPlatform.h"
#include "engine/headless/TracingStore.h"

namespace whole_game {

using engine::headless::HeadlessPlatform;
using engine::trace::TraceEvent;

constexpr double kMenuReady = 9.0;  // loading screen, then the menu's entrance

class Game {
 public:
  explicit Game(const std::vector<std::pair<std::string, engine::StoreValue>>& presets = {},
                const std::string& storeFile = "", bool handsToChild = false,
                std::vector<std::string> languages = {}) {
    if (!storeFile.empty()) platform.useFileStore(storeFile);
    platform.setLanguages(std::move(languages));
    for (const auto& [key, value] : presets) platform.preset(key, value);
    platform.setHandsToChild(handsToChild);
    platform.launch();
    platform.advance(kMenuReady);
  }

  engine::Node* Layer() {
    engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
    return scene != nullptr ? scene->getLayer() : nullptr;
  }
  engine::Node* Find(const std::string& name) { return Layer()->findNamed(name); }

  engine::Vec2 ViewCentre(const engine::Node* node) {
    const engine::Rect box = node->getBoundingBox();
    const engine::Vec2 world = node->getParent()->convertToWorldSpace(
        {(box.minX + box.maxX) / 2, (box.minY + box.maxY) / 2});
    return {world.x, engine::Director::getInstance()->getWinSize().height - world.y};
  }
  void Tap(const std::string& name) {
    engine::Node* node = Find(name);
    ASSERT_NE(node, nullptr) << name;
    platform.tap(ViewCentre(node));
  }
  void ToPlayArea() {
    Tap("Bt_Play");
    platform.advance(1.0);
    ASSERT_EQ(Layer()->getName(), "PlayArea");
  }
  // Opens the settings fan-out and waits until its buttons stand in their slots.
  void OpenSettings() {
    Tap("Bt_Setting");
    platform.advance(1.5);
  }
  // Holds a finger on the parents' lock for `seconds`, then lifts it.
  void HoldLock(double seconds) {
    engine::Node* lock = Find("Bt_Parents");
    ASSERT_NE(lock, nullptr);
    const engine::Vec2 at = ViewCentre(lock);
    platform.touch(engine::TouchPhase::Began, {at});
    platform.advance(seconds);
    platform.touch(engine::TouchPhase::Ended, {at});
  }

  std::vector<const TraceEvent*> Gate(const char* op) {
    return platform.trace().find("parent-gate", {{"op", op}});
  }
  // The grown-up reads the last question and taps its answer's two digits.
  void Answer() {
    const auto opened = Gate("open");
    ASSERT_FALSE(opened.empty());
    const long long answer = std::stoll(opened.back()->get("answer")->json());
    Tap("Gate_Key_" + std::to_string(answer / 10));
    Tap("Gate_Key_" + std::to_string(answer % 10));
  }
  // Host requests that reached the bridge (no VM here: it says so, naming the method).
  std::size_t Requests(const std::string& method) {
    std::size_t n = 0;
    for (const auto* e : platform.trace().find("log")) {
      if (e->str("text") == "No Java VM: host method " + method + " not called") ++n;
    }
    return n;
  }
  engine::StoreValues Stored() { return platform.tracingStore().values(); }

  HeadlessPlatform platform;
  GameApplication app;
};

}  // namespace whole_game
