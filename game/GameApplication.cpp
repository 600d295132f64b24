#include "GameApplication.h"

#include <algorithm>

#include "DesignSpace.h"
#include "GrownUps.h"
#include "Instruments.h"
#include "LoadingScreen.h"
#include "MainMenu.h"
#include "PlayArea.h"
#include "SceneManager.h"

namespace {
// The running scene, or null.
GameScene* RunningScene() {
  return dynamic_cast<GameScene*>(design::runningLayer());
}
}  // namespace

GameApplication::~GameApplication() = default;

bool GameApplication::applicationDidFinishLaunching() {
  engine::Director* director = engine::Director::getInstance();
  if (director->getWindowTitle() == nullptr) {
    director->setWindowTitle(engine::WindowTitle::create("My Game"));
  }
  director->setDisplayStats(false);
  director->setAnimationInterval(1.0f / 60);
  state_ = std::make_shared<GameState>(*engine::KeyValueStore::getInstance(), random());
  director->runWithScene(LoadingScreen::createScene(state_));

  // Every launch starts with the music on, whatever the previous run left in the store.
  state_->settings.Launch(choices_, handsToChild());
  engine::AudioEngine::getInstance()->setVolume(state_->settings.Volume());
  // A voice a parent chose is decoded ahead as the instruments' own notes are.
  if (state_->settings.Voice() != 0) {
    engine::AudioEngine::getInstance()->preloadEffects(
        Instruments::VoiceNoteFiles(state_->settings.Voice()));
  }
  engine::AudioEngine::getInstance()->playBackgroundMusic("MainSound.mp3", true);
  return true;
}

// Only drawing and scheduled work pause: the music request, the stored preference and the
// running scene are left as they are; the running scene keeps what it must (the child's tune).
void GameApplication::applicationDidEnterBackground() {
  engine::Director::getInstance()->stopAnimation();
  if (GameScene* scene = RunningScene()) scene->WentToBackground();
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

bool GameApplication::decodesAhead(const std::string& file) const {
  for (const char* prefix : {"Gate_", "Corner_", "Lodding.", "Load_ttle."}) {
    if (file.rfind(prefix, 0) == 0) return false;
  }
  // The keys' other voices: only the one a parent chose (the corner decodes one chosen later).
  const int voice = Instruments::VoiceOfNote(file);
  return voice == 0 || (state_ != nullptr && voice == state_->settings.Voice());
}

bool GameApplication::decodesAheadFirst(const std::string& picture) const {
  static const std::vector<std::string> menu = MainMenu::Pictures();
  return std::find(menu.begin(), menu.end(), picture) != menu.end();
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
// With the parent gate on, no back key is left to the system, which would take the child out of
// the toy: where nothing of the game wants it (the loading screen, a scene change, a scene
// without a panel or a button for it) it is taken and does nothing. With the gate off, a back
// the game does not want leaves, as the system does it.
bool GameApplication::takesKey(const engine::GameKey& key) const {
  if (key.kind != engine::GameKey::Kind::Back) return false;
  if (engine::Director::getInstance()->getNextScene() != nullptr) return true;
  GameScene* scene = RunningScene();
  if (scene != nullptr) {
    if (const GrownUps* panels = scene->grownUps(); panels != nullptr && panels->Showing()) {
      return true;
    }
    if (scene->backLeavesApp() && scene->grownUps() != nullptr && scene->settings().GateOn()) {
      return true;
    }
  }
  // A button that back taps (the play area's) is the engine's to tap.
  return keepsChildIn() && !keyTapPoint(key).has_value();
}

void GameApplication::keyPressed(const engine::GameKey& key) {
  if (!takesKey(key) || engine::Director::getInstance()->getNextScene() != nullptr) return;
  GameScene* scene = RunningScene();
  GrownUps* panels = scene != nullptr ? scene->grownUps() : nullptr;
  if (panels == nullptr) return;  // kept in, and nothing to do
  if (panels->Showing()) {
    panels->Back();
  } else if (scene->backLeavesApp() && scene->settings().GateOn()) {
    panels->Ask(ParentGate::For::Back, [] { engine::Application::getInstance()->leave(); });
  }
}

void GameApplication::layoutChanged() {
  engine::Director* director = engine::Director::getInstance();
  engine::Scene* scene =
      director->getNextScene() != nullptr ? director->getNextScene() : director->getRunningScene();
  if (scene == nullptr || scene->getLayer() == nullptr || state_ == nullptr) return;
  const std::string& screen = scene->getLayer()->getName();
  if (screen == "PlayArea") {
    SceneManager::OnPlayArea(state_);
  } else if (screen == "MainMenu") {
    SceneManager::OnMainMenu(state_);
  } else if (screen == "LoadingScreen") {
    director->replaceScene(LoadingScreen::createScene(state_));
  }
}

bool GameApplication::keepsChildIn() const {
  return state_ != nullptr && state_->settings.GateOn();
}

std::optional<engine::Vec2> GameApplication::keyTapPoint(const engine::GameKey& key) const {
  const GameScene* scene = RunningScene();
  const engine::Node* node = scene != nullptr ? scene->keyTarget(key) : nullptr;
  if (node == nullptr) return std::nullopt;
  const engine::Size size = node->getContentSize();
  const engine::Vec2 world =
      node->getNodeToWorldTransform().apply(engine::Vec2{size.width / 2.0f, size.height / 2.0f});
  const float height = engine::Director::getInstance()->getWinSize().height;
  return engine::Vec2{world.x, height - world.y};
}
