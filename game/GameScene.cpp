#include "GameScene.h"

#include <algorithm>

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

void GameScene::AddControlBox(std::vector<engine::Rect>& boxes, const engine::Node* node) {
  for (const engine::Node* n = node; n != nullptr; n = n->getParent()) {
    if (!n->isVisible()) return;
  }
  if (node == nullptr || node->getParent() == nullptr) return;
  const engine::Rect box = node->getBoundingBox();
  const engine::Vec2 low = node->getParent()->convertToWorldSpace({box.minX, box.minY});
  const engine::Vec2 high = node->getParent()->convertToWorldSpace({box.maxX, box.maxY});
  boxes.push_back({std::min(low.x, high.x), std::min(low.y, high.y), std::max(low.x, high.x),
                   std::max(low.y, high.y)});
}
