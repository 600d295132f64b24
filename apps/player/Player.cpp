/*
 * Runs the game in a desktop window, live or from a script. run checks the script and the content
 * folder, setUp registers the store, sound and observer with the engine, and launch starts the
 * game, whose first view comes back through the observer to open the window. After that
 * interactive or replay drives the loop: pumpEvents passes on SDL events, frame updates and
 * presents, and pace sleeps when the display does not set the rhythm. The engine is handed plain
 * pointers to objects the player owns, so tearDown unregisters them before freeing them.
 */
#include "Player.h"

#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "GameApplication.h"
#include "PlayerKeys.h"
#include "engine/Engine.h"
#include "engine/FileStore.h"
#include "engine/desktop/PictureCache.h"
#include "engine/desktop/StorePath.h"

namespace {

// The recorded notes of both instruments, decoded before the first key can be struck.
const std::vector<std::string>& noteFiles() {
  // The lambda runs once, on the first call, and gives 16 names, from piano_white_key1.mp3 to
  // xylophone_sound8.mp3. Later calls return the same vector.
  static const std::vector<std::string> files = [] {
    std::vector<std::string> out;
    for (int n = 1; n <= 8; ++n) {
      out.push_back("piano_white_key" + std::to_string(n) + ".mp3");
      out.push_back("xylophone_sound" + std::to_string(n) + ".mp3");
    }
    return out;
  }();
  return files;
}

// The other short sounds of the content (voice lines, clicks, the title's drop), after the
// notes: a song is too long to keep decoded as an effect and is decoded when it is played.
std::vector<std::string> shortSounds(const std::vector<std::string>& already) {
  constexpr std::uintmax_t kShort = 150 * 1024;  // about ten seconds of compressed sound
  std::vector<std::string> out;
  std::error_code code;
  // With an error_code the iterator is simply at its end when the folder cannot be opened, so the
  // list comes back empty.
  for (const auto& entry : std::filesystem::directory_iterator(engine::contentRoot(), code)) {
    const std::string name = entry.path().filename().string();
    const std::string extension = entry.path().extension().string();
    // Names in the given list are skipped so that setUp does not ask for the same file twice. The
    // extension test is case-sensitive.
    if ((extension != ".mp3" && extension != ".mp4") ||
        std::find(already.begin(), already.end(), name) != already.end()) {
      continue;
    }
    std::error_code sizeCode;
    const std::uintmax_t size = entry.file_size(sizeCode);
    // The limit is 153600 bytes, and a file of exactly that size is left out, as is one whose size
    // cannot be read.
    if (!sizeCode && size < kShort) out.push_back(name);
  }
  return out;
}

// Joined straight onto an error message by setUp and onViewCreated, hence the leading dash and no
// newline.
constexpr const char* kOffscreenHint =
    " - for off-screen use run a script and save the frame: "
    "pocket-melody --script FILE --screenshot FILE.png";

// The same wording stands in playerKeys, and the keys it names are decided in onKey and
// keyboardTapPoint; a change to one has to be carried to the others.
constexpr const char* kHelp =
    "pocket-melody: mouse or touch to play; keys A S D F G H J K L ; ' strike keys 1-11; "
    "Esc taps the back button (with the settings closed it lies under the settings button, "
    "so the first Esc opens them); F12 saves a screenshot; close the window to quit";

// The search starts in the folder of the running executable, not the working directory. If the
// /proc link cannot be read the loop is not entered and the compiled-in path is returned
// unchecked; run tests whichever path it gets.
std::string findContentDir() {
  std::error_code code;
  std::filesystem::path dir = std::filesystem::read_symlink("/proc/self/exe", code).parent_path();
  for (; !code && !dir.empty(); dir = dir.parent_path()) {
    if (std::filesystem::is_directory(dir / "content", code)) return (dir / "content").string();
    if (dir == dir.root_path()) break;
  }
  return PMP_CONTENT_DIR;
}

// The name is exact to the second, so two saves within one second share it. It has no folder, so
// the file lands in the working directory.
std::string timestampedName() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char name[64];
  std::strftime(name, sizeof name, "pocket-melody-%Y%m%d-%H%M%S.png", &local);
  return name;
}

double msBetween(Player::Clock::time_point a, Player::Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

}  // namespace

// Takes the second number of statm, the resident pages, and turns it into kilobytes: with
// 4096-byte pages, 25000 pages give 100000. If the file cannot be opened the result is 0.
long residentKb() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0;
  long resident = 0;
  statm >> pages >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

class Player::Observer : public engine::EngineObserver {
 public:
  explicit Observer(Player& player) : player_(player) {}
  void onViewCreated(const std::string& title) override { player_.onViewCreated(title); }

 private:
  Player& player_;
};

Player::Player(PlayerOptions options, Clock::time_point started)
    : options_(std::move(options)), started_(started) {}

// Also runs after a failed start, when some members were never created; resetting an empty
// unique_ptr does nothing.
Player::~Player() {
  tearDown();
}

// Status 2 means unusable input (script or content folder), 1 a failure while starting or running.
// The script is parsed first, so a bad line ends the run before a window or sound device is
// opened.
int Player::run() {
  std::vector<sim::Command> script;
  if (!options_.script.empty()) {
    std::ifstream in(options_.script, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "pocket-melody: cannot read the script \"%s\"\n",
                   options_.script.c_str());
      return 2;
    }
    std::stringstream text;
    text << in.rdbuf();
    std::string error;
    if (!parseScript(text.str(), script, error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 2;
    }
    // Window commands act here, before setUp copies options_.size into scenePoints_. They override
    // --size, and the last of several wins.
    for (const sim::Command& c : script) {
      if (c.kind == sim::Command::Kind::Window) options_.size = c.window;
    }
  }
  const std::string content = options_.content.empty() ? findContentDir() : options_.content;
  std::error_code code;
  if (!std::filesystem::is_directory(content, code)) {
    std::fprintf(stderr,
                 "pocket-melody: no content folder at \"%s\" (choose one with --content DIR)\n",
                 content.c_str());
    return 2;
  }
  engine::setContentRoot(content);
  if (!setUp()) return 1;
  launch();
  // The window opens inside a callback that returns nothing, so its failure is picked up from this
  // flag. Past this point window_ is not null, which the frame loops and screenshot rely on.
  if (windowFailed_) {
    std::fprintf(stderr, "pocket-melody: %s\n", windowError_.c_str());
    return 1;
  }
  std::fprintf(stderr, "%s\n", kHelp);
  const int status = options_.script.empty() ? interactive() : replay(script);
  // window_ lives until the destructor, so the last scene can still be drawn after the loop has
  // ended. A failed save turns a successful run into status 1 and skips the report.
  if (status == 0 && !options_.screenshot.empty() && !screenshot(options_.screenshot)) return 1;
  if (options_.measure) report();
  return status;
}

bool Player::setUp() {
  // Every picture is decoded while the loading screen shows, so that no scene's first visit
  // waits for a decoder.
  std::vector<std::string> pictures;
  std::error_code code;
  for (const auto& entry : std::filesystem::directory_iterator(engine::contentRoot(), code)) {
    const std::string extension = entry.path().extension().string();
    if (extension == ".png" || extension == ".jpg" || extension == ".jpeg") {
      pictures.push_back(engine::contentPath(entry.path().filename().string()));
    }
  }
  engine::desktop::PictureCache::instance().preload(std::move(pictures));

  std::string storePath =
      options_.store.empty() ? engine::desktop::defaultStorePath() : options_.store;
  std::string error;
  if (!engine::desktop::ensureParentDirectory(storePath, &error)) {
    // The game still runs; its settings then live for this session only.
    engine::warning("%s: settings are not kept", error.c_str());
  }
  store_ = std::make_unique<engine::FileStore>(storePath);
  engine::KeyValueStore::setInstance(store_.get());

  // A driver named in SDL_VIDEODRIVER skips this check, since it may need neither display
  // variable.
  if (std::getenv("SDL_VIDEODRIVER") == nullptr && std::getenv("DISPLAY") == nullptr &&
      std::getenv("WAYLAND_DISPLAY") == nullptr) {
    // Nothing to show a window on. A script runs off-screen without SDL probing for servers
    // that are not there; the interactive player says so once and stops.
    if (options_.script.empty()) {
      std::fprintf(stderr,
                   "pocket-melody: no display (DISPLAY and WAYLAND_DISPLAY are not set)%s\n",
                   kOffscreenHint);
      return false;
    } else {
      // SDL reads this hint when its video part starts, so it has to be set before the desktop
      // size is asked for or a window opens.
      SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    }
  }

  // The director and the window opened later both take this size, so the game lays itself out for
  // the window it gets. If the screen cannot be queried, the requested size stays.
  scenePoints_ = options_.size;
  if (options_.fullscreen) {
    engine::Size screen;
    if (engine::desktop::DesktopWindow::desktopSizeInPoints(screen, &error)) {
      scenePoints_ = screen;
    } else {
      engine::warning("%s: using %gx%g", error.c_str(), scenePoints_.width, scenePoints_.height);
    }
  }
  engine::Director::getInstance()->setWinSize(scenePoints_);

  engine::desktop::DesktopAudio::Options audioOptions;
  audioOptions.quietDeviceSearch = !options_.verbose;
  audio_ = std::make_unique<engine::desktop::DesktopAudio>(audioOptions);
  engine::AudioEngine::setInstance(audio_.get());
  audio_->preloadEffects(noteFiles());
  audio_->preloadEffects(shortSounds(noteFiles()));
  if (options_.verbose && audio_->hasDevice()) {
    std::fprintf(stderr,
                 "pocket-melody: sound asked for 48000 Hz, float32, stereo, 256 frames; "
                 "granted %s\n",
                 audio_->deviceDescription().c_str());
  }

  // Registered before launch, because the game announces its view while it starts and the window
  // opens from that call.
  observer_ = std::make_unique<Observer>(*this);
  engine::setObserver(observer_.get());
  return true;
}

// The first call opens the window and installs its renderer; later ones change only the title, or
// do nothing after a failure. If opening fails, a script falls back to an off-screen window, while
// an interactive run records the error for run to print.
void Player::onViewCreated(const std::string& title) {
  if (window_ != nullptr || windowFailed_) {
    if (window_ != nullptr) window_->setTitle(title);
    return;
  }
  window_ = std::make_unique<engine::desktop::DesktopWindow>();
  std::string error;
  engine::desktop::DesktopWindow::Options windowOptions{scenePoints_, options_.fullscreen};
  bool opened = window_->open(title, windowOptions, &error);
  const char* driver = SDL_GetCurrentVideoDriver();
  const bool invisible =
      opened && driver != nullptr &&
      (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
  // A script does not need to be seen, and a driver the user named is respected, so both keep the
  // invisible window.
  if (invisible && options_.script.empty() && std::getenv("SDL_VIDEODRIVER") == nullptr) {
    // SDL fell back to an invisible window by itself: nobody would see the game.
    error = "no display";
    opened = false;
  }
  if (!opened) {
    // Destroys the failed window before the next is built; assignment alone would construct the
    // new one while the old still existed.
    window_.reset();
    window_ = std::make_unique<engine::desktop::DesktopWindow>();
    std::string offscreenError;
    if (options_.script.empty() || !window_->openOffscreen(scenePoints_, &offscreenError)) {
      windowFailed_ = true;
      windowError_ = error + kOffscreenHint;
      window_.reset();
      return;
    }
    std::fprintf(stderr, "pocket-melody: %s: running the script off-screen\n", error.c_str());
  }
  engine::Director::getInstance()->setRenderer(&window_->sceneRenderer());
  if (options_.verbose) std::fprintf(stderr, "pocket-melody: %s\n", window_->describe().c_str());
}

void Player::launch() {
  app_ = std::make_unique<GameApplication>();
  app_->initGLContextAttrs();
  app_->applicationDidFinishLaunching();
  // A game that creates no view has not triggered the observer, so the window is opened here;
  // otherwise the frame loop would meet a null window_.
  if (window_ == nullptr && !windowFailed_) onViewCreated("My Game");
}

void Player::tearDown() {
  engine::Director* director = engine::Director::getInstance();
  // The scenes and their textures go before the renderer they were uploaded to.
  director->reset();
  director->setRenderer(nullptr);
  app_.reset();
  window_.reset();
  // The picture decoding begun in setUp has to finish before the rest is taken down.
  engine::desktop::PictureCache::instance().waitForPreload();
  engine::AudioEngine::setInstance(nullptr);
  audio_.reset();
  engine::KeyValueStore::setInstance(nullptr);
  store_.reset();
  engine::setObserver(nullptr);
  observer_.reset();
  // SDL goes last, after the window and the sound have been destroyed.
  SDL_Quit();
}

// Handles all waiting events before a frame. A quit event returns at once and leaves later ones
// unread; both loops end on false.
bool Player::pumpEvents() {
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) {
    if (event.type == SDL_QUIT) return false;
    if (event.type == SDL_WINDOWEVENT) {
      switch (event.window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_DISPLAY_CHANGED:
          window_->refreshViewport();
          break;
        case SDL_WINDOWEVENT_MINIMIZED:
          if (!minimised_) {
            minimised_ = true;
            app_->applicationDidEnterBackground();
          }
          break;
        case SDL_WINDOWEVENT_RESTORED:
          // SDL also sends RESTORED when a maximised window returns to normal size; the flag keeps
          // the game from being told of a return without a departure.
          if (minimised_) {
            minimised_ = false;
            app_->applicationWillEnterForeground();
          }
          break;
        default:
          break;
      }
      continue;
    }
    // Auto-repeat is filtered out here, so holding a key down reaches onKey once.
    if (event.type == SDL_KEYDOWN && event.key.repeat == 0) {
      onKey(event.key.keysym.scancode);
      continue;
    }
    input_.handle(event, *window_);
  }
  return true;
}

// F12 only sets a flag, which frame acts on after its next update; several presses before that
// give one file. Another key becomes a tap if keyboardTapPoint finds a target for it.
void Player::onKey(int scancode) {
  if (scancode == SDL_SCANCODE_F12) {
    screenshotWanted_ = true;
    screenshotPath_ = timestampedName();
    return;
  }
  const auto point = keyboardTapPoint(scancode, engine::Director::getInstance()->getRunningScene());
  if (point) input_.tap(*point);
}

// The measured time covers the update, a pending screenshot and present, but not event handling or
// the sleep in pace.
void Player::frame(double dt) {
  const Clock::time_point begin = Clock::now();
  engine::Director::getInstance()->runFrame(dt);
  if (screenshotWanted_) {
    // Cleared before saving, so a failed save is not tried again on the next frame.
    screenshotWanted_ = false;
    if (screenshot(screenshotPath_)) {
      std::fprintf(stderr, "pocket-melody: screenshot written to %s\n", screenshotPath_.c_str());
    }
  }
  window_->present();
  const double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
  ++framesRun_;
  frameSecondsTotal_ += seconds;
  if (seconds > frameSecondsMax_) frameSecondsMax_ = seconds;
  if (!firstFrameShown_) {
    firstFrameShown_ = true;
    firstFrameMs_ = msBetween(started_, Clock::now());
    residentAtFirstFrameKb_ = residentKb();
    if (options_.verbose) {
      std::fprintf(stderr, "pocket-melody: first frame on screen %.1f ms after start\n",
                   firstFrameMs_);
    }
  }
  // Memory is sampled every 600 frames, ten seconds at 60 a second, so a short peak in between
  // goes unseen. 36000 is a multiple of 600, so the inner test can be met.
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

bool Player::screenshot(const std::string& path) {
  // Drawing again shows the frame as it is now, whatever the last present did to the buffer.
  engine::Director* director = engine::Director::getInstance();
  window_->sceneRenderer().drawScene(director->getRunningScene());
  std::string error;
  if (!window_->saveScreenshot(path, &error)) {
    std::fprintf(stderr, "pocket-melody: screenshot failed: %s\n", error.c_str());
    return false;
  }
  return true;
}

// The deadline is carried from frame to frame, so small sleeping errors do not add up. Say the
// interval is 16.7 ms and the deadline moves from 100 to 116.7: at 126.7 it is kept, the sleep
// returns at once and the next frames make up the 10 ms; at 166.7 it is more than one interval
// behind and becomes 166.7.
void Player::pace(Clock::time_point& deadline) {
  const auto interval = std::chrono::duration_cast<Clock::duration>(
      std::chrono::duration<double>(engine::Director::getInstance()->getAnimationInterval()));
  deadline += interval;
  const Clock::time_point now = Clock::now();
  // After a stall the schedule starts again from now instead of racing to catch up.
  if (deadline < now - interval) deadline = now;
  std::this_thread::sleep_until(deadline);
}

int Player::interactive() {
  engine::Director* director = engine::Director::getInstance();
  const bool vsynced = window_->pacedByDisplay(director->getAnimationInterval());
  if (options_.verbose) {
    std::fprintf(stderr, "pocket-melody: frames paced by %s\n",
                 vsynced ? "the display's vertical sync" : "the clock");
  }
  Clock::time_point last = Clock::now();
  Clock::time_point deadline = last;
  for (;;) {
    if (!pumpEvents()) return 0;
    if (!director->isAnimating()) {
      // In the background: no frames, no timers, no actions; wait for the window to return.
      SDL_WaitEventTimeout(nullptr, 100);
      last = deadline = Clock::now();
      continue;
    }
    const Clock::time_point now = Clock::now();
    const double interval = director->getAnimationInterval();
    // A stall (a dragged window, a busy machine) never turns into a jump of many frames.
    const double dt = std::min(std::chrono::duration<double>(now - last).count(), 3 * interval);
    last = now;
    frame(dt);
    if (!vsynced) pace(deadline);
  }
}

// Each frame advances by the game's own interval, not by measured time, so a script makes the same
// steps on a slow machine or with --fast. Closing the window early gives status 1.
int Player::replay(const std::vector<sim::Command>& script) {
  engine::Director* director = engine::Director::getInstance();
  auto* dispatcher = director->getEventDispatcher();
  Clock::time_point deadline = Clock::now();
  bool vsynced = false;
  if (options_.fast) {
    window_->stopWaitingForDisplay();
  } else {
    vsynced = window_->pacedByDisplay(director->getAnimationInterval());
  }
  // False means the window was closed. The deadline is shared by all calls, so pacing carries on
  // from one command to the next.
  auto runFrames = [&](std::uint64_t count) {
    for (std::uint64_t i = 0; i < count; ++i) {
      if (!pumpEvents()) return false;
      // In the background time passes, but no frame runs.
      if (!director->isAnimating()) continue;
      frame(director->getAnimationInterval());
      if (!options_.fast && !vsynced) pace(deadline);
    }
    return true;
  };
  for (const sim::Command& c : script) {
    bool going = true;
    switch (c.kind) {
      default:  // window and launch took effect before the start; the rest was refused
        break;
      case sim::Command::Kind::Advance: {
        // The count depends on the interval the game set, so it is checked here, as the
        // simulator does.
        const double frames = std::round(c.seconds / director->getAnimationInterval());
        if (!(frames >= 0.0) || frames > static_cast<double>(sim::kMostFrames)) {
          std::fprintf(stderr, "script:%d: advance: %g seconds are more than %llu frames\n", c.line,
                       c.seconds, static_cast<unsigned long long>(sim::kMostFrames));
          return 2;
        }
        going = runFrames(static_cast<std::uint64_t>(frames));
        break;
      }
      case sim::Command::Kind::Frames:
        going = runFrames(c.frames);
        break;
      case sim::Command::Kind::Touch: {
        std::vector<engine::Touch> touches;
        // A point's position in the command is its touch id, so a finger keeps its id across
        // commands only if the order of points stays the same.
        for (std::size_t i = 0; i < c.points.size(); ++i) {
          touches.emplace_back(static_cast<int>(i), c.points[i]);
        }
        dispatcher->dispatchTouches(c.phase, touches);
        break;
      }
      case sim::Command::Kind::Tap:
        input_.tap(c.points.front());
        break;
      case sim::Command::Kind::Background:
        app_->applicationDidEnterBackground();
        break;
      case sim::Command::Kind::Foreground:
        app_->applicationWillEnterForeground();
        break;
      case sim::Command::Kind::Screenshot:
        if (!screenshot(c.text)) return 1;
        break;
    }
    if (!going) {
      std::fprintf(stderr, "pocket-melody: window closed at script line %d\n", c.line);
      return 1;
    }
  }
  return 0;
}

// Takes one last memory sample, so a run of fewer than 600 frames still has a peak to print.
void Player::report() {
  const long resident = residentKb();
  if (resident > residentPeakKb_) residentPeakKb_ = resident;
  std::printf("start to first frame: %.1f ms\n", firstFrameMs_);
  std::printf("frames: %llu, update+draw+present mean %.3f ms, max %.3f ms\n",
              static_cast<unsigned long long>(framesRun_),
              framesRun_ > 0 ? frameSecondsTotal_ * 1000.0 / static_cast<double>(framesRun_) : 0.0,
              frameSecondsMax_ * 1000.0);
  std::printf("resident memory: %.1f MB at the first frame, %.1f MB at the end, %.1f MB peak\n",
              static_cast<double>(residentAtFirstFrameKb_) / 1024.0,
              static_cast<double>(resident) / 1024.0,
              static_cast<double>(residentPeakKb_) / 1024.0);
}
