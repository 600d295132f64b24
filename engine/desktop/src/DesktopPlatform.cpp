#include "engine/desktop/DesktopPlatform.h"

#include <SDL.h>
#include <unistd.h>

#include <time.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "engine/Engine.h"
#include "engine/FileStore.h"
#include "engine/desktop/DesktopAudio.h"
#include "engine/desktop/DesktopWindow.h"
#include "engine/desktop/Keys.h"
#include "engine/desktop/LogWriter.h"
#include "engine/desktop/PictureCache.h"
#include "engine/desktop/StorePath.h"

#ifndef PMP_CONTENT_DIR
#define PMP_CONTENT_DIR "content"
#endif

namespace engine::desktop {

namespace {

using script::Command;

constexpr const char* kOffscreenHint =
    " - for off-screen use run a script and save the frame: "
    "pocket-melody --script FILE --screenshot FILE.png";

// The other short sounds of the content (voice lines, clicks, the title's drop), after the
// ones the game asked for: a song is too long to keep decoded as an effect and is decoded when
// it is played.
std::vector<std::string> shortSounds(const std::string& root) {
  constexpr std::uintmax_t kShort = 150 * 1024;  // about ten seconds of compressed sound
  std::vector<std::string> out;
  std::error_code code;
  for (const auto& entry : std::filesystem::directory_iterator(root, code)) {
    const std::string extension = entry.path().extension().string();
    if ((extension != ".mp3" && extension != ".mp4") || !entry.is_regular_file(code)) continue;
    std::error_code sizeCode;
    const std::uintmax_t size = entry.file_size(sizeCode);
    if (!sizeCode && size < kShort) out.push_back(entry.path().filename().string());
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<std::string> pictures(const std::string& root) {
  std::vector<std::string> out;
  std::error_code code;
  for (const auto& entry : std::filesystem::directory_iterator(root, code)) {
    const std::string extension = entry.path().extension().string();
    if ((extension == ".png" || extension == ".jpg" || extension == ".jpeg") &&
        entry.is_regular_file(code)) {
      out.push_back(entry.path().string());
    }
  }
  std::sort(out.begin(), out.end());
  return out;
}

// The content/ folder nearest above the executable, else the one the build was made from.
std::string findContentDir() {
  std::error_code code;
  std::filesystem::path dir = std::filesystem::read_symlink("/proc/self/exe", code).parent_path();
  for (; !code && !dir.empty(); dir = dir.parent_path()) {
    if (std::filesystem::is_directory(dir / "content", code)) return (dir / "content").string();
    if (dir == dir.root_path()) break;
  }
  return PMP_CONTENT_DIR;
}

// A content folder must hold the game's pictures: an empty or unrelated folder would give a
// black window and a page of warnings.
bool holdsContent(const std::string& root) {
  return !pictures(root).empty();
}

std::string timestampedName() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char name[64];
  std::strftime(name, sizeof name, "pocket-melody-%Y%m%d-%H%M%S.png", &local);
  return name;
}

double msBetween(DesktopPlatform::Clock::time_point a, DesktopPlatform::Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

double secondsNow() {
  return std::chrono::duration<double>(DesktopPlatform::Clock::now().time_since_epoch()).count();
}

}  // namespace

long residentKb() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0;
  long resident = 0;
  statm >> pages >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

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
      started_(started),
      logWriter_(std::make_unique<LogWriter>(stderr)),
      input_(std::make_unique<TouchInput>()) {}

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
  if (!options_.script.empty()) {
    std::ifstream in(options_.script, std::ios::binary);
    if (!in || !isRegularFile(options_.script)) {
      std::fprintf(stderr, "pocket-melody: cannot read the script \"%s\"\n",
                   options_.script.c_str());
      return script::kExitMalformed;
    }
    std::stringstream text;
    text << in.rdbuf();
    scriptText_ = text.str();
    // The whole script is checked before the window opens; the player launches the game
    // itself, so a script may leave launch out.
    script::Runner check(*this);
    check.launchImplicitlyUnlessScripted(scriptText_);
    std::string message;
    if (const int status = check.checkText(scriptText_, message); status != 0) {
      std::fprintf(stderr, "%s\n", message.c_str());
      return status;
    }
    // The window's size is the script's, as the simulator's is.
    std::istringstream lines(scriptText_);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
      std::optional<Command> command;
      std::string error;
      if (script::parseLine(line, ++number, command, error) && command &&
          command->kind == Command::Kind::Window) {
        options_.size = command->window;
      }
    }
  }
  content_ = options_.content.empty() ? findContentDir() : options_.content;
  std::error_code code;
  if (!std::filesystem::is_directory(content_, code)) {
    std::fprintf(stderr,
                 "pocket-melody: no content folder at \"%s\" (choose one with --content DIR)\n",
                 content_.c_str());
    return script::kExitMalformed;
  }
  if (!holdsContent(content_)) {
    std::fprintf(stderr,
                 "pocket-melody: \"%s\" holds none of the game's pictures and sounds (choose the "
                 "content folder with --content DIR)\n",
                 content_.c_str());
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
  if (options_.script.empty()) {
    status = interactive();
  } else {
    if (options_.fast) {
      window_->stopWaitingForDisplay();
    } else {
      vsynced_ = window_->pacedByDisplay(engine_->animationInterval());
    }
    pacer_.start(secondsNow());
    script::Runner runner(*this);
    runner.launchImplicitlyUnlessScripted(scriptText_);
    std::string message;
    status = runner.runText(scriptText_, message);
    if (status != 0) {
      logWriter_->flush();
      std::fprintf(stderr, "%s\n", message.c_str());
    }
  }
  if (status == 0 && !options_.screenshot.empty() && !screenshot(options_.screenshot)) status = 1;
  if (options_.measure) report();
  logWriter_->flush();
  return status;
}

bool DesktopPlatform::setUp() {
  std::string storePath = options_.store.empty() ? defaultStorePath() : options_.store;
  std::string error;
  observer_ = std::make_unique<Observer>(*this, *logWriter_);
  if (!ensureParentDirectory(storePath, &error)) {
    // The game still runs; its settings then live for this session only.
    observer_->onWarning(error + ": settings are not kept");
  }
  store_ = std::make_unique<FileStore>(storePath);
  // A parent's choices from the command line, kept for the next runs.
  if (options_.playAlong) store_->setBoolForKey("PlayAlong", *options_.playAlong);
  if (options_.parentGate) store_->setBoolForKey("ParentGate", *options_.parentGate);
  if (options_.volume) store_->setFloatForKey("Volume", *options_.volume);
  if (options_.playAlong || options_.parentGate || options_.volume) store_->flush();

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
  // After the notes the game asks for (at launch), everything short is decoded ahead too.
  audio_->preloadEffects(shortSounds(content_));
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
  Director::getInstance()->setRenderer(&window_->drawing());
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
          window_->refreshViewport();
          engine_->redraw();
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
            engine_->redraw();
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
    input_->handle(event, *window_);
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

void DesktopPlatform::frame(double dt) {
  const Clock::time_point begin = Clock::now();
  const bool drew = engine_->frame(dt);
  if (screenshotWanted_) {
    screenshotWanted_ = false;
    if (screenshot(screenshotPath_)) {
      logWriter_->write("pocket-melody: screenshot written to " + screenshotPath_);
    }
  }
  // A frame in which nothing on screen changed presents nothing: the picture stands.
  if (drew) {
    window_->present();
    ++framesDrawn_;
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
  ++framesRun_;
  frameSecondsTotal_ += seconds;
  if (seconds > frameSecondsMax_) frameSecondsMax_ = seconds;
  if (!firstFrameShown_ && drew) {
    firstFrameShown_ = true;
    firstFrameMs_ = msBetween(started_, Clock::now());
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    firstFrameMonotonic_ = static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
    // What the first frame did not need comes after it: every picture is decoded while the
    // loading screen shows, so that no scene's first visit waits for them, and the sounds. The
    // picture worker starts first: a thread cannot start while the sound worker loads the
    // decoder's libraries.
    PictureCache::instance().preload(pictures(content_));
    audio_->holdWork(false);
    residentAtFirstFrameKb_ = residentKb();
    if (options_.verbose) {
      logWriter_->write(
          formatString("pocket-melody: first frame on screen %.1f ms after start", firstFrameMs_));
    }
  }
  if (options_.measure && framesRun_ % 600 == 0) {
    const long resident = residentKb();
    if (resident > residentPeakKb_) residentPeakKb_ = resident;
    if (framesRun_ % 36000 == 0) {  // every ten minutes of play at 60 frames a second
      std::printf("resident memory after %llu frames: %.1f MB\n",
                  static_cast<unsigned long long>(framesRun_),
                  static_cast<double>(resident) / 1024.0);
      std::fflush(stdout);
    }
  }
}

bool DesktopPlatform::screenshot(const std::string& path) {
  // Drawing again shows the frame as it is now, whatever the last present did to the buffer.
  window_->drawing().drawScene(Director::getInstance()->getRunningScene());
  std::string error;
  if (!window_->saveScreenshot(path, &error)) {
    logWriter_->flush();
    std::fprintf(stderr, "pocket-melody: screenshot failed: %s\n", error.c_str());
    return false;
  }
  // What the screenshot drew is not what the window shows: the next frame draws again.
  engine_->redraw();
  return true;
}

void DesktopPlatform::pace() {
  const double interval = engine_->animationInterval();
  const double deadline = pacer_.nextDeadline(secondsNow(), interval);
  const double wait = deadline - secondsNow();
  if (wait > 0.0) std::this_thread::sleep_for(std::chrono::duration<double>(wait));
}

int DesktopPlatform::interactive() {
  vsynced_ = window_->pacedByDisplay(engine_->animationInterval());
  if (options_.verbose) {
    logWriter_->write(std::string("pocket-melody: frames paced by ") +
                      (vsynced_ ? "the display's vertical sync" : "the clock"));
  }
  pacer_.start(secondsNow());
  for (;;) {
    if (!pumpEvents()) return 0;
    if (!engine_->animating()) {
      // In the background: no frames, no timers, no actions; wait for the window to return.
      SDL_WaitEventTimeout(nullptr, 100);
      pacer_.start(secondsNow());
      continue;
    }
    const double dt = pacer_.frameDelta(secondsNow(), engine_->animationInterval());
    const std::uint64_t drawnBefore = framesDrawn_;
    frame(dt);
    // A present that waits for the display paces the frame; one that did not happen does not.
    if (!vsynced_ || framesDrawn_ == drawnBefore) pace();
  }
}

bool DesktopPlatform::runFrames(std::uint64_t count) {
  for (std::uint64_t i = 0; i < count; ++i) {
    if (!pumpEvents()) return false;
    // In the background time passes, but no frame runs.
    if (!engine_->animating()) continue;
    const std::uint64_t drawnBefore = framesDrawn_;
    frame(engine_->animationInterval());
    // A present that waits for the display paces the frame; one that did not happen does not.
    if (!options_.fast && (!vsynced_ || framesDrawn_ == drawnBefore)) pace();
  }
  return true;
}

bool DesktopPlatform::supports(Command::Kind kind) const {
  switch (kind) {
    case Command::Kind::Preset:
    case Command::Kind::HostLacks:
    case Command::Kind::HostClassMissing:
    case Command::Kind::BridgeCallFromThread:
    case Command::Kind::Dump:
    case Command::Kind::DumpStore:
      return false;  // the simulator's test commands
    default:
      return true;
  }
}

int DesktopPlatform::perform(const Command& c, std::string& error) {
  bool going = true;
  switch (c.kind) {
    case Command::Kind::Window:  // took effect before the window opened
    case Command::Kind::Launch:  // the game was launched before the script started
      break;
    case Command::Kind::Advance: {
      std::uint64_t frames = 0;
      if (!script::framesForSeconds(c.seconds, engine_->animationInterval(), frames, error)) {
        return script::kExitMalformed;
      }
      going = runFrames(frames);
      break;
    }
    case Command::Kind::Frames:
      going = runFrames(c.frames);
      break;
    case Command::Kind::Touch:
      engine_->touch(c.phase, c.points);
      break;
    case Command::Kind::Tap:
      engine_->tap(c.points.front());
      break;
    case Command::Kind::Background:
      engine_->background();
      break;
    case Command::Kind::Foreground:
      engine_->foreground();
      break;
    case Command::Kind::Screenshot:
      if (!screenshot(c.text)) {
        error = "screenshot: cannot write " + c.text;
        return script::kExitFailed;
      }
      break;
    default:
      error = c.name + ": not run by this program";
      return script::kExitMalformed;
  }
  if (!going) {
    error = "the window was closed";
    return script::kExitFailed;
  }
  return 0;
}

void DesktopPlatform::report() {
  const long resident = residentKb();
  if (resident > residentPeakKb_) residentPeakKb_ = resident;
  std::printf("start to first frame: %.1f ms\n", firstFrameMs_);
  // For a measurement from outside, which also counts the loading before main().
  std::printf("first frame at %.6f\n", firstFrameMonotonic_);
  std::printf("frames: %llu (%llu drawn), update+draw+present mean %.3f ms, max %.3f ms\n",
              static_cast<unsigned long long>(framesRun_),
              static_cast<unsigned long long>(framesDrawn_),
              framesRun_ > 0 ? frameSecondsTotal_ * 1000.0 / static_cast<double>(framesRun_) : 0.0,
              frameSecondsMax_ * 1000.0);
  std::printf("resident memory: %.1f MB at the first frame, %.1f MB at the end, %.1f MB peak\n",
              static_cast<double>(residentAtFirstFrameKb_) / 1024.0,
              static_cast<double>(resident) / 1024.0,
              static_cast<double>(residentPeakKb_) / 1024.0);
}

}  // namespace engine::desktop
