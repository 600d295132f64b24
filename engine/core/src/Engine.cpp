/*
 * Joins a platform to the director: it installs the platform's services, starts the game, paces
 * its frames and turns input into touches in scene points. Construction resets the director,
 * launch() loads the game and hands the application its services, and destruction empties the
 * director before the services go. Frames come in through displayFrame() or clockFrame(), which
 * share one pacer and end in Director::runFrame(). Fingers and the mouse pass through the touch
 * tracker to the dispatcher, and wake() then asks the platform for frames again in case they had
 * stopped.
 */
#include "engine/Engine.h"

#include <algorithm>

#include "engine/Application.h"
#include "engine/Audio.h"
#include "engine/Content.h"
#include "engine/Director.h"
#include "engine/Log.h"
#include "engine/Observer.h"
#include "engine/Store.h"

namespace engine {

namespace {

// Not owned. While it is null, host() answers with the library's own host.
Platform* runningPlatform = nullptr;

// A display callback this long after the last one ends a pause (the callbacks had stopped, or
// the app was away): the pacing starts again rather than counting the pause as frames.
constexpr double kCallbacksResumedAfter = 0.25;

// The mouse is one finger, by a key no touch screen uses.
constexpr long long kMouseFinger = -1;

}  // namespace

Host& host() {
  return runningPlatform != nullptr ? runningPlatform->host() : libraryHost();
}

Engine::Engine(Platform& platform) : platform_(platform) {
  if (runningPlatform != nullptr) {
    warning("a second engine was started; the platform services are replaced");
  }
  runningPlatform = &platform_;
  Director::getInstance()->reset();  // whatever an earlier engine of this process left behind
  installServices();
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
  // Last, so host() still answers with the platform's while the scenes and services above are let
  // go.
  runningPlatform = nullptr;
}

// Every service the engine takes from the platform, here and nowhere else.
void Engine::installServices() {
  Director* director = Director::getInstance();
  setObserver(&platform_.observer());
  AudioEngine::setInstance(&platform_.audio());
  KeyValueStore::setInstance(&platform_.store());
  setContentRoot(platform_.contentRoot());
  director->setWinSize(platform_.viewSize());
  rendererChanged();
}

void Engine::launch() {
  if (launched_) {
    warning("launch: the application was launched already");
    return;
  }
  // Set before the game loads, so a launch() called from within is turned away. It stays set when
  // no application turns up: there is no second try.
  launched_ = true;
  installServices();  // the view's size and the renderer as they are at launch
  platform_.loadGame();
  // Asked for after loadGame(), which is where the game gets to construct its application object.
  Application* application = Application::getInstance();
  if (application == nullptr) {
    warning("launch: no application object was created");
    return;
  }
  // The services come before applicationDidFinishLaunching(), so the game can use them from its
  // first line. The lambdas hold this engine, so they may be called only while it lives.
  application->setPlatform(platform_.handsToChild(), platform_.randomSeed(),
                           [this] { platform_.leave(); });
  application->setScreenPin(platform_.screenPin());
  application->setLanguages(platform_.languages());
  application->setContentArrived(
      [this](const std::string& part) { return platform_.contentArrived(part); });
  application->setDecodeRestAhead([this] { platform_.decodeRestAhead(); });
  platform_.audio().preloadEffects(application->soundsToPreload());
  application->initGLContextAttrs();
  application->applicationDidFinishLaunching();
}

// --- frames ---

bool Engine::frame(double dt) {
  return frame(dt, dt);
}

bool Engine::frame(double dt, double clockDt) {
  Director* director = Director::getInstance();
  // A stopped animation skips the whole frame: timers, actions, a waiting scene and the
  // autorelease pool all stand still.
  if (!director->isAnimating()) return false;
  director->runFrame(dt, clockDt);
  return director->lastFrameDrew();
}

Engine::FrameResult Engine::displayFrame(double now) {
  const double interval = animationInterval();
  // Starting one interval back makes this callback due at once with a delta of one interval: at
  // 10.00 s with an interval of 0.02 s the pacer starts at 9.98. A clock that went backwards
  // starts it again too.
  if (!paced_ || now < lastCallback_ || now - lastCallback_ > kCallbacksResumedAfter) {
    pacer_.start(now - interval);  // this callback is the first frame
    paced_ = true;
  }
  // Noted even when no frame is due, so the callbacks skipped on a fast display do not add up to a
  // pause.
  lastCallback_ = now;
  FrameResult result;
  if (!pacer_.frameDue(now, interval)) return result;
  const double dt = pacer_.frameDelta(now, interval);
  if (animating()) platform_.frameStarts(now);
  result.present = frame(dt, pacer_.lastElapsed());
  // Nothing moves and the first frame is on screen: no more callbacks until something happens
  // (a still toy costs a tablet no battery; a browser hands a page without a frame loop a touch
  // at once).
  if (!result.present && idle() && firstFrameShown_) {
    result.callAgain = false;
    callbacksStopped_ = true;
  }
  return result;
}

// Steps a frame without asking whether one is due: the caller does the waiting, with the time
// nextFrameAt() gives.
Engine::FrameResult Engine::clockFrame(double now) {
  const double interval = animationInterval();
  if (!paced_) {
    pacer_.start(now - interval);
    paced_ = true;
  }
  FrameResult result;
  const double dt = pacer_.frameDelta(now, interval);
  result.present = frame(dt, pacer_.lastElapsed());
  return result;
}

double Engine::nextFrameAt(double now) {
  if (!paced_) {
    pacer_.start(now);
    paced_ = true;
  }
  return pacer_.nextDeadline(now, animationInterval());
}

// Until this has been called, displayFrame() keeps the callbacks coming even when nothing moves.
void Engine::presented() {
  if (firstFrameShown_) return;
  firstFrameShown_ = true;
  platform_.afterFirstFrame();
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

void Engine::wake() {
  // The rhythm restarts only after a real stop, so a touch during an animation does not disturb
  // it. After a stop, the next displayFrame() counts one interval instead of the idle time.
  if (callbacksStopped_) {
    callbacksStopped_ = false;
    paced_ = false;
  }
  platform_.requestFrames();
}

// --- the output ---

void Engine::resized(Size outputPixels, Insets safe) {
  outputPixels_ = outputPixels;
  // A platform settles its view's size before launch (the game lays itself out once).
  Director::getInstance()->setWinSize(platform_.viewSize());
  viewport_ = Viewport::fit(platform_.viewSize(), outputPixels, safe);
  // Worked out from the viewport fitted just above, so the order matters. Without insets the
  // director gets the empty rect, the same value its reset() sets.
  Director::getInstance()->setVisibleRect(safe == Insets{} ? Rect{}
                                                           : viewport_.outputInWorld(outputPixels));
  if (Renderer* renderer = platform_.renderer()) renderer->setViewport(viewport_, outputPixels_);
  redraw();
}

void Engine::viewResized(Size outputPixels, Insets safe) {
  // Read first, because resized() overwrites it. A change in pixels alone, with the same size in
  // points, does not make the game lay itself out again.
  const Size before = Director::getInstance()->getWinSize();
  resized(outputPixels, safe);
  const Size after = platform_.viewSize();
  if (!launched_ || (after.width == before.width && after.height == before.height)) return;
  if (Application* application = Application::getInstance()) application->layoutChanged();
}

void Engine::languagesChanged() {
  if (Application* application = Application::getInstance()) {
    application->setLanguages(platform_.languages());
    application->setContentArrived(
        [this](const std::string& part) { return platform_.contentArrived(part); });
  }
}

Vec2 Engine::viewToPixel(Vec2 view) const {
  // worldToPixel() counts y from the bottom, so y is flipped first. With 640 points of height, 2
  // pixels a point and an offset of (100, 0), view point (10, 40) becomes world (10, 600) and
  // pixel (120, 80).
  return viewport_.worldToPixel({view.x, viewport_.points.height - view.y});
}

void Engine::rendererChanged() {
  Renderer* renderer = platform_.renderer();
  // Until an output size is known there is no viewport to hand over; resized() does it when the
  // size comes.
  if (renderer != nullptr && outputPixels_.width > 0) {
    renderer->setViewport(viewport_, outputPixels_);
  }
  Director::getInstance()->setRenderer(renderer);
  wake();
}

void Engine::drawNow() {
  Director* director = Director::getInstance();
  if (director->getRenderer() != nullptr && director->getRunningScene() != nullptr) {
    director->getRenderer()->invalidate();
    director->getRenderer()->drawScene(director->getRunningScene());
  }
  // What was drawn now may not be what the window shows after its present: the next frame
  // draws again.
  director->requestRedraw();
}

Scene* Engine::runningScene() const {
  return Director::getInstance()->getRunningScene();
}

// --- input ---

void Engine::touch(TouchPhase phase, const std::vector<Vec2>& viewPoints) {
  touches_.clear();
  for (std::size_t i = 0; i < viewPoints.size(); ++i) {
    // The id is the place in the list, so a caller must keep its points in the same order from
    // Began to Ended.
    touches_.emplace_back(static_cast<int>(i), viewPoints[i]);
  }
  touch(phase, touches_);
}

void Engine::touch(TouchPhase phase, const std::vector<Touch>& touches) {
  Director::getInstance()->getEventDispatcher()->dispatchTouches(phase, touches);
  // Listeners have already run by now; the frame asked for here shows what they changed.
  wake();
}

void Engine::tap(Vec2 viewPoint) {
  const std::vector<Vec2> points{viewPoint};
  touch(TouchPhase::Began, points);
  touch(TouchPhase::Ended, points);
}

void Engine::dispatch(const std::optional<TouchTracker::Event>& event) {
  if (event) touch(event->phase, event->touches);
}

void Engine::fingerDown(long long id, Vec2 pixel) {
  dispatch(fingers_.down(id, pixelToView(pixel)));
}

void Engine::fingersMoved(const std::vector<std::pair<long long, Vec2>>& pixels) {
  // Converted before the tracker sees them, since it keeps view points, not pixels.
  std::vector<std::pair<long long, Vec2>> views;
  views.reserve(pixels.size());
  for (const auto& [id, pixel] : pixels) views.emplace_back(id, pixelToView(pixel));
  dispatch(fingers_.moved(views));
}

void Engine::fingerUp(long long id, Vec2 pixel) {
  dispatch(fingers_.up(id, pixelToView(pixel)));
}

void Engine::mouse(MouseAction action, Vec2 pixel) {
  switch (action) {
    case MouseAction::Down:
      if (mouseDown_) return;
      mouseDown_ = true;
      fingerDown(kMouseFinger, pixel);
      return;
    case MouseAction::Move:
      // Moves without the button held are dropped, as are a second Down and an Up without a Down.
      if (mouseDown_) fingersMoved({{kMouseFinger, pixel}});
      return;
    case MouseAction::Up:
      if (!mouseDown_) return;
      mouseDown_ = false;
      fingerUp(kMouseFinger, pixel);
      return;
  }
}

std::optional<Vec2> Engine::keyTapPoint(GameKey key) const {
  const Application* application = Application::getInstance();
  if (application == nullptr) return std::nullopt;
  return application->keyTapPoint(key);
}

void Engine::key(GameKey key) {
  Application* application = Application::getInstance();
  // The application has first say. Otherwise the key becomes a tap at its point, and a key with
  // neither does nothing.
  if (application != nullptr && application->takesKey(key)) {
    application->keyPressed(key);
    wake();
    return;
  }
  if (const auto point = keyTapPoint(key)) tap(*point);
}

// Asks the same questions as key() without acting on them; the two must change together.
bool Engine::wantsKey(GameKey key) const {
  const Application* application = Application::getInstance();
  if (application != nullptr && application->takesKey(key)) return true;
  return keyTapPoint(key).has_value();
}

bool Engine::keepsChildIn() const {
  const Application* application = Application::getInstance();
  return application != nullptr && application->keepsChildIn();
}

// --- the app ---

void Engine::background() {
  if (Application* application = Application::getInstance()) {
    application->applicationDidEnterBackground();
  }
  paced_ = false;  // the time away is no frame's delta
}

void Engine::foreground() {
  if (Application* application = Application::getInstance()) {
    application->applicationWillEnterForeground();
  }
  // Cleared again, because a frame stepped while in the background would have set it.
  paced_ = false;
  redraw();
}

void Engine::redraw() {
  Director::getInstance()->requestRedraw();
  wake();
}

// --- pacing ---

void FramePacer::start(double now) {
  last_ = now;
  deadline_ = now;
}

double FramePacer::frameDelta(double now, double interval) {
  // elapsed_ keeps the full time for the timers on the clock, while the returned delta is capped.
  // A clock that steps back counts as zero.
  elapsed_ = std::max(now - last_, 0.0);
  const double dt = std::min(elapsed_, kMostIntervalsPerFrame * interval);
  last_ = now;
  return dt;
}

double FramePacer::nextDeadline(double now, double interval) {
  // Steps from the last deadline, not from now, so small delays do not add up. With an interval of
  // 0.02 and a deadline of 1.00, a call at 1.03 gives 1.02; a call at 1.10 is too late for that
  // and gives 1.10.
  deadline_ += interval;
  if (deadline_ < now - interval) deadline_ = now;
  return deadline_;
}

bool FramePacer::frameDue(double now, double interval) {
  if (now + kEarlyCallback < deadline_ + interval) return false;
  // After a gap the schedule lags by two intervals at most, so few frames are caught up. With an
  // interval of 0.02 and a deadline of 1.00, a callback at 1.20 moves it to 1.16 rather than 1.02.
  deadline_ = std::max(deadline_ + interval, now - 2.0 * interval);
  return true;
}

}  // namespace engine
