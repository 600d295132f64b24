#include "LoadingScreen.h"

#include "DesignSpace.h"
#include "SceneManager.h"

namespace {
// How long the loading screen stays before the main menu takes over.
constexpr float kHandOverSeconds = 2.5f;
}  // namespace

LoadingScreen::LoadingScreen(std::shared_ptr<GameState> game)
    : GameScene("LoadingScreen", std::move(game)) {}

LoadingScreen::~LoadingScreen() = default;

engine::Scene* LoadingScreen::createScene(const std::shared_ptr<GameState>& game) {
  engine::Scene* scene = engine::Scene::create();
  LoadingScreen* layer = LoadingScreen::create(game);
  if (layer != nullptr) {
    scene->addChild(layer);
    return scene;
  }
  // Without its loading screen the game still goes on: the main menu comes at the first frame
  // (and is tried again every hand-over interval, should it fail too).
  engine::warning("LoadingScreen could not be created; going on to the main menu");
  scene->scheduleOnce([game](float) { SceneManager::OnMainMenu(game); }, 0.0f, "CallMainMenu");
  scene->schedule([game](float) { SceneManager::OnMainMenu(game); }, kHandOverSeconds,
                  "RetryMainMenu");
  return scene;
}

bool LoadingScreen::init() {
  if (!Layer::init()) return false;

  touchListener = design::listenForTouches(this);

  InitScales();

  BG = engine::Sprite::create("Lodding.jpg");
  BG->setName("BG");
  design::coverOutput(BG, {design::kWidth, design::kHeight}, true);
  addChild(BG, 0);

  Title = engine::Sprite::create("Load_ttle.png");
  Title->setName("Title");
  Title->setScale(scaleMin);
  Title->setPosition(GetPositionMin({568.0f, 320.0f}));
  addChild(Title, 0);

  // Repeating, but the first firing replaces this screen, which stops the timer with it. Should
  // the main menu fail to build, the next firing tries again.
  schedule([this](float) { CallMainMenu(); }, kHandOverSeconds, "CallMainMenu");
  return true;
}

void LoadingScreen::onTouchesBegan(const std::vector<engine::Touch*>& touches, engine::Event*) {
  if (touches.empty()) return;
  const engine::Vec2 world = design::firstTouchWorld(touches);
  engine::log("X=%f ,Y=%f", static_cast<double>(world.x), static_cast<double>(world.y));
  TouchOnSprite();
}

void LoadingScreen::onTouchesMoved(const std::vector<engine::Touch*>&, engine::Event*) {}

void LoadingScreen::onTouchesEnded(const std::vector<engine::Touch*>&, engine::Event*) {}

// The loading screen's pictures go before the menu's are made: the hand-over holds the larger
// screen's pictures, not both (the output keeps showing this screen until the menu comes). Should
// the menu fail to build, they come back and the screen stays as it was.
void LoadingScreen::CallMainMenu() {
  // On a page the menu's content may still be coming: this screen stays until it has.
  if (!design::contentArrived("menu")) {
    design::whenArrived(this, "menu", [this] { CallMainMenu(); });
    return;
  }
  BG->setTexture(nullptr);
  Title->setTexture(nullptr);
  SceneManager::OnMainMenu(gameHandle());
  if (engine::Director::getInstance()->getNextScene() == nullptr) {
    BG->setTexture("Lodding.jpg");
    Title->setTexture("Load_ttle.png");
    return;
  }
  // This screen's pictures have gone: the play area's may be decoded ahead now.
  if (engine::Application* application = engine::Application::getInstance()) {
    application->decodeRestAhead();
  }
}

// Nothing on the loading screen reacts to a touch.
void LoadingScreen::TouchOnSprite() {}

engine::Vec2 LoadingScreen::GetPositionMin(engine::Vec2 p) const {
  return design::positionMin(p, scaleX, scaleY);
}
