#include "GameScene.h"

#include "DesignSpace.h"

namespace {
std::shared_ptr<GameState> OwnState() {
  return std::make_shared<GameState>(*engine::KeyValueStore::getInstance(),
                                     std::mt19937(std::random_device{}()));
}
}  // namespace

GameScene::GameScene(const char* name, std::shared_ptr<GameState> game)
    : winSize(engine::Director::getInstance()->getWinSize()),
      game_(game != nullptr ? std::move(game) : OwnState()) {
  setName(name);
}

GameScene::~GameScene() = default;

void GameScene::InitScales() {
  const design::Scales scales = design::scalesFor(winSize);
  scaleX = scales.scaleX;
  scaleY = scales.scaleY;
  scaleMin = scales.scaleMin;
  scaleMax = scales.scaleMax;
}
