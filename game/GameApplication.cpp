#include "GameApplication.h"

#include "LoadingScreen.h"
#include "PlayArea.h"

GameApplication::~GameApplication() = default;

bool GameApplication::applicationDidFinishLaunching() {
  engine::Director* director = engine::Director::getInstance();
  if (director->getOpenGLView() == nullptr) {
    director->setOpenGLView(engine::GLView::create("My Game"));
  }
  director->setDisplayStats(false);
  director->setAnimationInterval(1.0f / 60);
  director->runWithScene(LoadingScreen::createScene());

  // Every launch starts with the music on, whatever the previous run left in the store.
  engine::KeyValueStore* store = engine::KeyValueStore::getInstance();
  store->setBoolForKey("SoundOn", true);
  store->flush();
  engine::AudioEngine::getInstance()->playBackgroundMusic("MainSound.mp3", true);
  return true;
}

// Only drawing and scheduled work pause: the music request, the stored preference and the
// running scene are left as they are.
void GameApplication::applicationDidEnterBackground() {
  engine::Director::getInstance()->stopAnimation();
}

void GameApplication::applicationWillEnterForeground() {
  engine::Director::getInstance()->startAnimation();
}

void GameApplication::initGLContextAttrs() {
  engine::GLContextAttrs attrs;
  attrs.redBits = 8;
  attrs.greenBits = 8;
  attrs.blueBits = 8;
  attrs.alphaBits = 8;
  attrs.depthBits = 24;
  attrs.stencilBits = 8;
  engine::GLView::setGLContextAttrs(attrs);
}

// The notes, so that the first key struck sounds at once.
std::vector<std::string> GameApplication::soundsToPreload() const {
  return PlayArea::NoteFiles();
}

// The keyboard as a second way to touch the play area: the row strikes keys 1 to 11, the back
// key taps the back button. The point is the centre of the sprite's picture through the
// transform that draws it, so the tap is exactly a finger on that picture: with the settings
// closed the back button lies under the settings button and the tap opens the settings, as a
// finger would.
std::optional<engine::Vec2> GameApplication::keyTapPoint(const engine::GameKey& key) const {
  engine::Scene* running = engine::Director::getInstance()->getRunningScene();
  engine::Node* layer = running != nullptr ? running->getLayer() : nullptr;
  if (layer == nullptr || layer->getName() != "PlayArea") return std::nullopt;
  std::string target;
  if (key.kind == engine::GameKey::Kind::Back) {
    target = "Bt_Back";
  } else if (key.index >= 1 && key.index <= 11) {
    target = "Key_" + std::to_string(key.index);
  }
  engine::Node* node = target.empty() ? nullptr : layer->findNamed(target);
  if (node == nullptr) return std::nullopt;
  const engine::Size size = node->getContentSize();
  const engine::Vec2 world =
      node->getNodeToWorldTransform().apply(engine::Vec2{size.width / 2.0f, size.height / 2.0f});
  const float height = engine::Director::getInstance()->getWinSize().height;
  return engine::Vec2{world.x, height - world.y};
}
