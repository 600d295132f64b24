// The browser platform: the engine on the page's animation frames, WebGL (OpenGL ES 2.0)
// through the shared renderer, pointer and touch input through the shared touch bookkeeping,
// Web Audio, the page's local storage, the host's calls answered by the stand-in VM and
// handed to the page, and the trace of the protocol when the page asks for it (?trace).
#include "engine/web/WebPlatform.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/Platform.h"
#include "engine/TouchTracker.h"
#include "engine/Viewport.h"
#include "engine/gles2/Gles2Renderer.h"
#include "engine/gles2/Pictures.h"
#include "engine/trace/CallEvents.h"
#include "engine/trace/SceneDump.h"
#include "engine/headless/StandInHost.h"
#include "engine/trace/Trace.h"
#include "engine/trace/TraceObserver.h"
#include "engine/jni/AndroidLog.h"

// --- the page's side ------------------------------------------------------------------------
// In JavaScript, in page.js beside this file (emscripten's --js-library).
extern "C" {
int pmp_option(const char* name);
double pmp_volume_option();
void pmp_trace_line(const char* line);
void pmp_console(int warning, const char* line);
double pmp_css_width();
double pmp_css_height();
double pmp_pixel_ratio();
void pmp_set_canvas_pixels(int w, int h);
int pmp_store_get(const char* key, char* out, int size);
int pmp_store_set(const char* key, const char* value);
void pmp_host_call(const char* method);
void pmp_audio_start();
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
  explicit WebAudio(Trace* trace) : trace_(trace), events_(trace) { pmp_audio_start(); }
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

// The page's local storage ("SoundOn", "PlayAlong", "ParentGate", "Volume" as their own keys),
// or, with ?store=fresh, a store that starts empty and forgets at the end. Values are written
// out on flush; a storage that refuses them leaves them in memory for the next flush, with one
// warning.
class PageStore : public KeyValueStore {
 public:
  PageStore(Trace* trace, bool fresh) : events_(trace), fresh_(fresh) {}
  bool getBoolForKey(const std::string& key, bool defaultValue) override {
    const bool result = storedOr(valuesWith(key), key, defaultValue);
    events_.getBool(key, defaultValue, result);
    return result;
  }
  void setBoolForKey(const std::string& key, bool value) override {
    events_.setBool(key, value);
    values_[key] = value;
  }
  float getFloatForKey(const std::string& key, float defaultValue) override {
    const float result = storedOr(valuesWith(key), key, defaultValue);
    events_.getFloat(key, defaultValue, result);
    return result;
  }
  void setFloatForKey(const std::string& key, float value) override {
    events_.setFloat(key, value);
    values_[key] = value;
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
};

}  // namespace

class WebPlatform::Impl : public Platform {
 public:
  explicit Impl(headless::HostActivity activity)
      : tracing_(pmp_option("tracing") != 0),
        observer_(tracing_ ? std::unique_ptr<EngineObserver>(
                                 std::make_unique<TracingConsoleObserver>(trace_))
                           : std::make_unique<ConsoleObserver>()),
        audio_(tracing_ ? &trace_ : nullptr),
        store_(tracing_ ? &trace_ : nullptr, pmp_option("freshStore") != 0),
        renderer_(&gles2::decodePicture) {
    trace_.setKeepEvents(false);
    if (tracing_) trace_.setWriter([](const std::string& line) { pmp_trace_line(line.c_str()); });
    // The page's ?play-along and ?volume=X are the parent's switches, as the player's
    // --play-along and --volume.
    const bool playAlong = pmp_option("playAlong") != 0;
    const double level = pmp_volume_option();
    if (playAlong) store_.setBoolForKey("PlayAlong", true);
    if (level >= 0.0) store_.setFloatForKey("Volume", static_cast<float>(level));
    if (playAlong || level >= 0.0) store_.flush();
    activity.onCall = [](const std::string& method) { pmp_host_call(method.c_str()); };
    host_ = std::make_unique<headless::StandInHost>(trace_, activity);
    // The stand-in VM hands the Android log to the trace; without one, to the console.
    if (!tracing_) {
      jni::setAndroidLogSink([](int priority, const char* tag, const char* text) {
        const char letter = jni::androidLogPriorityLetter(priority);
        const std::string line = std::string(1, letter) + "/" + tag + ": " + text;
        pmp_console(letter == 'W' || letter == 'E' || letter == 'F' ? 1 : 0, line.c_str());
      });
    }
  }

  bool start() {
    fit();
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
    trace_.setClock(0.0, 0);
    trace_.emit("launch",
                {{"width", JsonValue::of(view_.width)}, {"height", JsonValue::of(view_.height)}});
    engine_->launch();
    listen();
    pmp_export_api();
    pmp_mark_ready();
    wake();  // the first frame loop
    return true;
  }

  // --- the platform contract ---
  Size viewSize() const override { return view_; }
  std::string contentRoot() const override { return "/content"; }
  Renderer* renderer() override { return &renderer_; }
  AudioEngine& audio() override { return audio_; }
  KeyValueStore& store() override { return store_; }
  EngineObserver& observer() override { return *observer_; }
  void loadGame() override { host_->loadLibrary(); }
  // A page is what a parent hands to a child: its first run starts guarded.
  bool handsToChild() const override { return true; }

  Vec2 viewToClient(Vec2 view) const {
    const Vec2 pixel = viewport_.worldToPixel({view.x, view_.height - view.y});
    return {pixel.x / ratio_, pixel.y / ratio_};
  }
  void dump();

 private:
  // The canvas at the page's size and the device's pixels; the scene keeps the size it was laid
  // out for and is letterboxed into a new one.
  void fit() {
    const Size css{static_cast<float>(pmp_css_width()), static_cast<float>(pmp_css_height())};
    ratio_ = static_cast<float>(pmp_pixel_ratio());
    const Size pixels{std::round(css.width * ratio_), std::round(css.height * ratio_)};
    pmp_set_canvas_pixels(static_cast<int>(pixels.width), static_cast<int>(pixels.height));
    if (engine_ == nullptr) view_ = css;
    viewport_ = Viewport::fit(view_, pixels);
    renderer_.setViewport(viewport_, pixels);
    if (engine_ != nullptr) engine_->redraw();
  }

  Vec2 clientToView(double x, double y) const {
    return viewport_.pixelToView({static_cast<float>(x) * ratio_, static_cast<float>(y) * ratio_});
  }

  // While the game keeps the child in (its parent gate is on), the first touch asks the browser
  // to keep the page whole and awake.
  void firstTouch() {
    if (touched_) return;
    touched_ = true;
    if (engine_->keepsChildIn()) pmp_stay_in();
  }

  void dispatch(const std::optional<TouchTracker::Event>& event) {
    if (event) engine_->touch(event->phase, event->touches);
  }

  void listen();
  void wake();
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
  gles2::Gles2Renderer renderer_;
  std::unique_ptr<headless::StandInHost> host_;
  std::unique_ptr<Engine> engine_;
  EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context_ = 0;
  Size view_{1136.0f, 640.0f};
  Viewport viewport_;
  float ratio_ = 1.0f;
  TouchTracker fingers_;
  bool mouseDown_ = false;
  bool touched_ = false;
  bool looping_ = false;  // an animation-frame loop is running
  FramePacer pacer_;
  bool paced_ = false;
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

// One engine frame per animation frame at the game's interval (a faster display skips some),
// with the virtual time of the trace following the frames.
EM_BOOL WebPlatform::Impl::onAnimationFrame(double timeMs, void* self) {
  auto& p = *static_cast<Impl*>(self);
  const double now = timeMs / 1000.0;
  const double interval = p.engine_->animationInterval();
  if (!p.paced_) {
    p.pacer_.start(now - interval);  // the first animation frame is the game's first frame
    p.paced_ = true;
  }
  if (!p.pacer_.frameDue(now, interval)) return EM_TRUE;
  const double dt = p.pacer_.frameDelta(now, interval);
  if (!p.engine_->animating()) return EM_TRUE;
  if (p.launchedAt_ < 0.0) p.launchedAt_ = now - interval;
  p.trace_.setClock(now - p.launchedAt_, ++p.frames_);
  const double before = emscripten_get_now();
  p.engine_->frame(dt);
  pmp_frame_time(emscripten_get_now() - before);
  // Nothing moves: no more animation frames until the next input, showing or resize. A page
  // without a frame loop costs nothing, and the browser hands it a touch at once.
  if (p.engine_->idle()) {
    p.looping_ = false;
    pmp_frame_loop(0);
    return EM_FALSE;
  }
  return EM_TRUE;
}

// Something happened: frames again, paced afresh from the next animation frame.
void WebPlatform::Impl::wake() {
  if (looping_ || engine_ == nullptr) return;
  looping_ = true;
  paced_ = false;
  pmp_frame_loop(1);
  emscripten_request_animation_frame_loop(&Impl::onAnimationFrame, this);
}

EM_BOOL WebPlatform::Impl::onTouch(int type, const EmscriptenTouchEvent* event, void* self) {
  auto& p = *static_cast<Impl*>(self);
  std::vector<std::pair<long long, Vec2>> moved;
  for (int i = 0; i < event->numTouches; ++i) {
    const EmscriptenTouchPoint& t = event->touches[i];
    if (!t.isChanged) continue;
    const Vec2 view =
        p.clientToView(static_cast<double>(t.targetX), static_cast<double>(t.targetY));
    switch (type) {
      case EMSCRIPTEN_EVENT_TOUCHSTART:
        p.firstTouch();
        p.dispatch(p.fingers_.down(t.identifier, view));
        break;
      case EMSCRIPTEN_EVENT_TOUCHMOVE:
        moved.emplace_back(t.identifier, view);
        break;
      default:
        p.dispatch(p.fingers_.up(t.identifier, view));
        break;
    }
  }
  if (!moved.empty()) p.dispatch(p.fingers_.moved(moved));
  p.wake();
  return EM_TRUE;  // no scrolling, zooming or mouse emulation under a child's fingers
}

EM_BOOL WebPlatform::Impl::onMouse(int type, const EmscriptenMouseEvent* event, void* self) {
  auto& p = *static_cast<Impl*>(self);
  const Vec2 view =
      p.clientToView(static_cast<double>(event->targetX), static_cast<double>(event->targetY));
  constexpr long long kMouse = -1;  // the mouse is one finger
  if (type == EMSCRIPTEN_EVENT_MOUSEDOWN && event->button == 0 && !p.mouseDown_) {
    p.mouseDown_ = true;
    p.firstTouch();
    p.dispatch(p.fingers_.down(kMouse, view));
  } else if (type == EMSCRIPTEN_EVENT_MOUSEMOVE && p.mouseDown_) {
    p.dispatch(p.fingers_.moved({{kMouse, view}}));
  } else if (type == EMSCRIPTEN_EVENT_MOUSEUP && p.mouseDown_) {
    p.mouseDown_ = false;
    p.dispatch(p.fingers_.up(kMouse, view));
  }
  p.wake();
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
    p.wake();
    return EM_TRUE;
  }
  for (int i = 0; i < 11; ++i) {
    if (code == kRow[i]) {
      p.engine_->key({GameKey::Kind::Row, i + 1});
      p.wake();
      return EM_TRUE;
    }
  }
  return EM_FALSE;
}

EM_BOOL WebPlatform::Impl::onResize(int, const EmscriptenUiEvent*, void* self) {
  static_cast<Impl*>(self)->fit();
  static_cast<Impl*>(self)->wake();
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
    p.engine_->redraw();
    pmp_audio_hidden(0);
    p.wake();
  }
  return EM_FALSE;
}

namespace {
WebPlatform::Impl* running = nullptr;
}

// The simulator's dump, for tests in the browser: the same events.
void WebPlatform::Impl::dump() {
  trace::dumpScene(trace_, Director::getInstance()->getRunningScene());
}

WebPlatform::WebPlatform(headless::HostActivity activity)
    : impl_(std::make_unique<Impl>(std::move(activity))) {
  running = impl_.get();
}

WebPlatform::~WebPlatform() {
  running = nullptr;
}

bool WebPlatform::start() {
  return impl_->start();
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
