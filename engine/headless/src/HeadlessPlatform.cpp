#include "engine/headless/HeadlessPlatform.h"

#include <cmath>
#include <limits>

#include "engine/Content.h"
#include "engine/Log.h"
#include "engine/headless/RecordingAudio.h"
#include "engine/headless/TracingStore.h"
#include "engine/trace/SceneDump.h"
#include "engine/trace/TraceObserver.h"

#ifndef PMP_CONTENT_DIR
#define PMP_CONTENT_DIR "content"
#endif

namespace engine::headless {

namespace {

class NullRenderer : public Renderer {
 public:
  void drawScene(Scene* /*scene*/) override {}
};

}  // namespace

HeadlessPlatform::HeadlessPlatform()
    : observer_(std::make_unique<trace::TraceObserver>(trace_)),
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
  engine_->resized(window_);  // the output is the view itself
}

void HeadlessPlatform::resizeWindow(float width, float height) {
  window_ = {width, height};
  engine_->viewResized(window_);
}

void HeadlessPlatform::setPixelsPerPoint(float ratio) {
  engine::setPixelsPerPoint(ratio);
}

void HeadlessPlatform::setContentRoot(const std::string& directory) {
  contentRoot_ = directory;
  engine::setContentRoot(directory);
}

void HeadlessPlatform::useFileStore(const std::string& path) {
  store_->useFile(path);
}

void HeadlessPlatform::useRenderer(Renderer* renderer) {
  drawing_ = renderer;
  engine_->rendererChanged();
}

void HeadlessPlatform::preset(const std::string& key, StoreValue value) {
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
  const double interval = engine_->animationInterval();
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
  for (std::uint64_t i = 0; i < count; ++i) {
    // The interval is a float in the engine; time adds it up in double so that an hour of
    // frames does not drift.
    const double dt = static_cast<double>(engine_->animationInterval());
    time_ += dt;
    if (!engine_->animating()) continue;  // time passes, nothing moves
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

// A back key the game does not take is the system's on a device (the toy leaves): the trace
// says so, and nothing more happens here.
void HeadlessPlatform::backKey() {
  const GameKey key{GameKey::Kind::Back, 0};
  if (!engine_->wantsKey(key)) {
    trace_.emit("key", {{"key", JsonValue::of("back")}, {"taken", JsonValue::of(false)}});
    return;
  }
  engine_->key(key);
}

void HeadlessPlatform::background() {
  engine_->background();
}

void HeadlessPlatform::foreground() {
  engine_->foreground();
}

void HeadlessPlatform::dump() {
  trace::dumpScene(trace_, engine_->runningScene());
}

void HeadlessPlatform::dumpStore() {
  std::string values = "{";
  bool first = true;
  for (const auto& [key, value] : store_->values()) {
    if (!first) values.push_back(',');
    first = false;
    values += trace::jsonString(key);
    values.push_back(':');
    values += storeValueText(value);
  }
  values.push_back('}');
  trace_.emit("store-dump", {{"values", JsonValue::raw(values)}});
}

}  // namespace engine::headless
