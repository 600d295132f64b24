// The browser platform: the engine on the page's animation frames, WebGL (OpenGL ES 2.0)
// through the shared renderer, pointer and touch input reported to the engine, Web Audio, the
// page's local storage, the host's calls handed to the page, and the trace of the protocol when
// the page asks for it (?trace).
#include "engine/web/WebPlatform.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/Audio.h"
#include "engine/Content.h"
#include "engine/Engine.h"
#include "engine/Host.h"
#include "engine/Log.h"
#include "engine/Observer.h"
#include "engine/Platform.h"
#include "engine/Store.h"
#include "engine/gles2/Gles2Renderer.h"
#include "engine/gles2/Pictures.h"
#include "engine/trace/CallEvents.h"
#include "engine/trace/SceneDump.h"
#include "engine/trace/Trace.h"
#include "engine/trace/TraceObserver.h"

// --- the page's side ------------------------------------------------------------------------
// In JavaScript, in page.js beside this file (emscripten's --js-library).
extern "C" {
int pmp_option(const char* name);
int pmp_text_option(const char* name, char* buffer, int size);
double pmp_level_option(const char* name);
void pmp_trace_line(const char* line);
void pmp_console(int warning, const char* line);
double pmp_css_width();
double pmp_css_height();
double pmp_pixel_ratio();
void pmp_set_canvas_pixels(int w, int h);
int pmp_store_get(const char* key, char* out, int size);
int pmp_store_set(const char* key, const char* value);
void pmp_host_call(const char* method);
void pmp_audio_start(float guardCeilingDb, float guardWindow, float guardAttack,
                     float guardReleaseDbPerSecond);
void pmp_audio_decode(const char* file);
double pmp_audio_play(const char* file, int loop, float pitch, float pan, float gain);
void pmp_audio_stop_effects();
void pmp_audio_music(const char* file, int loop);
void pmp_audio_music_control(int op);
void pmp_audio_hidden(int hidden);
void pmp_audio_volume(float level);
void pmp_stay_in();
int pmp_audio_music_playing();
void pmp_export_api();
void pmp_mark_ready();
void pmp_frame_loop(int on);
void pmp_frame_time(double ms);
}

namespace engine::web {

namespace {

using engine::trace::JsonValue;
using engine::trace::Trace;

// The page's log: the console, and the trace when there is one.
class ConsoleObserver : public EngineObserver {
 public:
  void onLog(const std::string& text) override { pmp_console(0, ("log: " + text).c_str()); }
  void onWarning(const std::string& text) override { pmp_console(1, ("warning: " + text).c_str()); }
};

// The trace's observer, with the console besides.
class TracingConsoleObserver : public trace::TraceObserver {
 public:
  using TraceObserver::TraceObserver;
  void onWarning(const std::string& text) override {
    TraceObserver::onWarning(text);
    pmp_console(1, ("warning: " + text).c_str());
  }
};

class WebAudio : public AudioEngine {
 public:
  // The page's output is guarded and limited as the mixer's is, with the same targets.
  explicit WebAudio(Trace* trace) : trace_(trace), events_(trace) {
    pmp_audio_start(kGuardCeilingDb, static_cast<float>(kGuardWindowSeconds),
                    static_cast<float>(kGuardAttackSeconds),
                    static_cast<float>(kGuardReleaseDbPerSecond));
  }
  unsigned playEffect(const std::string& file, bool loop, float pitch, float pan,
                      float gain) override {
    events_.playEffect(file, loop, pitch, pan, gain);
    const double delay = pmp_audio_play(file.c_str(), loop ? 1 : 0, pitch, pan, gain);
    if (trace_ != nullptr && delay >= 0.0) {
      trace_->emit("sound-start",
                   {{"file", JsonValue::of(file)}, {"delay_ms", JsonValue::of(delay)}});
    }
    return next_++;
  }
  void stopAllEffects() override {
    events_.stopAllEffects();
    pmp_audio_stop_effects();
  }
  void playBackgroundMusic(const std::string& file, bool loop) override {
    events_.playMusic(file, loop);
    pmp_audio_music(file.c_str(), loop ? 1 : 0);
  }
  void stopBackgroundMusic(bool) override {
    events_.stopMusic();
    pmp_audio_music_control(0);
  }
  void pauseBackgroundMusic() override {
    events_.pauseMusic();
    pmp_audio_music_control(1);
  }
  void resumeBackgroundMusic() override {
    events_.resumeMusic();
    pmp_audio_music_control(2);
  }
  bool isBackgroundMusicPlaying() override {
    const bool playing = pmp_audio_music_playing() != 0;
    events_.isMusicPlaying(playing);
    return playing;
  }
  void preloadEffects(const std::vector<std::string>& files) override {
    for (const std::string& file : files) pmp_audio_decode(file.c_str());
  }
  void setVolume(float level) override {
    events_.setVolume(level);
    pmp_audio_volume(level * kLoudestGain);
  }

 private:
  Trace* trace_;
  trace::AudioCallEvents events_;
  unsigned next_ = 1;
};

// The game's requests go to the page: its hooks (window.pocketMelody.hooks), the browser's
// share sheet, or the console. The trace has the "host" event of each, as the simulator's.
class PageHost : public Host {
 public:
  explicit PageHost(Trace* trace) : trace_(trace) {}
  void call(const HostRequest& request) override {
    if (trace_ != nullptr) {
      trace_->emit("host",
                   {{"method", JsonValue::of(request.method)}, {"thread", JsonValue::of("main")}});
    }
    pmp_host_call(request.method);
  }

 private:
  Trace* trace_;
};

// The page's local storage (each of the game's keys as a key of its own), or, with ?store=fresh, a
// store that starts empty and forgets at the end. Values are written out on flush; a storage that
// refuses them leaves them in memory for the next flush, with one warning.
class PageStore : public KeyValueStore {
 public:
  PageStore(Trace* trace, bool fresh) : events_(trace), fresh_(fresh) {}
  bool getBoolForKey(const std::string& key, bool defaultValue) override {
    const bool result = storedOr(valuesWith(key), key, defaultValue, otherKind_);
    events_.getBool(key, defaultValue, result);
    return result;
  }
  void setBoolForKey(const std::string& key, bool value) override {
    events_.setBool(key, value);
    values_[key] = value;
  }
  float getFloatForKey(const std::string& key, float defaultValue) override {
    const float result = storedOr(valuesWith(key), key, defaultValue, otherKind_);
    events_.getFloat(key, defaultValue, result);
    return result;
  }
  void setFloatForKey(const std::string& key, float value) override {
    events_.setFloat(key, value);
    if (storableNumber(key, value)) values_[key] = value;
  }
  void flush() override {
    events_.flush();
    if (fresh_) return;
    bool written = true;
    for (const auto& [key, value] : values_) {
      written = pmp_store_set(key.c_str(), storeValueText(value).c_str()) == 1 && written;
    }
    if (!written && !warned_) {
      warned_ = true;
      warning("the browser's storage refuses the settings; they are kept while the page is open");
    }
  }
  void preset(const std::string& key, StoreValue value) { values_[key] = value; }

 private:
  // The values, with key read from the page's storage first when this page has not yet.
  const StoreValues& valuesWith(const std::string& key) {
    if (fresh_ || values_.count(key) != 0) return values_;
    char text[64];
    StoreValue stored;
    if (pmp_store_get(key.c_str(), text, sizeof text) == 1 && parseStoreValue(text, stored)) {
      values_[key] = stored;
    }
    return values_;
  }

  trace::StoreCallEvents events_;
  bool fresh_;
  bool warned_ = false;
  StoreValues values_;
  std::set<std::string> otherKind_;
};

}  // namespace

class WebPlatform::Impl : public Platform {
 public:
  explicit Impl(std::function<void()> loadGame)
      : tracing_(pmp_option("tracing") != 0),
        observer_(tracing_ ? std::unique_ptr<EngineObserver>(
                                 std::make_unique<TracingConsoleObserver>(trace_))
                           : std::make_unique<ConsoleObserver>()),
        audio_(tracing_ ? &trace_ : nullptr),
        store_(tracing_ ? &trace_ : nullptr, pmp_option("freshStore") != 0),
        host_(tracing_ ? &trace_ : nullptr),
        renderer_(&gles2::decodePicture),
        loadGame_(std::move(loadGame)) {
    trace_.setKeepEvents(false);
    if (tracing_) trace_.setWriter([](const std::string& line) { pmp_trace_line(line.c_str()); });
  }

  bool start() {
    ratio_ = static_cast<float>(pmp_pixel_ratio());
    view_ = cssSize();  // the game lays itself out for the page as it is at launch
    // The page fetched the pictures for this many pixels a point (the same rule as the page's).
    setPixelsPerPoint(ratio_);
    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    attributes.alpha = EM_FALSE;
    attributes.antialias = EM_FALSE;
    attributes.majorVersion = 1;
    context_ = emscripten_webgl_create_context("#canvas", &attributes);
    if (context_ <= 0 ||
        emscripten_webgl_make_context_current(context_) != EMSCRIPTEN_RESULT_SUCCESS) {
      pmp_console(1, "warning: no WebGL: nothing can be drawn");
      return false;
    }
    std::string error;
    if (!renderer_.init(&error)) {
      pmp_console(1, ("warning: " + error).c_str());
      return false;
    }
    engine_ = std::make_unique<Engine>(*this);
    fit();
    trace_.setClock(0.0, 0);
    trace_.emit("launch",
                {{"width", JsonValue::of(view_.width)}, {"height", JsonValue::of(view_.height)}});
    engine_->launch();
    listen();
    pmp_export_api();
    pmp_mark_ready();
    requestFrames();  // the first frame loop
    return true;
  }

  // --- the platform contract ---
  Size viewSize() const override { return view_; }
  std::string contentRoot() const override { return "/content"; }
  Renderer* renderer() override { return &renderer_; }
  AudioEngine& audio() override { return audio_; }
  KeyValueStore& store() override { return store_; }
  EngineObserver& observer() override { return *observer_; }
  void loadGame() override {
    if (loadGame_) loadGame_();
  }
  // A page is what a parent hands to a child: its first run starts guarded.
  bool handsToChild() const override { return true; }
  // The page fetches the menu's content and the rest after the game has started, and says
  // when each has come (window.pocketMelody.menuArrived, .restArrived).
  bool contentArrived(const std::string& part) const override {
    if (part == "menu") return pmp_option("menuArrived") != 0;
    if (part == "rest") return pmp_option("restArrived") != 0;
    return true;
  }
  // The language the page chose from the browser's (navigator.languages), the one whose words
  // it fetched.
  std::vector<std::string> languages() const override {
    char tag[64] = {};
    const int length = pmp_text_option("language", tag, static_cast<int>(sizeof tag));
    if (length <= 0) return {};
    return {std::string(tag, static_cast<std::size_t>(length))};
  }
  Host& host() override { return host_; }
  // The trace's clock follows the frames: the page's clock since launch.
  void frameStarts(double displayTime) override {
    if (launchedAt_ < 0.0) launchedAt_ = displayTime - engine_->animationInterval();
    trace_.setClock(displayTime - launchedAt_, ++frames_);
  }
  // Frames again: the browser's animation frames, unless a loop runs.
  void requestFrames() override {
    if (looping_ || engine_ == nullptr) return;
    looping_ = true;
    pmp_frame_loop(1);
    emscripten_request_animation_frame_loop(&Impl::onAnimationFrame, this);
  }

  Vec2 viewToClient(Vec2 view) const {
    const Vec2 pixel = engine_->viewToPixel(view);
    return {pixel.x / ratio_, pixel.y / ratio_};
  }
  void dump() { trace::dumpScene(trace_, engine_->runningScene()); }

 private:
  static Size cssSize() {
    return {static_cast<float>(pmp_css_width()), static_cast<float>(pmp_css_height())};
  }
  // The canvas at the page's size and the device's pixels.
  void fit() {
    const Size css = cssSize();
    ratio_ = static_cast<float>(pmp_pixel_ratio());
    const Size pixels{std::round(css.width * ratio_), std::round(css.height * ratio_)};
    pmp_set_canvas_pixels(static_cast<int>(pixels.width), static_cast<int>(pixels.height));
    engine_->resized(pixels);
  }

  Vec2 clientToPixel(double x, double y) const {
    return {static_cast<float>(x) * ratio_, static_cast<float>(y) * ratio_};
  }

  // While the game keeps the child in (its parent gate is on), the first touch asks the browser
  // to keep the page whole and awake.
  void firstTouch() {
    if (touched_) return;
    touched_ = true;
    if (engine_->keepsChildIn()) pmp_stay_in();
  }

  void listen();
  static EM_BOOL onAnimationFrame(double timeMs, void* self);
  static EM_BOOL onTouch(int type, const EmscriptenTouchEvent* event, void* self);
  static EM_BOOL onMouse(int type, const EmscriptenMouseEvent* event, void* self);
  static EM_BOOL onKey(int type, const EmscriptenKeyboardEvent* event, void* self);
  static EM_BOOL onResize(int type, const EmscriptenUiEvent* event, void* self);
  static EM_BOOL onVisibility(int type, const EmscriptenVisibilityChangeEvent* event, void* self);

  Trace trace_;
  bool tracing_;
  std::unique_ptr<EngineObserver> observer_;
  WebAudio audio_;
  PageStore store_;
  PageHost host_;
  gles2::Gles2Renderer renderer_;
  std::function<void()> loadGame_;
  std::unique_ptr<Engine> engine_;
  EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context_ = 0;
  Size view_{1136.0f, 640.0f};
  float ratio_ = 1.0f;
  bool touched_ = false;
  bool looping_ = false;  // an animation-frame loop is running
  std::uint64_t frames_ = 0;
  double launchedAt_ = -1.0;  // the page's clock at launch, in seconds
};

void WebPlatform::Impl::listen() {
  const char* canvas = "#canvas";
  emscripten_set_touchstart_callback(canvas, this, EM_TRUE, &Impl::onTouch);
  emscripten_set_touchmove_callback(canvas, this, EM_TRUE, &Impl::onTouch);
  emscripten_set_touchend_callback(canvas, this, EM_TRUE, &Impl::onTouch);
  emscripten_set_touchcancel_callback(canvas, this, EM_TRUE, &Impl::onTouch);
  emscripten_set_mousedown_callback(canvas, this, EM_TRUE, &Impl::onMouse);
  emscripten_set_mousemove_callback(canvas, this, EM_TRUE, &Impl::onMouse);
  emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, &Impl::onMouse);
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, &Impl::onKey);
  emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_FALSE, &Impl::onResize);
  emscripten_set_visibilitychange_callback(this, EM_FALSE, &Impl::onVisibility);
}

// The engine's frame on the browser's animation frames, with the virtual time of the trace
// following the frames.
EM_BOOL WebPlatform::Impl::onAnimationFrame(double timeMs, void* self) {
  auto& p = *static_cast<Impl*>(self);
  const double before = emscripten_get_now();
  const Engine::FrameResult frame = p.engine_->displayFrame(timeMs / 1000.0);
  if (frame.present) p.engine_->presented();  // the browser shows what was drawn
  pmp_frame_time(emscripten_get_now() - before);
  // Nothing moves: no more animation frames until the engine asks again. A page without a frame
  // loop costs nothing, and the browser hands it a touch at once.
  if (!frame.callAgain) {
    p.looping_ = false;
    pmp_frame_loop(0);
    return EM_FALSE;
  }
  return EM_TRUE;
}

EM_BOOL WebPlatform::Impl::onTouch(int type, const EmscriptenTouchEvent* event, void* self) {
  auto& p = *static_cast<Impl*>(self);
  std::vector<std::pair<long long, Vec2>> moved;
  for (int i = 0; i < event->numTouches; ++i) {
    const EmscriptenTouchPoint& t = event->touches[i];
    if (!t.isChanged) continue;
    const Vec2 pixel =
        p.clientToPixel(static_cast<double>(t.targetX), static_cast<double>(t.targetY));
    switch (type) {
      case EMSCRIPTEN_EVENT_TOUCHSTART:
        p.firstTouch();
        p.engine_->fingerDown(t.identifier, pixel);
        break;
      case EMSCRIPTEN_EVENT_TOUCHMOVE:
        moved.emplace_back(t.identifier, pixel);
        break;
      default:
        p.engine_->fingerUp(t.identifier, pixel);
        break;
    }
  }
  if (!moved.empty()) p.engine_->fingersMoved(moved);
  return EM_TRUE;  // no scrolling, zooming or mouse emulation under a child's fingers
}

EM_BOOL WebPlatform::Impl::onMouse(int type, const EmscriptenMouseEvent* event, void* self) {
  auto& p = *static_cast<Impl*>(self);
  const Vec2 pixel =
      p.clientToPixel(static_cast<double>(event->targetX), static_cast<double>(event->targetY));
  if (type == EMSCRIPTEN_EVENT_MOUSEDOWN && event->button == 0) {
    p.firstTouch();
    p.engine_->mouse(Engine::MouseAction::Down, pixel);
  } else if (type == EMSCRIPTEN_EVENT_MOUSEMOVE) {
    p.engine_->mouse(Engine::MouseAction::Move, pixel);
  } else if (type == EMSCRIPTEN_EVENT_MOUSEUP) {
    p.engine_->mouse(Engine::MouseAction::Up, pixel);
  }
  return EM_TRUE;
}

// The desktop player's keyboard row, by place on the keyboard: A S D F G H J K L ; ' and Esc.
EM_BOOL WebPlatform::Impl::onKey(int, const EmscriptenKeyboardEvent* event, void* self) {
  auto& p = *static_cast<Impl*>(self);
  if (event->repeat) return EM_TRUE;
  static const char* const kRow[] = {"KeyA", "KeyS", "KeyD", "KeyF",      "KeyG", "KeyH",
                                     "KeyJ", "KeyK", "KeyL", "Semicolon", "Quote"};
  const std::string code = event->code;
  if (code == "Escape") {
    p.engine_->key({GameKey::Kind::Back, 0});
    return EM_TRUE;
  }
  for (int i = 0; i < 11; ++i) {
    if (code == kRow[i]) {
      p.engine_->key({GameKey::Kind::Row, i + 1});
      return EM_TRUE;
    }
  }
  return EM_FALSE;
}

EM_BOOL WebPlatform::Impl::onResize(int, const EmscriptenUiEvent*, void* self) {
  static_cast<Impl*>(self)->fit();
  return EM_FALSE;
}

EM_BOOL WebPlatform::Impl::onVisibility(int, const EmscriptenVisibilityChangeEvent* event,
                                        void* self) {
  auto& p = *static_cast<Impl*>(self);
  if (event->hidden) {
    p.engine_->background();
    pmp_audio_hidden(1);
  } else {
    p.engine_->foreground();
    pmp_audio_hidden(0);
  }
  return EM_FALSE;
}

namespace {
WebPlatform::Impl* running = nullptr;
}

WebPlatform::WebPlatform(std::function<void()> loadGame)
    : impl_(std::make_unique<Impl>(std::move(loadGame))) {
  running = impl_.get();
}

WebPlatform::~WebPlatform() {
  running = nullptr;
}

bool WebPlatform::start() {
  return impl_->start();
}

bool WebPlatform::pageOption(const char* name) {
  return pmp_option(name) != 0;
}

std::optional<float> WebPlatform::pageLevel(const char* name) {
  const double level = pmp_level_option(name);
  return level >= 0.0 ? std::optional<float>(static_cast<float>(level)) : std::nullopt;
}

}  // namespace engine::web

extern "C" {

EMSCRIPTEN_KEEPALIVE double pmp_view_to_client_x(double x, double y) {
  return engine::web::running != nullptr
             ? engine::web::running->viewToClient({static_cast<float>(x), static_cast<float>(y)}).x
             : 0.0;
}

EMSCRIPTEN_KEEPALIVE double pmp_view_to_client_y(double x, double y) {
  return engine::web::running != nullptr
             ? engine::web::running->viewToClient({static_cast<float>(x), static_cast<float>(y)}).y
             : 0.0;
}

EMSCRIPTEN_KEEPALIVE void pmp_dump() {
  if (engine::web::running != nullptr) engine::web::running->dump();
}

}  // extern "C"
