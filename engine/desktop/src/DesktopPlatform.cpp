#include "engine/desktop/DesktopPlatform.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>

#include "engine/Content.h"
#include "engine/FileStore.h"
#include "engine/Log.h"
#include "engine/Observer.h"
#include "engine/Store.h"
#include "engine/desktop/ContentFolder.h"
#include "engine/desktop/DesktopAudio.h"
#include "engine/desktop/DesktopWindow.h"
#include "engine/desktop/Keys.h"
#include "engine/desktop/LogWriter.h"
#include "engine/desktop/PictureCache.h"
#include "engine/desktop/ScriptedRun.h"
#include "engine/desktop/StorePath.h"
#include "engine/script/Runner.h"

namespace engine::desktop {

namespace {

constexpr const char* kOffscreenHint =
    " - for off-screen use run a script and save the frame: "
    "pocket-melody --script FILE --screenshot FILE.png";

std::string timestampedName() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char name[64];
  std::strftime(name, sizeof name, "pocket-melody-%Y%m%d-%H%M%S.png", &local);
  return name;
}

double secondsNow() {
  return std::chrono::duration<double>(DesktopPlatform::Clock::now().time_since_epoch()).count();
}

}  // namespace

// The engine's reports: the view opens the window; the log goes to standard error through
// the writer thread, in order, off the path of whatever logged.
class DesktopPlatform::Observer : public EngineObserver {
 public:
  Observer(DesktopPlatform& platform, LogWriter& writer) : platform_(platform), writer_(writer) {}
  void onViewCreated(const std::string& title) override { platform_.onViewCreated(title); }
  void onLog(const std::string& text) override { writer_.write("log: " + text); }
  void onWarning(const std::string& text) override { writer_.write("warning: " + text); }

 private:
  DesktopPlatform& platform_;
  LogWriter& writer_;
};

DesktopPlatform::DesktopPlatform(DesktopOptions options, Game game, Clock::time_point started)
    : options_(std::move(options)),
      game_(std::move(game)),
      logWriter_(std::make_unique<LogWriter>(stderr)),
      input_(std::make_unique<TouchInput>()),
      measurement_(std::make_unique<FrameMeasurement>(started, options_.measure)) {}

DesktopPlatform::~DesktopPlatform() {
  tearDown();
}

Renderer* DesktopPlatform::renderer() {
  return window_ != nullptr ? &window_->drawing() : nullptr;
}

AudioEngine& DesktopPlatform::audio() {
  return *audio_;
}

KeyValueStore& DesktopPlatform::store() {
  return *store_;
}

EngineObserver& DesktopPlatform::observer() {
  return *observer_;
}

void DesktopPlatform::loadGame() {
  if (game_.load) game_.load();
}

int DesktopPlatform::run() {
  ScriptedRun script;
  const bool scripted = !options_.script.empty();
  if (scripted) {
    std::string message;
    int status = 0;
    if (!script.read(options_.script, message, status)) {
      std::fprintf(stderr, "%s\n", message.c_str());
      return status;
    }
    script.windowSize(options_.size);  // the window's size is the script's, as the simulator's
  }
  content_ = options_.content.empty() ? findContentFolder() : options_.content;
  if (std::string error; !checkContentFolder(content_, error)) {
    std::fprintf(stderr, "pocket-melody: %s\n", error.c_str());
    return script::kExitMalformed;
  }
  if (!setUp()) return 1;
  engine_->launch();
  if (window_ == nullptr && !windowFailed_) onViewCreated("My Game");
  if (windowFailed_) {
    logWriter_->flush();
    std::fprintf(stderr, "pocket-melody: %s\n", windowError_.c_str());
    return 1;
  }
  logWriter_->write(game_.keysHelp);
  int status = 0;
  if (!scripted) {
    status = interactive();
  } else {
    if (options_.fast) {
      window_->stopWaitingForDisplay();
    } else {
      vsynced_ = window_->pacedByDisplay(engine_->animationInterval());
    }
    std::string message;
    status = script.run(*this, message);
    if (status != 0) {
      logWriter_->flush();
      std::fprintf(stderr, "%s\n", message.c_str());
    }
  }
  if (status == 0 && !options_.screenshot.empty() && !screenshot(options_.screenshot)) status = 1;
  if (options_.measure) measurement_->report();
  logWriter_->flush();
  return status;
}

bool DesktopPlatform::setUp() {
  std::string storePath = options_.store.empty() ? defaultStorePath() : options_.store;
  std::string error;
  observer_ = std::make_unique<Observer>(*this, *logWriter_);
  if (!ensureParentFolder(storePath, &error)) {
    // The game still runs; its settings then live for this session only.
    observer_->onWarning(error + ": settings are not kept");
  }
  store_ = std::make_unique<FileStore>(storePath);

  if (std::getenv("SDL_VIDEODRIVER") == nullptr && std::getenv("DISPLAY") == nullptr &&
      std::getenv("WAYLAND_DISPLAY") == nullptr) {
    // Nothing to show a window on. A script runs off-screen without SDL probing for servers
    // that are not there; the interactive player says so once and stops.
    if (options_.script.empty()) {
      std::fprintf(stderr,
                   "pocket-melody: no display (DISPLAY and WAYLAND_DISPLAY are not set)%s\n",
                   kOffscreenHint);
      return false;
    }
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
  }

  scenePoints_ = options_.size;
  if (options_.fullscreen) {
    Size screen;
    if (DesktopWindow::desktopSizeInPoints(screen, &error)) {
      scenePoints_ = screen;
    } else {
      observer_->onWarning(
          formatString("%s: using %gx%g", error.c_str(), scenePoints_.width, scenePoints_.height));
    }
  }

  DesktopAudio::Options audioOptions;
  audioOptions.quietDeviceSearch = !options_.verbose;
  audio_ = std::make_unique<DesktopAudio>(audioOptions);
  audio_->holdWork(true);  // until the first frame is on screen
  if (options_.verbose && audio_->hasDevice()) {
    logWriter_->write(
        "pocket-melody: sound asked for 48000 Hz, float32, stereo, 256 frames; granted " +
        audio_->deviceDescription());
  }
  engine_ = std::make_unique<Engine>(*this);
  return true;
}

void DesktopPlatform::onViewCreated(const std::string& title) {
  if (window_ != nullptr || windowFailed_) {
    if (window_ != nullptr) window_->setTitle(title);
    return;
  }
  window_ = std::make_unique<DesktopWindow>();
  std::string error;
  DesktopWindow::Options windowOptions{scenePoints_, options_.fullscreen,
                                       options_.renderer == "gles2"};
  bool opened = window_->open(title, windowOptions, &error);
  const char* driver = SDL_GetCurrentVideoDriver();
  const bool invisible =
      opened && driver != nullptr &&
      (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
  if (invisible && options_.script.empty() && std::getenv("SDL_VIDEODRIVER") == nullptr) {
    // SDL fell back to an invisible window by itself: nobody would see the game.
    error = "no display";
    opened = false;
  }
  if (!opened) {
    window_.reset();
    window_ = std::make_unique<DesktopWindow>();
    std::string offscreenError;
    if (options_.script.empty() || !window_->openOffscreen(scenePoints_, &offscreenError)) {
      windowFailed_ = true;
      windowError_ = error + kOffscreenHint;
      window_.reset();
      return;
    }
    logWriter_->write("pocket-melody: " + error + ": running the script off-screen");
  }
  engine_->rendererChanged();
  engine_->resized(window_->outputPixels());
  // A high-DPI screen draws the pictures made at twice their size (the game's own are made
  // before any scene is built, so all of them come from the same set).
  const Size pixels = window_->outputPixels();
  if (scenePoints_.width > 0) setPixelsPerPoint(pixels.width / scenePoints_.width);
  if (options_.verbose) logWriter_->write("pocket-melody: " + window_->describe());
}

void DesktopPlatform::tearDown() {
  // The scenes and their textures go before the renderer they were uploaded to, and the
  // services after the engine that used them.
  engine_.reset();
  window_.reset();
  PictureCache::instance().waitForPreload();
  audio_.reset();
  store_.reset();
  if (logWriter_ != nullptr) logWriter_->flush();
  observer_.reset();
  SDL_Quit();
}

bool DesktopPlatform::pumpEvents() {
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) {
    if (event.type == SDL_QUIT) return false;
    if (event.type == SDL_WINDOWEVENT) {
      switch (event.window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_DISPLAY_CHANGED:
          engine_->resized(window_->outputPixels());
          break;
        case SDL_WINDOWEVENT_EXPOSED:
          engine_->redraw();
          break;
        case SDL_WINDOWEVENT_MINIMIZED:
          if (!minimised_) {
            minimised_ = true;
            engine_->background();
          }
          break;
        case SDL_WINDOWEVENT_RESTORED:
          if (minimised_) {
            minimised_ = false;
            engine_->foreground();
          }
          break;
        default:
          break;
      }
      continue;
    }
    if (event.type == SDL_KEYDOWN && event.key.repeat == 0) {
      onKey(event.key.keysym.scancode);
      continue;
    }
    input_->handle(event, *window_, *engine_);
  }
  return true;
}

void DesktopPlatform::onKey(int scancode) {
  if (scancode == SDL_SCANCODE_F12) {
    screenshotWanted_ = true;
    screenshotPath_ = timestampedName();
    return;
  }
  if (const auto key = gameKeyFor(scancode)) engine_->key(*key);
}

bool DesktopPlatform::frame(double dt) {
  const Clock::time_point begin = Clock::now();
  const bool drew = dt < 0.0 ? engine_->clockFrame(secondsNow()).present : engine_->frame(dt);
  if (screenshotWanted_) {
    screenshotWanted_ = false;
    if (screenshot(screenshotPath_)) {
      logWriter_->write("pocket-melody: screenshot written to " + screenshotPath_);
    }
  }
  // A frame in which nothing on screen changed presents nothing: the picture stands.
  if (drew) {
    window_->present();
    engine_->presented();
  }
  measurement_->frame(std::chrono::duration<double>(Clock::now() - begin).count(), drew);
  return drew;
}

// What the first frame did not need comes after it: the pictures the game wants ahead are
// decoded while the loading screen shows, so that no scene's first visit waits for them, and
// the sounds. The picture worker starts first.
void DesktopPlatform::afterFirstFrame() {
  measurement_->firstFrameShown();
  PictureCache::instance().preload(picturesToDecodeAhead(content_, true));
  // After the notes the game asked for at launch, every short sound it wants ahead too.
  audio_->preloadEffects(soundsToDecodeAhead(content_));
  audio_->holdWork(false);
  if (options_.verbose) {
    logWriter_->write(formatString("pocket-melody: first frame on screen %.1f ms after start",
                                   measurement_->firstFrameMs()));
  }
}

std::string languageOfLocale(const std::string& locale) {
  std::string tag = locale.substr(0, locale.find_first_of(".@"));
  if (tag.empty() || tag == "C" || tag == "POSIX") return {};
  for (char& c : tag) {
    if (c == '_') c = '-';
  }
  return tag;
}

std::string localeLanguage() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return languageOfLocale(value);
  }
  return {};
}

std::vector<std::string> DesktopPlatform::languages() const {
  const std::string tag = options_.language.empty() ? localeLanguage() : options_.language;
  if (tag.empty()) return {};
  return {tag};
}

// The rest of the pictures ahead, once the game has let go of its first screen.
void DesktopPlatform::decodeRestAhead() {
  PictureCache::instance().preload(picturesToDecodeAhead(content_, false));
}

bool DesktopPlatform::screenshot(const std::string& path) {
  // Drawing again shows the frame as it is now, whatever the last present did to the buffer.
  engine_->drawNow();
  std::string error;
  if (!window_->saveScreenshot(path, &error)) {
    logWriter_->flush();
    std::fprintf(stderr, "pocket-melody: screenshot failed: %s\n", error.c_str());
    return false;
  }
  return true;
}

void DesktopPlatform::sleepUntilNextFrame() {
  const double wait = engine_->nextFrameAt(secondsNow()) - secondsNow();
  if (wait > 0.0) std::this_thread::sleep_for(std::chrono::duration<double>(wait));
}

int DesktopPlatform::interactive() {
  vsynced_ = window_->pacedByDisplay(engine_->animationInterval());
  if (options_.verbose) {
    logWriter_->write(std::string("pocket-melody: frames paced by ") +
                      (vsynced_ ? "the display's vertical sync" : "the clock"));
  }
  for (;;) {
    if (!pumpEvents()) return 0;
    if (!engine_->animating()) {
      // In the background: no frames, no timers, no actions; wait for the window to return.
      SDL_WaitEventTimeout(nullptr, 100);
      continue;
    }
    // A present that waits for the display paces the frame; one that did not happen does not.
    if (!frame(-1.0) || !vsynced_) sleepUntilNextFrame();
  }
}

bool DesktopPlatform::runFrames(std::uint64_t count) {
  for (std::uint64_t i = 0; i < count; ++i) {
    if (!pumpEvents()) return false;
    // In the background time passes, but no frame runs.
    if (!engine_->animating()) continue;
    const bool drew = frame(engine_->animationInterval());
    // A present that waits for the display paces the frame; one that did not happen does not.
    if (!options_.fast && (!vsynced_ || !drew)) sleepUntilNextFrame();
  }
  return true;
}

}  // namespace engine::desktop
