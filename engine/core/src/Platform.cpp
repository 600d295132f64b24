#include "engine/Platform.h"

#include <algorithm>
#include <random>

#include "engine/Application.h"
#include "engine/Audio.h"
#include "engine/Content.h"
#include "engine/Director.h"
#include "engine/Log.h"
#include "engine/Observer.h"
#include "engine/Store.h"

namespace engine {

namespace {
bool engineRunning = false;
}

Engine::Engine(Platform& platform) : platform_(platform) {
  if (engineRunning) warning("a second engine was started; the platform services are replaced");
  engineRunning = true;
  Director* director = Director::getInstance();
  director->reset();  // whatever an earlier engine of this process left behind
  setObserver(&platform_.observer());
  AudioEngine::setInstance(&platform_.audio());
  KeyValueStore::setInstance(&platform_.store());
  setContentRoot(platform_.contentRoot());
  director->setWinSize(platform_.viewSize());
  director->setRenderer(platform_.renderer());
}

Engine::~Engine() {
  Director* director = Director::getInstance();
  // Scenes may still report (logs, listeners) while they are torn down: the services stay
  // until the director has let go of everything.
  director->reset();
  director->setRenderer(nullptr);
  setObserver(nullptr);
  AudioEngine::setInstance(nullptr);
  KeyValueStore::setInstance(nullptr);
  engineRunning = false;
}

std::uint32_t Platform::randomSeed() const {
  return std::random_device{}();
}

void Engine::launch() {
  if (launched_) {
    warning("launch: the application was launched already");
    return;
  }
  launched_ = true;
  Director* director = Director::getInstance();
  director->setWinSize(platform_.viewSize());
  director->setRenderer(platform_.renderer());
  setContentRoot(platform_.contentRoot());
  platform_.loadGame();
  Application* application = Application::getInstance();
  if (application == nullptr) {
    warning("launch: no application object was created");
    return;
  }
  application->setPlatform(platform_.handsToChild(), platform_.randomSeed(),
                           [this] { platform_.leave(); });
  platform_.audio().preloadEffects(application->soundsToPreload());
  application->initGLContextAttrs();
  application->applicationDidFinishLaunching();
}

bool Engine::frame(double dt) {
  Director* director = Director::getInstance();
  if (!director->isAnimating()) return false;
  director->runFrame(dt);
  return director->lastFrameDrew();
}

bool Engine::animating() const {
  return Director::getInstance()->isAnimating();
}

bool Engine::idle() const {
  return Director::getInstance()->isIdle();
}

float Engine::animationInterval() const {
  return Director::getInstance()->getAnimationInterval();
}

void Engine::touch(TouchPhase phase, const std::vector<Vec2>& viewPoints) {
  touches_.clear();
  for (std::size_t i = 0; i < viewPoints.size(); ++i) {
    touches_.emplace_back(static_cast<int>(i), viewPoints[i]);
  }
  Director::getInstance()->getEventDispatcher()->dispatchTouches(phase, touches_);
}

void Engine::touch(TouchPhase phase, const std::vector<Touch>& touches) {
  Director::getInstance()->getEventDispatcher()->dispatchTouches(phase, touches);
}

void Engine::tap(Vec2 viewPoint) {
  const std::vector<Vec2> points{viewPoint};
  touch(TouchPhase::Began, points);
  touch(TouchPhase::Ended, points);
}

std::optional<Vec2> Engine::keyTapPoint(GameKey key) const {
  const Application* application = Application::getInstance();
  if (application == nullptr) return std::nullopt;
  return application->keyTapPoint(key);
}

void Engine::key(GameKey key) {
  Application* application = Application::getInstance();
  if (application != nullptr && application->takesKey(key)) {
    application->keyPressed(key);
    return;
  }
  if (const auto point = keyTapPoint(key)) tap(*point);
}

bool Engine::wantsKey(GameKey key) const {
  const Application* application = Application::getInstance();
  if (application != nullptr && application->takesKey(key)) return true;
  return keyTapPoint(key).has_value();
}

bool Engine::keepsChildIn() const {
  const Application* application = Application::getInstance();
  return application != nullptr && application->keepsChildIn();
}

void Engine::background() {
  if (Application* application = Application::getInstance()) {
    application->applicationDidEnterBackground();
  }
}

void Engine::foreground() {
  if (Application* application = Application::getInstance()) {
    application->applicationWillEnterForeground();
  }
}

void Engine::redraw() {
  Director::getInstance()->requestRedraw();
}

void FramePacer::start(double now) {
  last_ = now;
  deadline_ = now;
}

double FramePacer::frameDelta(double now, double interval) {
  const double dt = std::clamp(now - last_, 0.0, kMostIntervalsPerFrame * interval);
  last_ = now;
  return dt;
}

double FramePacer::nextDeadline(double now, double interval) {
  deadline_ += interval;
  if (deadline_ < now - interval) deadline_ = now;
  return deadline_;
}

bool FramePacer::frameDue(double now, double interval) {
  if (now + kEarlyCallback < deadline_ + interval) return false;
  deadline_ = std::max(deadline_ + interval, now - 2.0 * interval);
  return true;
}

}  // namespace engine
