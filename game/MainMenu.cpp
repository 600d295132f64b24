#include "MainMenu.h"

#include <array>
#include <cstdint>
#include <utility>

#include "DesignSpace.h"
#include "InterfaceJNI.h"
#include "SceneManager.h"

namespace {

// Design x that GetPositionMinPhone keeps in place on wide screens: Santa's walk.
constexpr float kPhoneCentre = 224.0f;

// OutputCover: centred on the whole output and covering it (the background).
enum class Placement { OutputCover, ByMin, ByMinPhone };
enum class StartScale { Max, Min, Zero };
using enum Placement;

struct LayoutRow {
  engine::Sprite* MainMenu::*field;
  const char* name;
  const char* picture;
  engine::Vec2 position;  // design units; unused for OutputCover
  Placement placement;
  StartScale scale;
};

// Drawn in this order: later rows over earlier ones.
constexpr std::array<LayoutRow, 6> kLayout{{
    {&MainMenu::BG, "BG", "BG.png", {0, 0}, OutputCover, StartScale::Max},
    {&MainMenu::Santa, "Santa", "Santa1.png", {-222, 295}, ByMinPhone, StartScale::Min},
    {&MainMenu::Bt_More, "Bt_More", "BT_MOre.png", {1230, 125}, ByMin, StartScale::Min},
    {&MainMenu::Bt_Play, "Bt_Play", "Play_bt.png", {730, 175}, ByMin, StartScale::Zero},
    {&MainMenu::Shadow, "Shadow", "Shadow.png", {730, 67}, ByMinPhone, StartScale::Zero},
    {&MainMenu::Title, "Title", "ttle.png", {675, 800}, ByMin, StartScale::Min},
}};

// Santa's walk, and the stars' picture.
const std::vector<std::string> kWalk = {"Santa1.png", "Santa2.png", "Santa3.png", "Santa2.png"};
constexpr const char* kStar = "Star_2.png";

// Counted from init, as are the waits of the entrance. The title, the last to arrive, first lands
// at 3.0 + 0.3 = 3.3 s, just before touches come on at 3.4 s.
constexpr float kTouchesOnAfter = 3.4f;
constexpr float kFirstStarsAfter = 1.0f;
constexpr float kStarsEvery = 1.0f;

// A control that slides to its place, sounds as it lands, recoils and settles back.
struct SlideInRow {
  // The landing is reached twice, before and after the recoil. Bt_More goes from x 1230 to 1019,
  // on to 1000 and back to 1019, and is at rest after 2.0 + 0.3 + 0.1 + 0.1 = 2.5 s.
  engine::Sprite* MainMenu::*field;
  float wait;
  engine::Vec2 landing;
  engine::Vec2 recoil;
  const char* sound;
};

constexpr std::array<SlideInRow, 2> kSlideIns{{
    {&MainMenu::Bt_More, 2.0f, {1019.0f, 125.0f}, {1000.0f, 125.0f}, "JumpSound_1.mp3"},
    {&MainMenu::Title, 3.0f, {675.0f, 480.0f}, {675.0f, 500.0f}, "TitleDrop.mp3"},
}};

// The wobble: stretch up, stretch sideways, rest, settle; every cycle lasts 2.65 s, the title's
// without the leading wait and with slower steps, so it moves out of step with the others.
struct WobbleRow {
  engine::Sprite* MainMenu::*field;
  float leadingWait;  // 0: none
  float stepSeconds;
};

// Worked out, 0.3 + 3 * 0.7 + 0.25 and 3 * 0.8 + 0.25 both give 2.65 s. Changing one step or wait
// alone makes the title drift against the others.
constexpr std::array<WobbleRow, 4> kWobble{{
    {&MainMenu::Bt_Play, 0.3f, 0.7f},
    {&MainMenu::Shadow, 0.3f, 0.7f},
    {&MainMenu::Title, 0.0f, 0.8f},
    {&MainMenu::Bt_More, 0.3f, 0.7f},
}};
constexpr float kWobbleRest = 0.25f;
constexpr double kWobbleStretch = 1.05;

struct StarRow {
  engine::Vec2 position;  // design units
  float delay;            // 0: none
};

// Row 0: StarAnimation_1, row 1: StarAnimation_2.
constexpr std::array<std::array<StarRow, 5>, 2> kStars{{
    {{{{30.0f, 875.0f}, 0.0f},
      {{274.0f, 1117.0f}, 0.0f},
      {{503.0f, 530.0f}, 0.3f},
      {{198.0f, 385.0f}, 0.2f},
      {{50.0f, 620.0f}, 0.5f}}},
    {{{{603.0f, 661.0f}, 0.2f},
      {{228.0f, 60.0f}, 0.8f},
      {{600.0f, 870.0f}, 0.4f},
      {{544.0f, 220.0f}, 0.7f},
      {{590.0f, 110.0f}, 0.5f}}},
}};
// One step to grow and one to shrink: a star without delay lives 1.4 s, and the one with the
// longest delay 0.8 + 1.4 = 2.2 s. With a burst every second, stars of both rows are on screen
// together.
constexpr float kStarStepSeconds = 0.7f;
constexpr float kStarTurnDegrees = 180.0f;
constexpr std::uint8_t kStarOpacity = 200;

// The three tap targets, tried in this order; the first hit acts.
struct TapRow {
  engine::Sprite* MainMenu::*field;
  const char* effect;
  void (*then)(MainMenu& menu);  // null: the sound is all
  bool leavesToy;  // then asks the host for a page outside the toy: behind the parent gate
};

constexpr std::array<TapRow, 3> kTapTargets{{
    {&MainMenu::Bt_More, "ClickOnButton.mp3", [](MainMenu&) { InterfaceJNI::MoreGame(); }, true},
    {&MainMenu::Bt_Play, "ClickOnButton.mp3",
     [](MainMenu& menu) { SceneManager::OnPlayArea(menu.gameHandle()); }, false},
    {&MainMenu::Santa, "Santa_Hahaha.mp3", nullptr, false},
}};

// The parents' corner's lock, top left, clear of the title and of Santa's walk.
constexpr engine::Vec2 kParentsLock{40, 604};

}  // namespace

MainMenu::MainMenu(std::shared_ptr<GameState> game) : GameScene("MainMenu", std::move(game)) {}

MainMenu::~MainMenu() = default;

bool MainMenu::init() {
  if (!Layer::init()) return false;

  touchListener = design::listenForTouches(this);

  InitScales();

  placeSprites();
  startEntrance();
  grownUpPanels.AddLock(kParentsLock);

  TouchEnable(false);
  engine::ActionPtr welcome =
      engine::callFunc([this] { CallSound("HelloFriendWellcomeourTinyTunes.mp3"); });
  runAction(engine::sequence(engine::delayTime(kTouchesOnAfter), std::move(welcome),
                             engine::callFunc([this] { TouchEnable(true); })));
  scheduleOnce([this](float) { StarAnimation_1(); }, kFirstStarsAfter, "StarAnimation_1");
  return true;
}

void MainMenu::placeSprites() {
  for (const LayoutRow& row : kLayout) {
    engine::Sprite* sprite = engine::Sprite::create(row.picture);
    sprite->setName(row.name);
    switch (row.scale) {
      case StartScale::Max:
        sprite->setScaleX(scaleMax);
        sprite->setScaleY(scaleMax);
        break;
      case StartScale::Min:
        sprite->setScale(scaleMin);
        break;
      case StartScale::Zero:
        sprite->setScale(0.0f);
        break;
    }
    switch (row.placement) {
      case OutputCover:
        design::coverOutput(sprite, {design::kWidth, design::kHeight}, false);
        break;
      case ByMin:
        sprite->setPosition(GetPositionMin(row.position));
        break;
      case ByMinPhone:
        sprite->setPosition(GetPositionMinPhone(row.position));
        break;
    }
    addChild(sprite);
    this->*row.field = sprite;
  }
}

void MainMenu::startEntrance() {
  Santa->runAction(engine::repeatForever(engine::animate(kWalk, 0.4f)));
  Santa->runAction(engine::moveTo(1.0f, GetPositionMinPhone({222.0f, 295.0f})));

  for (const SlideInRow& row : kSlideIns) {
    const std::string sound = row.sound;
    (this->*row.field)
        ->runAction(engine::sequence(engine::delayTime(row.wait),
                                     engine::moveTo(0.3f, GetPositionMin(row.landing)),
                                     engine::callFunc([this, sound] { CallSound(sound); }),
                                     engine::moveTo(0.1f, GetPositionMin(row.recoil)),
                                     engine::moveTo(0.1f, GetPositionMin(row.landing))));
  }

  Bt_Play->runAction(engine::sequence(
      engine::delayTime(2.6f), engine::callFunc([this] { CallSound("JumpSound_1.mp3"); }),
      engine::scaleTo(0.6f, scaleMin), engine::callFunc([this] { BubbleAdd(); })));
  Shadow->runAction(engine::sequence(engine::delayTime(2.6f),
                                     engine::callFunc([this] { CallSound("JumpSound_1.mp3"); }),
                                     engine::scaleTo(0.6f, scaleMin)));
}

void MainMenu::onTouchesBegan(const std::vector<engine::Touch*>& touches, engine::Event*) {
  if (touches.empty()) return;
  const engine::Vec2 world = design::firstTouchWorld(touches);
  engine::log("X=%f ,Y=%f", static_cast<double>(world.x), static_cast<double>(world.y));
  // The sprites are children of this layer and their bounding boxes are in its coordinates, so the
  // world point has to be converted before the comparison.
  touchPoint = convertToNodeSpace(world);
  TouchOnSprite();
}

// Moving and lifting a finger do nothing in the menu: a tap acts when it begins.
void MainMenu::onTouchesMoved(const std::vector<engine::Touch*>&, engine::Event*) {}

void MainMenu::onTouchesEnded(const std::vector<engine::Touch*>&, engine::Event*) {}

void MainMenu::TouchOnSprite() {
  for (const TapRow& row : kTapTargets) {
    if (!(this->*row.field)->getBoundingBox().contains(touchPoint)) continue;
    // Cuts off whatever still sounds, the welcome voice included; the music plays on.
    engine::AudioEngine::getInstance()->stopAllEffects();
    design::playEffect(row.effect);
    if (row.leavesToy) {
      grownUpPanels.Guard(ParentGate::For::MoreGame, [this, then = row.then] { then(*this); });
    } else if (row.then != nullptr) {
      row.then(*this);
    }
    return;
  }
}

engine::Vec2 MainMenu::GetPositionMin(engine::Vec2 p) const {
  return design::positionMin(p, scaleX, scaleY);
}

engine::Vec2 MainMenu::GetPositionMinPhone(engine::Vec2 p) const {
  return design::positionMinPhone(p, scaleX, scaleMin, kPhoneCentre);
}

// Switches the whole listener, so while it is off a touch is not even logged.
void MainMenu::TouchEnable(bool on) {
  touchListener->setEnabled(on);
}

void MainMenu::CallSound(const std::string& file) {
  design::playEffect(file);
}

// Call it once per menu: each call adds another endless action to the same four sprites, and they
// would then fight over the scale.
void MainMenu::BubbleAdd() {
  const float stretched = design::pulseScale(scaleMin, kWobbleStretch);
  for (const WobbleRow& row : kWobble) {
    std::vector<engine::ActionPtr> steps;
    if (row.leadingWait > 0.0f) steps.push_back(engine::delayTime(row.leadingWait));
    // The two values are x and y: first the height is stretched, then the width while the height
    // returns. The last step brings both back to scaleMin, so the next cycle starts without a
    // jump.
    steps.push_back(engine::scaleTo(row.stepSeconds, scaleMin, stretched));
    steps.push_back(engine::scaleTo(row.stepSeconds, stretched, scaleMin));
    steps.push_back(engine::delayTime(kWobbleRest));
    steps.push_back(engine::scaleTo(row.stepSeconds, scaleMin));
    (this->*row.field)->runAction(engine::repeatForever(engine::sequence(std::move(steps))));
  }
}

// Each burst schedules the other one only once, so the two alternate: row 0 at 1 s, row 1 at 2 s,
// row 0 again at 3 s.
void MainMenu::StarAnimation_1() {
  burstStars(0);
  scheduleOnce([this](float) { StarAnimation_2(); }, kStarsEvery, "StarAnimation_2");
}

void MainMenu::StarAnimation_2() {
  burstStars(1);
  scheduleOnce([this](float) { StarAnimation_1(); }, kStarsEvery, "StarAnimation_1");
}

void MainMenu::burstStars(int burst) {
  const std::array<StarRow, 5>& rows = kStars[static_cast<std::size_t>(burst)];
  std::array<engine::Sprite*, 5> stars{};
  for (std::size_t i = 0; i < rows.size(); ++i) {
    stars[i] = engine::Sprite::create(kStar);
    stars[i]->setPosition(GetPositionMin(rows[i].position));
    stars[i]->setScale(0.0f);
    stars[i]->setOpacity(kStarOpacity);
    addChild(stars[i]);
  }
  for (std::size_t i = 0; i < rows.size(); ++i) {
    engine::Sprite* star = stars[i];
    std::vector<engine::ActionPtr> steps;
    if (rows[i].delay > 0.0f) steps.push_back(engine::delayTime(rows[i].delay));
    steps.push_back(engine::spawn(engine::scaleTo(kStarStepSeconds, scaleMin),
                                  engine::rotateBy(kStarStepSeconds, kStarTurnDegrees)));
    steps.push_back(engine::scaleTo(kStarStepSeconds, 0.0f));
    // A finished star has shrunk to nothing; dropping it keeps the layer from growing a child
    // per star for as long as the menu stays on screen.
    steps.push_back(engine::callFunc([star] { star->removeFromParent(); }));
    star->runAction(engine::sequence(std::move(steps)));
  }
}

std::vector<engine::Rect> MainMenu::ControlBoxes() const {
  std::vector<engine::Rect> boxes;
  for (const engine::Sprite* control : {Bt_Play, Bt_More, Santa}) AddControlBox(boxes, control);
  return boxes;
}

std::vector<std::string> MainMenu::Pictures() {
  std::vector<std::string> pictures = GrownUps::LockPictures();
  for (const LayoutRow& row : kLayout) pictures.emplace_back(row.picture);
  pictures.insert(pictures.end(), kWalk.begin(), kWalk.end());
  pictures.emplace_back(kStar);
  return pictures;
}
