#pragma once

#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "Settings.h"
#include "engine/Game.h"

class GrownUps;

// What the game keeps for a run and hands to every scene it builds: the settings, the game's
// chance and the sum the question for grown-ups asked last (the next one is another).
struct GameState {
  GameState(engine::KeyValueStore& store, std::mt19937 chance) : settings(store), random(chance) {}
  Settings settings;
  std::mt19937 random;
  std::pair<int, int> lastQuestion{0, 0};
};

// What the game's scenes share: the 1136 x 640 design space's scales for the window at the
// scene's creation, and the game's state. A scene built on its own (no game running: tests,
// benchmarks) keeps a state of its own, as before a launch: no gate, the level at 0.7.
class GameScene : public engine::Layer {
 public:
  ~GameScene() override;

  engine::Size winSize;
  float scaleX = 0.0f;
  float scaleY = 0.0f;
  float scaleMin = 0.0f;
  float scaleMax = 0.0f;

  GameState& game() { return *game_; }
  // The same state, for the next scene: it lives while a scene holds it.
  const std::shared_ptr<GameState>& gameHandle() const { return game_; }
  Settings& settings() { return game_->settings; }
  const Settings& settings() const { return game_->settings; }

  // The grown-ups' panels of this scene, or null where it has none.
  virtual GrownUps* grownUps() { return nullptr; }
  // Whether the system's back key, here, leaves the app (behind the parent gate).
  virtual bool backLeavesApp() const { return false; }
  // The parents' corner was left: its choices may have changed.
  virtual void ParentsChoicesChanged() {}
  // The toy went to the background while this scene runs.
  virtual void WentToBackground() {}
  // The node the keyboard's key taps (its centre), or null where the key does nothing here.
  virtual const engine::Node* keyTarget(const engine::GameKey&) const { return nullptr; }
  // Where the scene's controls are now (the visible ones a child or a parent taps: buttons,
  // cards, keys), in world points: what the grown-ups' lock keeps its hint off.
  virtual std::vector<engine::Rect> ControlBoxes() const { return {}; }

 protected:
  GameScene(const char* name, std::shared_ptr<GameState> game);
  // The node's box in world points, added where it and every parent are visible.
  static void AddControlBox(std::vector<engine::Rect>& boxes, const engine::Node* node);
  // The scale fields for winSize.
  void InitScales();

 private:
  std::shared_ptr<GameState> game_;
};
