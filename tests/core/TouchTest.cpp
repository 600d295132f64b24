/*
 * Checks which listeners hear a touch, in what order and with which coordinates. listen() hangs a
 * recording listener on a node and touch() sends a one-finger event, so the tests compare the text
 * lines gathered in heard_. Touches are given as view points with y counted down from the top of a
 * 640-high window and heard as world points with y counted up, which is why {0, 0} is recorded as
 * 0,640.
 */
#include "CoreFixture.h"

namespace coretest {
namespace {

using namespace engine;

class TouchTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    layer_ = showScene();
  }
  // A listener on `node` that writes "<name> <phase> x,y ..." (world points) into heard_.
  TouchListener* listen(Node* node, const std::string& name) {
    TouchListener* listener = TouchListener::create();
    // Takes a phase and returns the handler for it. Name and phase are captured by value because
    // the handlers outlive this call.
    auto record = [this, name](const char* phase) {
      return [this, name, phase](const std::vector<Touch*>& touches, Event*) {
        std::string line = name + " " + phase;
        for (Touch* t : touches)
          line += formatString(" %d:%g,%g", t->getId(), static_cast<double>(t->getLocation().x),
                               static_cast<double>(t->getLocation().y));
        heard_.push_back(line);
      };
    };
    listener->onTouchesBegan = record("began");
    listener->onTouchesMoved = record("moved");
    listener->onTouchesEnded = record("ended");
    director()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, node);
    return listener;
  }
  void touch(TouchPhase phase, Vec2 at) {
    director()->getEventDispatcher()->dispatchTouches(phase, {Touch(0, at)});
  }

  Layer* layer_ = nullptr;
  std::vector<std::string> heard_;
};

TEST_F(TouchTest, AllTouchesOfAnEventArriveInOrderAsWorldPoints) {
  listen(layer_, "layer");
  director()->getEventDispatcher()->dispatchTouches(
      TouchPhase::Moved, {Touch(0, {10, 40}), Touch(1, {1136, 0}), Touch(2, {0, 640})});
  // x is kept and y becomes 640 - y: 40 gives 600, 0 gives 640 and 640 gives 0.
  EXPECT_EQ(heard_, (std::vector<std::string>{"layer moved 0:10,600 1:1136,640 2:0,0"}));
}

TEST_F(TouchTest, TopmostNodeHearsFirst) {
  Node* below = Node::create();
  Node* above = Node::create();
  Node* under = Node::create();
  layer_->addChild(above, 2);
  layer_->addChild(below, 1);
  layer_->addChild(under, -1);
  // The order of registration differs from the expected one, so the result can only come from the
  // tree. Children with z 2 and 1 lie above the layer, and the one with -1 lies beneath it and
  // hears last.
  listen(layer_, "layer");
  listen(under, "under");
  listen(below, "below");
  listen(above, "above");
  touch(TouchPhase::Began, {0, 0});
  EXPECT_EQ(heard_, (std::vector<std::string>{"above began 0:0,640", "below began 0:0,640",
                                              "layer began 0:0,640", "under began 0:0,640"}));
}

TEST_F(TouchTest, DisabledListenerHearsNothingAndNothingIsKept) {
  TouchListener* listener = listen(layer_, "layer");
  listener->setEnabled(false);
  touch(TouchPhase::Began, {5, 5});
  touch(TouchPhase::Ended, {5, 5});
  listener->setEnabled(true);
  EXPECT_TRUE(heard_.empty());
  // Gives anything held back during the pause a chance to arrive; only the touch sent after it may
  // be heard.
  frames(1);
  // Heard although its beginning was missed: a listener needs no "began" before an "ended".
  touch(TouchPhase::Ended, {6, 6});
  EXPECT_EQ(heard_, (std::vector<std::string>{"layer ended 0:6,634"}));
  // Every switch is reported with its owner, even one that changes nothing.
  listener->setEnabled(true);
  EXPECT_EQ(observer_.count("listener layer off"), 1u);
  // One from switching back on after the pause, one from the repeated call just above.
  EXPECT_EQ(observer_.count("listener layer on"), 2u);
}

TEST_F(TouchTest, OnlyListenersOfRunningNodesHear) {
  Scene* next = Scene::create();
  Layer* nextLayer = Layer::create();
  nextLayer->setName("next");
  next->addChild(nextLayer);
  listen(nextLayer, "next");  // registered while its scene is being built
  listen(layer_, "layer");
  Node* removed = Node::create();
  layer_->addChild(removed);
  // The layer gives up its reference in the next line and the pool drains in the frame below; this
  // one lasts until the release at the end.
  removed->retain();
  layer_->removeChild(removed);
  // A listener may be registered on a node outside the scene, but it stays silent because the node
  // is not running.
  listen(removed, "removed");
  touch(TouchPhase::Began, {0, 0});
  EXPECT_EQ(heard_, (std::vector<std::string>{"layer began 0:0,640"}));
  heard_.clear();
  director()->replaceScene(next);
  // The swap waits for the next frame; until then the scene being replaced hears nothing.
  touch(TouchPhase::Began, {0, 0});
  EXPECT_TRUE(heard_.empty());
  frames(1);
  touch(TouchPhase::Began, {0, 0});
  // The listener registered before its scene was shown works now without being added again.
  EXPECT_EQ(heard_, (std::vector<std::string>{"next began 0:0,640"}));
  removed->release();
}

TEST_F(TouchTest, ListenerSwitchedOffOrRemovedByAnEarlierOneHearsNoMore) {
  Node* top = Node::create();
  Node* middle = Node::create();
  Node* gone = Node::create();
  gone->setName("gone");
  layer_->addChild(gone, 1);
  layer_->addChild(middle, 2);
  layer_->addChild(top, 3);
  frames(1);  // only the parent holds the nodes now
  TouchListener* middleListener = listen(middle, "middle");
  listen(gone, "gone");
  listen(layer_, "layer");
  TouchListener* topListener = listen(top, "top");
  // Replaces the recorder set by listen(). The handler silences the three listeners still to come
  // in three ways: switched off, destroyed with its node, and removed by request. The dispatcher
  // is in the middle of the same event, so it must look at each listener again before calling it.
  topListener->onTouchesBegan = [&](const std::vector<Touch*>&, Event*) {
    heard_.push_back("top");
    middleListener->setEnabled(false);
    layer_->removeChild(gone);  // destroyed here, its listener with it
    director()->getEventDispatcher()->removeListenersForNode(layer_);
  };
  touch(TouchPhase::Began, {0, 0});
  EXPECT_EQ(heard_, (std::vector<std::string>{"top"}));
  // Of four listeners, the destroyed node's and the layer's are gone. The switched-off one still
  // counts, and removing the layer's listeners leaves those of its children in place.
  EXPECT_EQ(director()->getEventDispatcher()->listenerCount(), 2u);
}

TEST_F(TouchTest, EventWithoutTouchesIsRefused) {
  listen(layer_, "layer");
  // An empty list is stopped before any handler runs, so handlers can count on at least one touch.
  director()->getEventDispatcher()->dispatchTouches(TouchPhase::Began, {});
  EXPECT_TRUE(heard_.empty());
  EXPECT_EQ(observer_.count("warning: touch event without touches ignored"), 1u);
}

}  // namespace
}  // namespace coretest
