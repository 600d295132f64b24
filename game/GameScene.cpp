/*
 * Gives a scene its window size, name and game state when it is built, making a state of its own
 * where none is handed in. The scale fields stay zero until InitScales has run.
 */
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

void GameScene::AddControlBox(std::vector<engine::Rect>& boxes, const engine::Node* node) {
  // The walk starts at the node itself, so one hidden ancestor keeps the box out; a null node
  // skips the loop.
  for (const engine::Node* n = node; n != nullptr; n = n->getParent()) {
    if (!n->isVisible()) return;
  }
  if (node == nullptr) return;
  const engine::Size size = node->getContentSize();
  boxes.push_back(
      node->getNodeToWorldTransform().apply(engine::Rect{0, 0, size.width, size.height}));
}
