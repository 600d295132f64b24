// The costs that grow with the scene, each beside its floor in the same run: a plain loop over
// the same data doing the same useful work. x_floor is the engine's time over the floor's.
//
//   BM_TouchDispatch/N: one touch event to N touchable sprites, each with its own listener
//     that hit-tests the touch; floor: calling the same N call-backs from a plain vector, top
//     first. Also the heap allocations of a steady dispatch (there must be none).
//   BM_FrameAndDrawWalk/N: one frame of N sprites under a few parents, drawn by a renderer that
//     walks the drawing order and puts each sprite's four corners through its world transform;
//     floor: the same corners from a flat array of the same transforms, parent times child.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <vector>

#include "AllocationCounter.h"
#include "engine/DrawingOrder.h"
#include "engine/Game.h"

namespace {

using namespace engine;
using Clock = std::chrono::steady_clock;

class Quiet : public EngineObserver {
 public:
  void onLog(const std::string&) override {}
  void onWarning(const std::string&) override {}
};

// A scene of `count` sprites of a picture of 40 x 30 in rows under `parents` nodes.
class Stage {
 public:
  Stage(int count, int parents) {
    setObserver(&quiet_);
    Director* director = Director::getInstance();
    director->reset();
    director->setWinSize({1136, 640});
    scene_ = Scene::create();
    scene_->retain();
    Layer* layer = Layer::create();
    scene_->addChild(layer);
    std::vector<Node*> groups;
    for (int p = 0; p < parents; ++p) {
      Node* group = Node::create();
      group->setPosition(static_cast<float>(p % 7) * 3.0f, static_cast<float>(p % 5) * 2.0f);
      group->setScale(1.0f + 0.01f * static_cast<float>(p % 3));
      layer->addChild(group);
      groups.push_back(group);
    }
    for (int i = 0; i < count; ++i) {
      Sprite* sprite = Sprite::create("");
      sprite->setContentSize({40, 30});
      sprite->setPosition(static_cast<float>(i % 100) * 11.0f, static_cast<float>(i / 100) * 6.0f);
      sprite->setRotation(static_cast<float>(i % 4) * 10.0f);
      groups[static_cast<std::size_t>(i % parents)]->addChild(sprite);
      sprites_.push_back(sprite);
    }
    director->runWithScene(scene_);
    director->runFrame(0.0);
  }
  ~Stage() {
    scene_->release();
    Director::getInstance()->reset();
    setObserver(nullptr);
  }
  Scene* scene() const { return scene_; }
  const std::vector<Sprite*>& sprites() const { return sprites_; }

 private:
  Quiet quiet_;
  Scene* scene_ = nullptr;
  std::vector<Sprite*> sprites_;
};

// What every touchable sprite does with a touch: is it on me?
struct HitTest {
  Sprite* sprite;
  std::uint64_t* hits;
  void operator()(const std::vector<Touch*>& touches, Event*) const {
    const Vec2 local = sprite->convertToNodeSpace(touches.front()->getLocation());
    const Size size = sprite->getContentSize();
    if (Rect{0, 0, size.width, size.height}.contains(local)) ++*hits;
  }
};

void BM_TouchDispatch(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  Stage stage(count, 8);
  std::uint64_t hits = 0;
  std::vector<HitTest> callbacks;
  for (Sprite* sprite : stage.sprites()) {
    TouchListener* listener = TouchListener::create();
    HitTest test{sprite, &hits};
    listener->onTouchesBegan = test;
    Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener,
                                                                                          sprite);
    callbacks.push_back(test);
  }
  AutoreleasePool::drain();
  EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
  // On the first sprite, whatever the count: the view point (5, 635) is the world point (5, 5).
  const std::vector<Touch> touch{Touch(0, {5, 635})};
  dispatcher->dispatchTouches(TouchPhase::Began, touch);  // the buffers grow once

  std::uint64_t allocated = 0;
  std::uint64_t dispatches = 0;
  const auto start = Clock::now();
  for (auto _ : state) {
    const std::uint64_t before = bench::allocationCount();
    dispatcher->dispatchTouches(TouchPhase::Began, touch);
    allocated += bench::allocationCount() - before;
    ++dispatches;
  }
  const double engineNs = std::chrono::duration<double, std::nano>(Clock::now() - start).count() /
                          static_cast<double>(dispatches);
  // The floor: the same call-backs, topmost first, from a plain vector.
  Touch copy = touch.front();
  std::vector<Touch*> list{&copy};
  Event event;
  const auto floorStart = Clock::now();
  for (std::uint64_t i = 0; i < dispatches; ++i) {
    for (auto c = callbacks.rbegin(); c != callbacks.rend(); ++c) (*c)(list, &event);
  }
  const double floorNs =
      std::chrono::duration<double, std::nano>(Clock::now() - floorStart).count() /
      static_cast<double>(dispatches);
  benchmark::DoNotOptimize(hits);
  state.counters["floor_ns"] = floorNs;
  state.counters["x_floor"] = engineNs / floorNs;
  state.counters["allocs_per_dispatch"] =
      static_cast<double>(allocated) / static_cast<double>(dispatches);
  state.counters["sprites"] = count;
  if (allocated != 0) state.SkipWithError("a steady dispatch allocated on the heap");
  if (hits == 0) state.SkipWithError("no sprite was hit");
}
BENCHMARK(BM_TouchDispatch)->Arg(10)->Arg(100)->Arg(1000)->Arg(10000);

// Puts each visible sprite's corners through its world transform, in drawing order.
class WalkingRenderer : public Renderer {
 public:
  void drawScene(Scene* scene) override {
    Walk walk{sum_};
    walkDrawingOrder(*scene, walk);
  }
  float sum_ = 0.0f;

 private:
  struct Walk {
    float& sum;
    bool enter(Node& node, const AffineTransform&) { return node.isVisible(); }
    void visit(Node& node, const AffineTransform& world) {
      const Size s = node.getContentSize();
      if (s.width <= 0.0f) return;
      for (const Vec2 corner :
           {Vec2{0, 0}, Vec2{s.width, 0}, Vec2{s.width, s.height}, Vec2{0, s.height}}) {
        const Vec2 p = world.apply(corner);
        sum += p.x + p.y;
      }
    }
    void leave(Node&) {}
  };
};

void BM_FrameAndDrawWalk(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  Stage stage(count, 8);
  WalkingRenderer renderer;
  Director* director = Director::getInstance();
  director->setRenderer(&renderer);
  std::uint64_t frames = 0;
  const auto start = Clock::now();
  for (auto _ : state) {
    director->requestRedraw();  // a frame in which something moved
    director->runFrame(1.0 / 60);
    ++frames;
  }
  const double engineNs = std::chrono::duration<double, std::nano>(Clock::now() - start).count() /
                          static_cast<double>(frames);
  director->setRenderer(nullptr);

  // The floor: the same transforms in a flat array, parent times child, the same corners.
  struct Flat {
    AffineTransform parent;
    AffineTransform local;
    Size size;
  };
  std::vector<Flat> flat;
  for (Sprite* sprite : stage.sprites()) {
    flat.push_back({sprite->getParent()->getNodeToWorldTransform(),
                    sprite->getNodeToParentTransform(), sprite->getContentSize()});
  }
  float sum = 0.0f;
  const auto floorStart = Clock::now();
  for (std::uint64_t i = 0; i < frames; ++i) {
    for (const Flat& f : flat) {
      const AffineTransform world = f.parent.after(f.local);
      for (const Vec2 corner : {Vec2{0, 0}, Vec2{f.size.width, 0},
                                Vec2{f.size.width, f.size.height}, Vec2{0, f.size.height}}) {
        const Vec2 p = world.apply(corner);
        sum += p.x + p.y;
      }
    }
    benchmark::DoNotOptimize(sum);
  }
  const double floorNs =
      std::chrono::duration<double, std::nano>(Clock::now() - floorStart).count() /
      static_cast<double>(frames);
  benchmark::DoNotOptimize(renderer.sum_);
  state.counters["floor_ns"] = floorNs;
  state.counters["x_floor"] = engineNs / floorNs;
  state.counters["sprites"] = count;
}
BENCHMARK(BM_FrameAndDrawWalk)->Arg(10)->Arg(100)->Arg(1000)->Arg(10000);

}  // namespace

BENCHMARK_MAIN();
