#include "engine/headless/HeadlessPlatform.h"

#include <cmath>
#include <limits>

#include "engine/headless/RecordingAudio.h"
#include "engine/headless/TracingStore.h"

#ifndef PMP_CONTENT_DIR
#define PMP_CONTENT_DIR "content"
#endif

namespace engine::headless {

namespace {

// Layers name themselves after their class; that is how the trace tells scenes apart.
std::string layerName(Scene* scene) {
  Node* layer = scene != nullptr ? scene->getLayer() : nullptr;
  return layer != nullptr ? layer->getName() : std::string();
}

std::string boxJson(const Rect& r) {
  // Appended piece by piece: g++ 12's optimiser misreads a chain of operator+ here as an
  // overlapping copy (-Wrestrict) in Release builds.
  std::string json = "[";
  for (float edge : {r.minX, r.minY, r.maxX, r.maxY}) {
    if (json.size() > 1) json += ',';
    json += JsonValue::of(edge).text;
  }
  json += ']';
  return json;
}

class NullRenderer : public Renderer {
 public:
  void drawScene(Scene* /*scene*/) override {}
};

}  // namespace

// Every report of the engine becomes one trace event, named as the trace format names it.
class HeadlessPlatform::Observer : public EngineObserver {
 public:
  explicit Observer(Trace& trace) : trace_(trace) {}

  void onGLContextAttrs(const GLContextAttrs& a) override {
    trace_.emit("gl-attributes", {{"red", JsonValue::of(a.redBits)},
                                  {"green", JsonValue::of(a.greenBits)},
                                  {"blue", JsonValue::of(a.blueBits)},
                                  {"alpha", JsonValue::of(a.alphaBits)},
                                  {"depth", JsonValue::of(a.depthBits)},
                                  {"stencil", JsonValue::of(a.stencilBits)}});
  }
  void onViewCreated(const std::string& title) override {
    trace_.emit("view", {{"op", JsonValue::of("create")}, {"title", JsonValue::of(title)}});
  }
  void onDisplayStats(bool on) override {
    trace_.emit("frame-loop",
                {{"op", JsonValue::of("display-stats")}, {"value", JsonValue::of(on)}});
  }
  void onAnimationInterval(float seconds) override {
    trace_.emit("frame-loop",
                {{"op", JsonValue::of("animation-interval")}, {"value", JsonValue::of(seconds)}});
  }
  void onStartAnimation() override {
    trace_.emit("frame-loop", {{"op", JsonValue::of("start-animation")}});
  }
  void onStopAnimation() override {
    trace_.emit("frame-loop", {{"op", JsonValue::of("stop-animation")}});
  }
  void onSceneRequested(Scene* scene, bool first) override {
    trace_.emit("scene", {{"op", JsonValue::of(first ? "run" : "replace")},
                          {"layer", JsonValue::of(layerName(scene))}});
  }
  void onSceneShown(Scene* scene) override {
    trace_.emit("scene-shown", {{"layer", JsonValue::of(layerName(scene))}});
  }
  void onTextureCacheRemoveAll() override {
    trace_.emit("texture-cache", {{"op", JsonValue::of("remove-all")}});
  }
  void onTouchListenerEnabled(Node* owner, bool enabled) override {
    trace_.emit("touch-listener",
                {{"layer", JsonValue::of(owner != nullptr ? owner->getName() : std::string())},
                 {"enabled", JsonValue::of(enabled)}});
  }
  void onLog(const std::string& text) override {
    trace_.emit("log", {{"text", JsonValue::of(text)}});
  }
  void onReport(const std::string& name, const std::vector<ReportField>& fields) override {
    std::vector<std::pair<std::string, JsonValue>> json;
    for (const ReportField& field : fields) {
      std::visit([&](const auto& value) { json.emplace_back(field.key, JsonValue::of(value)); },
                 field.value);
    }
    trace_.emit(name, json);
  }
  void onWarning(const std::string& text) override {
    trace_.emit("warning", {{"text", JsonValue::of(text)}});
  }

 private:
  Trace& trace_;
};

HeadlessPlatform::HeadlessPlatform()
    : observer_(std::make_unique<Observer>(trace_)),
      audio_(std::make_unique<RecordingAudio>(trace_)),
      store_(std::make_unique<TracingStore>(trace_)),
      renderer_(std::make_unique<NullRenderer>()),
      contentRoot_(PMP_CONTENT_DIR),
      engine_(std::make_unique<Engine>(*this)) {}

HeadlessPlatform::~HeadlessPlatform() {
  // Scenes may still report (logs, listeners) while they are torn down: the trace listens
  // until the engine has gone.
  engine_.reset();
}

void HeadlessPlatform::setWindowSize(float width, float height) {
  window_ = {width, height};
  Director::getInstance()->setWinSize(window_);
}

void HeadlessPlatform::setContentRoot(const std::string& directory) {
  contentRoot_ = directory;
  engine::setContentRoot(directory);
}

void HeadlessPlatform::useFileStore(const std::string& path) {
  store_->useFile(path);
}

void HeadlessPlatform::presetBool(const std::string& key, bool value) {
  store_->preset(key, value);
}

KeyValueStore& HeadlessPlatform::store() {
  return *store_;
}

EngineObserver& HeadlessPlatform::observer() {
  return *observer_;
}

void HeadlessPlatform::loadGame() {
  if (loadLibrary_) loadLibrary_();
}

void HeadlessPlatform::launch() {
  launch({});
}

void HeadlessPlatform::launch(const std::function<void()>& loadLibrary) {
  if (launched_) {
    engine::warning("launch: the application was launched already");
    return;
  }
  launched_ = true;
  time_ = 0.0;
  frame_ = 0;
  trace_.setClock(time_, frame_);
  trace_.emit("launch",
              {{"width", JsonValue::of(window_.width)}, {"height", JsonValue::of(window_.height)}});
  loadLibrary_ = loadLibrary;
  engine_->launch();
}

std::uint64_t HeadlessPlatform::framesFor(double seconds) const {
  const double interval = Director::getInstance()->getAnimationInterval();
  if (!(seconds > 0.0) || !(interval > 0.0)) return 0;
  const double frames = std::round(seconds / interval);
  // Beyond what the count can hold the conversion would be undefined; the most frames there
  // are is what such a span asks for.
  constexpr double kBeyond = 18446744073709551616.0;  // 2^64
  if (!(frames < kBeyond)) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(frames);
}

void HeadlessPlatform::frames(int count) {
  if (count > 0) runFrames(static_cast<std::uint64_t>(count));
}

void HeadlessPlatform::advance(double seconds) {
  runFrames(framesFor(seconds));
}

void HeadlessPlatform::runFrames(std::uint64_t count) {
  Director* director = Director::getInstance();
  for (std::uint64_t i = 0; i < count; ++i) {
    // The interval is a float in the engine; time adds it up in double so that an hour of
    // frames does not drift.
    const double dt = static_cast<double>(director->getAnimationInterval());
    time_ += dt;
    if (!director->isAnimating()) continue;  // time passes, nothing moves
    ++frame_;
    trace_.setClock(time_, frame_);
    engine_->frame(dt);
  }
}

void HeadlessPlatform::touch(TouchPhase phase, const std::vector<Vec2>& viewPoints) {
  engine_->touch(phase, viewPoints);
}

void HeadlessPlatform::tap(Vec2 viewPoint) {
  engine_->tap(viewPoint);
}

void HeadlessPlatform::background() {
  engine_->background();
}

void HeadlessPlatform::foreground() {
  engine_->foreground();
}

void HeadlessPlatform::dump() {
  std::size_t count = 0;
  if (Scene* scene = Director::getInstance()->getRunningScene()) {
    const auto& children = scene->getChildren();
    for (std::size_t i = 0; i < children.size(); ++i) dumpNode(children[i], "", i, count);
  }
  trace_.emit("dump-end", {{"nodes", JsonValue::of(static_cast<long long>(count))}});
}

void HeadlessPlatform::dumpNode(Node* node, const std::string& parentPath, std::size_t order,
                                std::size_t& count) {
  const auto* sprite = dynamic_cast<const Sprite*>(node);
  const std::string picture = sprite != nullptr ? sprite->getPictureFile() : std::string();
  std::string segment = node->getName();
  if (segment.empty()) segment = picture.empty() ? "?" : picture;
  const std::string path = parentPath.empty() ? segment : parentPath + "/" + segment;
  const Size size = node->getContentSize();
  const Rect content{0.0f, 0.0f, size.width, size.height};

  trace_.emit(
      "node",
      {{"path", JsonValue::of(path)},
       {"name", JsonValue::of(node->getName())},
       {"picture", picture.empty() ? JsonValue::null() : JsonValue::of(picture)},
       {"x", JsonValue::of(node->getPositionX())},
       {"y", JsonValue::of(node->getPositionY())},
       {"scale_x", JsonValue::of(node->getScaleX())},
       {"scale_y", JsonValue::of(node->getScaleY())},
       {"rotation", JsonValue::of(node->getRotation())},
       {"visible", JsonValue::of(node->isVisible())},
       {"opacity", JsonValue::of(static_cast<int>(node->getOpacity()))},
       {"z", JsonValue::of(node->getLocalZOrder())},
       {"order", JsonValue::of(static_cast<long long>(order))},
       {"width", JsonValue::of(size.width)},
       {"height", JsonValue::of(size.height)},
       {"box", JsonValue::raw(boxJson(node->getBoundingBox()))},
       {"world_box", JsonValue::raw(boxJson(node->getNodeToWorldTransform().apply(content)))},
       {"actions", JsonValue::of(static_cast<long long>(node->getNumberOfRunningActions()))}});
  ++count;
  const auto& children = node->getChildren();
  for (std::size_t i = 0; i < children.size(); ++i) dumpNode(children[i], path, i, count);
}

void HeadlessPlatform::dumpStore() {
  std::string values = "{";
  bool first = true;
  for (const auto& [key, value] : store_->values()) {
    if (!first) values.push_back(',');
    first = false;
    values += jsonString(key);
    values += value ? ":true" : ":false";
  }
  values.push_back('}');
  trace_.emit("store-dump", {{"values", JsonValue::raw(values)}});
}

}  // namespace engine::headless
