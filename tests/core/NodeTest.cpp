/*
 * Checks the node tree from outside: child order, lookup by name, reference counts, lifecycle
 * order, refused edits, and the transforms between node, parent and world space. Nodes come out of
 * their factories autoreleased, so frames(1), which drains the pool, is the moment when a node
 * that nobody else holds dies. Lifetime tests hang Tracked nodes into a tree and compare the whole
 * log, which pins both the order and the number of calls. Box geometry is a table of cases run
 * through one parameterised test.
 */
#include <cmath>

#include "CoreFixture.h"

namespace coretest {
namespace {

using namespace engine;

// Records its lifecycle calls into a shared log.
class Tracked : public Node {
 public:
  // The first reference goes to the pool, so the caller owns nothing and must add the node to a
  // parent or retain it before the next drain. The log must outlive the node, because even the
  // destructor writes to it.
  static Tracked* make(const std::string& name, std::vector<std::string>* log) {
    auto* node = new Tracked();
    node->setName(name);
    node->log_ = log;
    node->autorelease();
    return node;
  }
  void onEnter() override {
    Node::onEnter();
    log_->push_back("enter " + getName());
  }
  void onExit() override {
    // The base call reaches the children, so calling it before logging puts a grandchild's line
    // ahead of its parent's.
    Node::onExit();
    log_->push_back("exit " + getName());
  }
  void cleanup() override {
    Node::cleanup();
    log_->push_back("cleanup " + getName());
  }
  // A derived destructor runs before the base one lets go of the children, so here the parent logs
  // first, the reverse of exit and cleanup.
  ~Tracked() override { log_->push_back("destroyed " + getName()); }

 private:
  // Set only by make(); a Tracked built any other way would log through a null pointer.
  std::vector<std::string>* log_ = nullptr;
};

std::vector<std::string> names(const Node* parent) {
  std::vector<std::string> out;
  for (const Node* child : parent->getChildren()) out.push_back(child->getName());
  return out;
}

using NodeTest = CoreTest;

TEST_F(NodeTest, ChildrenAreKeptInZOrderThenArrivalOrder) {
  Node* parent = Node::create();
  // Names are added out of z order, with two ties: b and e share -1, a and d share 0. Sorting by z
  // gives b e, a d, c, and within a tie the earlier arrival stays first.
  const std::pair<const char*, int> adds[] = {{"a", 0}, {"b", -1}, {"c", 2}, {"d", 0}, {"e", -1}};
  for (auto [name, z] : adds) {
    Node* child = Node::create();
    child->setName(name);
    parent->addChild(child, z);
  }
  EXPECT_EQ(names(parent), (std::vector<std::string>{"b", "e", "a", "d", "c"}));
  // 5 is above c's 2, so b moves from first to last, and the very next read of the children must
  // already show it.
  parent->getChildren()[0]->setLocalZOrder(5);  // "b" goes to the top
  EXPECT_EQ(names(parent), (std::vector<std::string>{"e", "a", "d", "c", "b"}));
}

TEST_F(NodeTest, FindNamedSearchesTheNodeAndEverythingBelowIt) {
  Node* root = Node::create();
  root->setName("root");
  Node* panel = Node::create();
  panel->setName("panel");
  Node* key = Node::create();
  key->setName("key");
  Node* twin = Node::create();
  twin->setName("key");
  root->addChild(panel);
  panel->addChild(key);
  root->addChild(twin);  // drawn after the panel: the panel's key is found first
  EXPECT_EQ(root->findNamed("root"), root);
  EXPECT_EQ(root->findNamed("key"), key);
  EXPECT_EQ(panel->findNamed("panel"), panel);
  // The search goes downwards only: root is the panel's parent and is not found from it.
  EXPECT_EQ(panel->findNamed("root"), nullptr);
  EXPECT_EQ(root->findNamed("nothing"), nullptr);
}

TEST_F(NodeTest, ParentHoldsItsChildrenAndRemovalReleases) {
  std::vector<std::string> log;
  Node* parent = Node::create();
  // Without this the drain in frames(1) would destroy the parent too, and the child with it.
  parent->retain();
  Tracked* child = Tracked::make("child", &log);
  parent->addChild(child);
  EXPECT_EQ(child->getParent(), parent);
  // One reference is the pool's, the other the parent's.
  EXPECT_EQ(child->referenceCount(), 2);
  frames(1);  // the pool lets go; the parent's reference remains
  EXPECT_EQ(child->referenceCount(), 1);
  parent->removeChild(child);
  // The parent never ran, so there is no enter or exit line; cleanup still comes before
  // destruction.
  EXPECT_EQ(log, (std::vector<std::string>{"cleanup child", "destroyed child"}));
  parent->release();
}

TEST_F(NodeTest, RemovingARunningChildExitsCleansUpAndReleases) {
  std::vector<std::string> log;
  Layer* layer = showScene();
  Tracked* child = Tracked::make("child", &log);
  // The grandchild is attached while its parent is still outside the scene, so it starts running
  // only when the child is added to the running layer and passes the entry down.
  child->addChild(Tracked::make("grandchild", &log));
  layer->addChild(child);
  EXPECT_TRUE(child->isRunning());
  EXPECT_TRUE(child->getChildren()[0]->isRunning());
  // Five seconds here and one second for the timer below both outlast the single frame, so both
  // are still pending when the child is removed.
  child->runAction(delayTime(5.0f));
  child->schedule([](float) {}, 1.0f, "tick");
  // Drains the pool, leaving the tree as the only holder; otherwise the removal would not destroy
  // anything and the two "destroyed" lines would be absent.
  frames(1);
  log.clear();
  layer->removeChild(child);
  // Exit runs through the whole subtree before any cleanup starts, each from the bottom up.
  // Destruction comes last and from the top down, since the grandchild is held by the child.
  EXPECT_EQ(log,
            (std::vector<std::string>{"exit grandchild", "exit child", "cleanup grandchild",
                                      "cleanup child", "destroyed child", "destroyed grandchild"}));
  EXPECT_EQ(director()->getActionManager()->size(), 0u);
  EXPECT_EQ(director()->getScheduler()->size(), 0u);
}

TEST_F(NodeTest, DestroyedNodeTakesItsActionsTimersAndListenersAlong) {
  Node* node = Node::create();
  // This node has no parent, so no removal takes place: its destruction alone must empty all three
  // registries.
  node->runAction(moveTo(1.0f, {1, 1}));
  node->schedule([](float) {}, 1.0f, "tick");
  director()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(TouchListener::create(),
                                                                           node);
  // The counts are checked while the node lives, so that the zeros after the frame prove a removal
  // and not a failed registration.
  EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
  EXPECT_EQ(director()->getScheduler()->size(), 1u);
  EXPECT_EQ(director()->getEventDispatcher()->listenerCount(), 1u);
  frames(1);  // the last reference was the pool's
  EXPECT_EQ(director()->getActionManager()->size(), 0u);
  EXPECT_EQ(director()->getScheduler()->size(), 0u);
  EXPECT_EQ(director()->getEventDispatcher()->listenerCount(), 0u);
}

TEST_F(NodeTest, BadTreeEditsWarnAndChangeNothing) {
  Node* parent = Node::create();
  Node* child = Node::create();
  parent->addChild(child);
  parent->addChild(child);  // already a child
  // If this were accepted, each node would hold a reference to the other and neither could ever be
  // destroyed.
  child->addChild(parent);  // would make a cycle
  parent->addChild(nullptr);
  Node::create()->removeChild(child);  // not its parent
  EXPECT_EQ(parent->getChildren().size(), 1u);
  EXPECT_EQ(child->getParent(), parent);
  EXPECT_EQ(parent->getParent(), nullptr);
  // Four edits are refused but three lines are expected, so not each refusal writes a line of its
  // own.
  EXPECT_EQ(observer_.lines.size(), 3u);
}

// One row of node settings with the box expected in the parent's space, given as minX, minY, maxX,
// maxY. Rotation is in degrees, clockwise.
struct BoxCase {
  const char* name;
  Size size;
  Vec2 position, anchor;
  float scaleX, scaleY, rotation;
  Rect box;
  // GoogleTest finds this by argument-dependent lookup and prints the case name instead of the raw
  // bytes of the struct.
  friend void PrintTo(const BoxCase& c, std::ostream* os) { *os << c.name; }
};

// The anchor point lands on the position. Centred, 20 by 10 around (100, 50) spans 90 to 110 and
// 45 to 55. Scaling comes before rotation: in rotatedScaled the width grows to 40, then a quarter
// turn clockwise lays it along -y, giving y from -40 to 0 and x from 0 to 10. A negative scale
// must still yield min below max, as in mirrored, where x runs from -20 to 0.
const BoxCase kBoxes[] = {
    {"centred", {20, 10}, {100, 50}, {0.5f, 0.5f}, 1, 1, 0, {90, 45, 110, 55}},
    {"scaled", {20, 10}, {100, 50}, {0.5f, 0.5f}, 2, 3, 0, {80, 35, 120, 65}},
    {"anchoredAtOrigin", {20, 10}, {100, 50}, {0, 0}, 0.5f, 1, 0, {100, 50, 110, 60}},
    {"rotatedQuarter", {20, 10}, {100, 50}, {0.5f, 0.5f}, 1, 1, 90, {95, 40, 105, 60}},
    {"rotatedScaled", {20, 10}, {0, 0}, {0, 0}, 2, 1, 90, {0, -40, 10, 0}},
    {"rotatedHalfTurn", {20, 10}, {0, 0}, {0, 0}, 1, 1, 180, {-20, -10, 0, 0}},
    {"mirrored", {20, 10}, {0, 0}, {0, 0}, -1, 1, 0, {-20, 0, 0, 10}},
};

class BoundingBoxTest : public CoreTest, public ::testing::WithParamInterface<BoxCase> {};

TEST_P(BoundingBoxTest, BoxAndEdgeHits) {
  const BoxCase& c = GetParam();
  Node* node = Node::create();
  node->setContentSize(c.size);
  node->setPosition(c.position);
  node->setAnchorPoint(c.anchor);
  node->setScaleX(c.scaleX);
  node->setScaleY(c.scaleY);
  node->setRotation(c.rotation);
  const Rect box = node->getBoundingBox();
  EXPECT_EQ(box, c.box);
  // Corners and edge midpoints are hits; a hair outside is not.
  EXPECT_TRUE(box.contains({c.box.minX, c.box.minY}));
  EXPECT_TRUE(box.contains({c.box.maxX, c.box.maxY}));
  EXPECT_TRUE(box.contains({c.box.minX, (c.box.minY + c.box.maxY) / 2}));
  // nextafter gives the closest float beyond the edge, so contains() may have no tolerance. The
  // other coordinate stays on an edge, which counts as inside, so only this one can cause the
  // miss.
  EXPECT_FALSE(box.contains({std::nextafter(c.box.maxX, 1e9f), c.box.maxY}));
  EXPECT_FALSE(box.contains({c.box.minX, std::nextafter(c.box.minY, -1e9f)}));
}

INSTANTIATE_TEST_SUITE_P(Boxes, BoundingBoxTest, ::testing::ValuesIn(kBoxes),
                         [](const ::testing::TestParamInfo<BoxCase>& param) {
                           // The case name becomes part of the test name, where GoogleTest takes
                           // only letters, digits and underscores and wants each name once.
                           return std::string(param.param.name);
                         });

TEST_F(NodeTest, RotationIsClockwise) {
  Node* node = Node::create();
  // With the anchor at zero the node turns about its own origin, so the results show the rotation
  // alone.
  node->setAnchorPoint({0, 0});
  node->setRotation(90);
  const Vec2 p = node->convertToWorldSpace({1, 0});  // a point on the +x axis turns to -y
  EXPECT_FLOAT_EQ(p.x, 0.0f);
  EXPECT_FLOAT_EQ(p.y, -1.0f);
  // The angle is set, not added: 30 degrees clockwise takes (2, 0) to (2 cos 30, -2 sin 30), about
  // (1.732, -1), where a sum of 120 would make x negative.
  node->setRotation(30);
  const Vec2 q = node->convertToWorldSpace({2, 0});
  EXPECT_NEAR(q.x, std::sqrt(3.0f), 1e-6);
  EXPECT_NEAR(q.y, -1.0f, 1e-6);
}

TEST_F(NodeTest, NestedBoxIsInTheParentsSpace) {
  Node* panel = Node::create();
  panel->setContentSize({200, 100});
  panel->setPosition(500, 300);
  panel->setScale(2);
  Node* key = Node::create();
  key->setContentSize({20, 10});
  // The default anchor is the centre, so a 20 by 10 key at (10, 5) covers exactly 0 to 20 by 0 to
  // 10 of the panel.
  key->setPosition(10, 5);
  panel->addChild(key);
  // The box stays in the panel's coordinates, untouched by the panel's own scale.
  EXPECT_EQ(key->getBoundingBox(), (Rect{0, 0, 20, 10}));
  // The key's centre in the world: panel origin (500 - 200, 300 - 100) + 2 * (10, 5).
  const Vec2 world = key->convertToWorldSpace({10, 5});
  EXPECT_EQ(world, (Vec2{320, 210}));
}

TEST_F(NodeTest, ViewPointReachesNodeSpaceThroughScaledMovedParent) {
  Layer* layer = showScene();
  Node* panel = Node::create();
  panel->setAnchorPoint({0, 0});
  panel->setPosition(100, 40);
  panel->setScale(0.5f);
  Node* inner = Node::create();
  inner->setAnchorPoint({0, 0});
  inner->setPosition(20, 10);
  inner->setScaleX(2);
  panel->addChild(inner);
  layer->addChild(panel);
  // View (150, 590) is world (150, 50) in a 640-high window.
  Touch touch(0, {150, 590});
  const Vec2 world = touch.getLocation();
  EXPECT_EQ(world, (Vec2{150, 50}));
  EXPECT_EQ(layer->convertToNodeSpace(world), world);
  // Undoes the panel's offset, then its scale: ((150 - 100) / 0.5, (50 - 40) / 0.5).
  EXPECT_EQ(panel->convertToNodeSpace(world), (Vec2{100, 20}));
  // One level further down: ((100 - 20) / 2, 20 - 10), with only x scaled.
  EXPECT_EQ(inner->convertToNodeSpace(world), (Vec2{40, 10}));
  const Vec2 back = inner->convertToWorldSpace({40, 10});
  EXPECT_EQ(back, world);
}

TEST_F(NodeTest, SceneAndLayerFillTheWindowFromTheOrigin) {
  // A size unlike the usual 640-high window shows that scene and layer take it from the director
  // and not from a constant.
  director()->setWinSize({1280, 720});
  Scene* scene = Scene::create();
  Layer* layer = Layer::create();
  // The casts give the braced list a single element type, without which it could not be deduced.
  for (Node* n : {static_cast<Node*>(scene), static_cast<Node*>(layer)}) {
    EXPECT_EQ(n->getAnchorPoint(), (Vec2{0, 0}));
    EXPECT_EQ(n->getContentSize(), (Size{1280, 720}));
  }
  EXPECT_EQ(Node::create()->getAnchorPoint(), (Vec2{0.5f, 0.5f}));
  EXPECT_EQ(scene->getLayer(), nullptr);
  scene->addChild(layer);
  EXPECT_EQ(scene->getLayer(), layer);
}

}  // namespace
}  // namespace coretest
