#include "engine/Director.h"

#include "engine/Log.h"
#include "engine/Observer.h"
#include "engine/Scene.h"

namespace engine {

void resetLayerFaultInjection();  // Scene.cpp

namespace {
GLContextAttrs contextAttrs;
}

WindowTitle* WindowTitle::create(const std::string& title) {
  auto* view = new WindowTitle();
  view->title_ = title;
  view->autorelease();
  observer().onViewCreated(title);
  return view;
}

void setGLContextAttrs(const GLContextAttrs& attrs) {
  contextAttrs = attrs;
  observer().onGLContextAttrs(attrs);
}

GLContextAttrs getGLContextAttrs() {
  return contextAttrs;
}

Director* Director::getInstance() {
  // Never destroyed: nodes that outlive main() (held by statics) still find their managers.
  static Director* director = new Director();
  return director;
}

void Director::setWindowTitle(WindowTitle* view) {
  if (view != nullptr) view->retain();
  if (view_ != nullptr) view_->release();
  view_ = view;
}

void Director::setDisplayStats(bool on) {
  displayStats_ = on;
  observer().onDisplayStats(on);
}

void Director::setAnimationInterval(float seconds) {
  interval_ = seconds;
  observer().onAnimationInterval(seconds);
}

void Director::startAnimation() {
  animating_ = true;
  observer().onStartAnimation();
}

void Director::stopAnimation() {
  animating_ = false;
  observer().onStopAnimation();
}

void Director::runWithScene(Scene* scene) {
  if (scene == nullptr) {
    warning("runWithScene: no scene given");
    return;
  }
  if (running_ != nullptr) warning("runWithScene: a scene is already running; it is replaced");
  observer().onSceneRequested(scene, true);
  scene->retain();
  if (next_ != nullptr) next_->release();
  next_ = scene;
}

void Director::replaceScene(Scene* scene) {
  if (scene == nullptr) {
    warning("replaceScene: no scene given");
    return;
  }
  observer().onSceneRequested(scene, false);
  // The newest request wins; an earlier one still waiting goes without ever entering.
  scene->retain();
  if (next_ != nullptr) next_->release();
  next_ = scene;
}

void Director::swapScene() {
  if (next_ == nullptr) return;
  Scene* old = running_;
  running_ = next_;
  next_ = nullptr;
  if (old != nullptr) {
    if (old->isRunning()) old->onExit();
    old->cleanup();
    old->release();
  }
  if (!running_->isRunning()) running_->onEnter();
  redrawWanted_ = true;
  observer().onSceneShown(running_);
}

void Director::purgeTextureCache() {
  textures_.removeAllTextures();
  redrawWanted_ = true;  // nothing drawn from the old pictures may stand
  observer().onTextureCacheRemoveAll();
}

void Director::runFrame(double dt) {
  runFrame(dt, dt);
}

void Director::runFrame(double dt, double clockDt) {
  // Counted first: whatever this frame's call-backs do, they see getFrameCount() == this
  // frame's number (the first frame is 1).
  ++frames_;
  swapScene();
  scheduler_.update(dt, clockDt);
  actions_.update(dt);
  lastFrameDrew_ = false;
  // A scene that has been replaced is not drawn again: the output keeps what it last showed
  // until the next frame brings the new scene (a screen that hands over may let its pictures
  // go before the next is built).
  if (renderer_ != nullptr && running_ != nullptr && next_ == nullptr &&
      (redrawWanted_ || detail::sceneRevision != drawnRevision_)) {
    // What the output shows is stale (another scene, surface or size, an exposure): whole.
    if (redrawWanted_) renderer_->invalidate();
    renderer_->drawScene(running_);
    drawnRevision_ = detail::sceneRevision;
    redrawWanted_ = false;
    lastFrameDrew_ = true;
  }
  AutoreleasePool::drain();
}

bool Director::isIdle() const {
  return next_ == nullptr && !redrawWanted_ && detail::sceneRevision == drawnRevision_ &&
         !actions_.anyRunning() && !scheduler_.anyRunning();
}

void Director::reset() {
  if (next_ != nullptr) {
    Scene* pending = next_;
    next_ = nullptr;
    pending->release();
  }
  if (running_ != nullptr) {
    Scene* old = running_;
    running_ = nullptr;
    if (old->isRunning()) old->onExit();
    old->cleanup();
    old->release();
  }
  actions_.clear();
  scheduler_.clear();
  events_.clear();
  AutoreleasePool::drain();
  // Whatever the pool's objects held on to may have been the last owners of more.
  actions_.clear();
  scheduler_.clear();
  events_.clear();
  textures_.reset();
  setWindowTitle(nullptr);
  contextAttrs = GLContextAttrs{};
  winSize_ = Size{1136.0f, 640.0f};
  visible_ = Rect{};
  displayStats_ = false;
  interval_ = 1.0f / 60.0f;
  animating_ = true;
  renderer_ = nullptr;
  redrawWanted_ = true;
  lastFrameDrew_ = false;
  frames_ = 0;
  resetLayerFaultInjection();
}

}  // namespace engine
