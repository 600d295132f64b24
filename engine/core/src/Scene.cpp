/*
 * Builds scenes and layers in two steps, construction and then init. Only an object whose init
 * succeeded goes to the autorelease pool; a failed one is deleted at once and the caller gets
 * null. Both take their size from the director at that moment.
 */
#include "engine/Scene.h"

#include "engine/Director.h"

namespace engine {

namespace {
int failingLayerInits = 0;
}

// Lets the director put a fresh process back without exposing the counter itself.
void resetLayerFaultInjection() {
  failingLayerInits = 0;
}

Scene* Scene::create() {
  Scene* scene = new Scene();
  if (!scene->init()) {
    delete scene;
    return nullptr;
  }
  scene->autorelease();
  return scene;
}

bool Scene::init() {
  setAnchorPoint({0.0f, 0.0f});
  setContentSize(Director::getInstance()->getWinSize());
  return true;
}

// The front child comes back as a plain Node, its type unchecked; null when there are no children.
Node* Scene::getLayer() const {
  const auto& children = getChildren();
  return children.empty() ? nullptr : children.front();
}

Layer* Layer::create() {
  Layer* layer = new Layer();
  if (!layer->init()) {
    delete layer;
    return nullptr;
  }
  layer->autorelease();
  return layer;
}

bool Layer::init() {
  // Each forced failure uses up one count: after failNextInitsForTesting(2), two inits return
  // false and the third succeeds.
  if (failingLayerInits > 0) {
    --failingLayerInits;
    return false;
  }
  setAnchorPoint({0.0f, 0.0f});
  setContentSize(Director::getInstance()->getWinSize());
  return true;
}

void Layer::onTouchesBegan(const std::vector<Touch*>&, Event*) {}
void Layer::onTouchesMoved(const std::vector<Touch*>&, Event*) {}
void Layer::onTouchesEnded(const std::vector<Touch*>&, Event*) {}
void Layer::onTouchesCancelled(const std::vector<Touch*>&, Event*) {}

void Layer::failNextInitsForTesting(int count) {
  failingLayerInits = count > 0 ? count : 0;
}

}  // namespace engine
