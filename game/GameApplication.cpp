#include "GameApplication.h"

#include "DesignSpace.h"
#include "LoadingScreen.h"
#include "MainMenu.h"
#include "ParentGate.h"
#include "ParentsCorner.h"
#include "PlayArea.h"

GameApplication::~GameApplication() = default;

bool GameApplication::applicationDidFinishLaunching() {
  engine::Director* director = engine::Director::getInstance();
  if (director->getWindowTitle() == nullptr) {
    director->setWindowTitle(engine::WindowTitle::create("My Game"));
  }
  director->setDisplayStats(false);
  director->setAnimationInterval(1.0f / 60);
  director->runWithScene(LoadingScreen::createScene());

  // Every launch starts with the music on, whatever the previous run left in the store.
  engine::KeyValueStore* store = engine::KeyValueStore::getInstance();
  store->setBoolForKey("SoundOn", true);
  // Where the toy is handed to a child (the device, the web page), a first run starts
  // guarded; a parent's later choice stays. Elsewhere the gate stays off unless switched on.
  if (handsToChild()) {
    store->setBoolForKey(ParentGate::kStoreKey, store->getBoolForKey(ParentGate::kStoreKey, true));
  }
  store->flush();
  if (store->getBoolForKey(ParentGate::kStoreKey, false)) {
    gate = Gate::On;
  } else if (!store->getBoolForKey(ParentGate::kStoreKey, true)) {
    gate = Gate::Off;
  }
  ParentsCorner::ApplyStoredVolume();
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
  engine::setGLContextAttrs(attrs);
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
// The back key answers the grown-ups' panels first: it closes the question (nothing is called)
// or leaves the parents' corner. On the main menu, where it would leave the app, it asks the
// question first while the gate is on.
// While a scene is leaving (its swap waits for the next frame) the back key is taken and does
// nothing: a question asked over the leaving scene would go with it, unanswered, and the
// system's back would leave past the gate.
bool GameApplication::takesKey(const engine::GameKey& key) const {
  if (key.kind != engine::GameKey::Kind::Back) return false;
  if (engine::Director::getInstance()->getNextScene() != nullptr) return true;
  if (ParentGate::Showing() != nullptr || ParentsCorner::Showing() != nullptr) return true;
  return dynamic_cast<MainMenu*>(design::runningLayer()) != nullptr && ParentGate::IsOn();
}

void GameApplication::keyPressed(const engine::GameKey& key) {
  if (key.kind != engine::GameKey::Kind::Back) return;
  if (engine::Director::getInstance()->getNextScene() != nullptr) return;
  if (ParentGate* question = ParentGate::Showing()) {
    question->Back();
  } else if (ParentsCorner* corner = ParentsCorner::Showing()) {
    corner->Leave();
  } else if (engine::Node* layer = design::runningLayer()) {
    ParentGate::Open(layer, ParentGate::For::Back,
                     [] { engine::Application::getInstance()->leave(); });
  }
}

bool GameApplication::keepsChildIn() const {
  return ParentGate::IsOn();
}

GameApplication* GameApplication::Current() {
  return dynamic_cast<GameApplication*>(engine::Application::getInstance());
}

std::optional<engine::Vec2> GameApplication::keyTapPoint(const engine::GameKey& key) const {
  engine::Node* layer = design::runningLayer();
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
