#include "SceneManager.h"

#include "DesignSpace.h"
#include "MainMenu.h"
#include "PlayArea.h"

namespace {

// Empties the texture cache, then builds the screen through its factory. The screen being left
// is still running here; its sprites keep the pictures they show alive.
template <class Screen>
void switchTo(const char* screen, const std::shared_ptr<GameState>& game) {
  engine::Director::getInstance()->purgeTextureCache();
  engine::Layer* layer = Screen::create(game);
  if (layer == nullptr) {
    // Keeping the running scene is better than a blank screen: the player can still use it.
    engine::warning("%s could not be created; the running scene stays", screen);
    return;
  }
  SceneManager::go(layer);
}

}  // namespace

// Each screen is built once its content has arrived (on a page still fetching it, the screen
// being left stays until then, the page's bar showing what is still coming).
void SceneManager::OnMainMenu(const std::shared_ptr<GameState>& game) {
  design::whenArrived(design::runningLayer(), "menu",
                      [game] { switchTo<MainMenu>("MainMenu", game); });
}

void SceneManager::OnPlayArea(const std::shared_ptr<GameState>& game) {
  design::whenArrived(design::runningLayer(), "rest",
                      [game] { switchTo<PlayArea>("PlayArea", game); });
}

void SceneManager::go(engine::Layer* layer) {
  if (layer == nullptr) {
    engine::warning("SceneManager::go was given no layer; the running scene stays");
    return;
  }
  engine::Scene* scene = engine::Scene::create();
  scene->addChild(layer);
  engine::Director* director = engine::Director::getInstance();
  if (director->getRunningScene() != nullptr) {
    director->replaceScene(scene);
  } else {
    director->runWithScene(scene);
  }
}
