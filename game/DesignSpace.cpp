/*
 * Fits the game's layout to the window and wraps the engine's touch, sound and content calls for
 * its scenes. scalesFor derives the factors that the position and pulse helpers take as arguments,
 * so those depend on nothing but their inputs. The other helpers go through the engine's
 * singletons, and whenArrived builds on contentArrived to delay work until a part is there.
 */
#include "DesignSpace.h"

#include <algorithm>

#include "engine/Application.h"

namespace design {

Scales scalesFor(engine::Size window) {
  Scales s{};
  s.scaleX = window.width / kWidth;
  s.scaleY = window.height / kHeight;
  if (s.scaleX < s.scaleY) {
    s.scaleMin = s.scaleX;
    s.scaleMax = s.scaleY;
  } else {
    s.scaleMin = s.scaleY;
    s.scaleMax = s.scaleX;
  }
  return s;
}

// Without stretch the larger factor serves both axes, so the picture keeps its shape and leaves no
// gap: 100x50 over 200x200 gives 2 and 4, hence 400x200. Both picture sides must be nonzero.
void coverOutput(engine::Sprite* background, engine::Size picture, bool stretch) {
  const engine::Rect output = engine::Director::getInstance()->getVisibleRect();
  const float x = output.width() / picture.width;
  const float y = output.height() / picture.height;
  background->setPosition((output.minX + output.maxX) / 2, (output.minY + output.maxY) / 2);
  background->setScaleX(stretch ? x : std::max(x, y));
  background->setScaleY(stretch ? y : std::max(x, y));
}

engine::Vec2 positionMin(engine::Vec2 p, float scaleX, float scaleY) {
  return {p.x * scaleX, p.y * scaleY};
}

engine::Vec2 positionMinPhone(engine::Vec2 p, float scaleX, float scaleMin, float centre) {
  const float s = scaleMin;
  float offset = 0.0f;
  // Wider windows shift x so that centre lands on centre * scaleX: with centre 500, scaleX 1.2 and
  // scaleMin 1, the offset is 100 and 500 maps to 600.
  if (s - scaleX != 0.0f && scaleX > s) offset = (scaleX - s) * centre;
  return {p.x * s + offset, p.y * s};
}

float pulseScale(float scaleMin, double factor) {
  return static_cast<float>(static_cast<double>(scaleMin) * factor);
}

engine::Vec2 firstTouchWorld(const std::vector<engine::Touch*>& touches) {
  if (touches.empty() || touches.front() == nullptr) return {};
  return engine::Director::getInstance()->convertToGL(touches.front()->getLocationInView());
}

// The closures hold the bare layer pointer, so the layer must outlive any call to them.
engine::TouchListener* listenForTouches(engine::Layer* layer) {
  engine::TouchListener* listener = engine::TouchListener::create();
  listener->onTouchesBegan = [layer](const std::vector<engine::Touch*>& touches,
                                     engine::Event* event) {
    layer->onTouchesBegan(touches, event);
  };
  listener->onTouchesMoved = [layer](const std::vector<engine::Touch*>& touches,
                                     engine::Event* event) {
    layer->onTouchesMoved(touches, event);
  };
  listener->onTouchesEnded = [layer](const std::vector<engine::Touch*>& touches,
                                     engine::Event* event) {
    layer->onTouchesEnded(touches, event);
  };
  engine::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(
      listener, layer);
  return listener;
}

engine::Node* runningLayer() {
  engine::Scene* running = engine::Director::getInstance()->getRunningScene();
  return running != nullptr ? running->getLayer() : nullptr;
}

void playEffect(const std::string& file) {
  engine::AudioEngine::getInstance()->playEffect(file, false, 1.0f, 0.0f, 1.0f);
}

// Having no application counts as arrived, so nothing waits for it.
bool contentArrived(const std::string& part) {
  const engine::Application* application = engine::Application::getInstance();
  return application == nullptr || application->contentArrived(part);
}

// Runs then before returning when the part is there or owner is null; otherwise polls from a timer
// on owner.
void whenArrived(engine::Node* owner, const std::string& part, std::function<void()> then) {
  if (owner == nullptr || contentArrived(part)) {
    then();
    return;
  }
  const std::string timer = "ContentArrived_" + part;
  owner->schedule(
      [owner, part, timer, then = std::move(then)](float) {
        if (!contentArrived(part)) return;
        // The timer and its closure go first: what is still needed is copied out of it.
        engine::Node* const node = owner;
        const std::string name = timer;
        const std::function<void()> go = then;
        // Unscheduling after go would cancel a new wait that go had started under the same name.
        node->unschedule(name);
        go();
      },
      0.1f, timer);
}

}  // namespace design
