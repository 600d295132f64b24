#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "Fixtures.h"
#include "MainMenu.h"
#include "PlayArea.h"
#include "TestSupport.h"
#include "engine/Game.h"
#include "engine/desktop/DesktopPlatform.h"
#include "engine/desktop/Offscreen.h"

#include <SDL.h>
#include <SDL_image.h>
#include <sys/stat.h>

namespace {

struct PlayerResult {
  int status = -1;
  std::string err;
};

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> words(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string word; in >> word;) out.push_back(word);
  return out;
}

// Runs the player with no display and no sound card of its own, as CI has them: `environment`
// is "NAME=value ..." on top of this process's, `arguments` the player's options, `wrapper` a
// program (and its options) that starts the player. No shell is involved.
PlayerResult runPlayer(const std::string& name, const std::string& environment,
                       const std::string& arguments, const std::string& script = "",
                       const std::vector<std::string>& wrapper = {}) {
  const std::string dir = fixtures::tempDir();
  std::vector<std::string> args;
  if (!script.empty()) {
    std::ofstream(dir + "/" + name + ".sim") << script;
    args = {"--script", dir + "/" + name + ".sim"};
  }
  args.push_back("--store");
  args.push_back(dir + "/" + name + ".store");
  for (const std::string& word : words(arguments)) args.push_back(word);
  pmp::test::Environment env;
  env.unset = {"DISPLAY", "WAYLAND_DISPLAY"};
  env.set = words(environment);
  env.set.push_back("XDG_DATA_HOME=" + dir + "/data");
  std::string program = PMP_PLAYER;
  if (!wrapper.empty()) {
    args.insert(args.begin(), program);
    args.insert(args.begin(), wrapper.begin() + 1, wrapper.end());
    program = wrapper.front();
  }
  const std::string work = dir + "/" + name + ".run";
  std::filesystem::create_directories(work);
  const pmp::test::ProgramRun ran = pmp::test::runProgram(program, args, work, "/dev/null", env);
  PlayerResult run;
  run.status = ran.status;
  run.err = ran.err;
  return run;
}

bool onPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path != nullptr ? path : "");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    std::error_code code;
    if (!dir.empty() && std::filesystem::is_regular_file(dir + "/" + program, code)) return true;
  }
  return false;
}

int countLines(const std::string& text, const std::string& needle) {
  int count = 0;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.find(needle) != std::string::npos) ++count;
  }
  return count;
}

// Where the main menu puts its play button, in view points.
engine::Vec2 playButton() {
  engine::Director::getInstance()->reset();
  engine::Director::getInstance()->setWinSize({1136, 640});
  engine::setContentRoot(PMP_CONTENT_DIR);
  engine::Layer* menu = MainMenu::create();
  engine::Vec2 view{};
  for (engine::Node* child : menu->getChildren()) {
    if (child->getName() == "Bt_Play") view = {child->getPositionX(), 640 - child->getPositionY()};
  }
  engine::Director::getInstance()->reset();
  return view;
}

const std::string kDisk = "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=disk SDL_DISKAUDIODELAY=0 ";

TEST(PlayerRun, ScriptedSessionPlaysTheGameToThePlayAreaWithSoundAndExitsZero) {
  const engine::Vec2 play = playButton();
  ASSERT_GT(play.x, 0.0f);
  const std::string dir = fixtures::tempDir();
  const std::string shot = dir + "/session.png";
  const std::string sound = dir + "/session.raw";
  std::ostringstream script;
  script << "launch\nadvance 3\nadvance 4\ntap " << play.x << " " << play.y
         << "\nadvance 1\nscreenshot " << shot << "\n";
  const PlayerResult run =
      runPlayer("session", kDisk + "SDL_DISKAUDIOFILE=" + sound, "--fast", script.str());
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(countLines(run.err, "F12 saves a screenshot"), 1) << run.err;

  // What the player showed is the play area as it stands after entering: a fresh one drawn
  // off-screen by the same code, pixel for pixel.
  engine::Director* director = engine::Director::getInstance();
  director->reset();
  director->setWinSize({1136, 640});
  engine::setContentRoot(PMP_CONTENT_DIR);
  engine::Scene* scene = engine::Scene::create();
  scene->addChild(PlayArea::create());
  engine::desktop::Frame expected;
  std::string error;
  ASSERT_TRUE(engine::desktop::renderSceneToFrame(scene, {1136, 640}, expected, &error));
  director->reset();
  SDL_Surface* loaded = IMG_Load(shot.c_str());
  ASSERT_NE(loaded, nullptr) << IMG_GetError();
  SDL_Surface* shown = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(loaded);
  ASSERT_NE(shown, nullptr);
  ASSERT_EQ(shown->w, expected.width);
  ASSERT_EQ(shown->h, expected.height);
  long different = 0;
  for (int y = 0; y < shown->h; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(
        static_cast<const char*>(shown->pixels) + static_cast<long>(y) * shown->pitch);
    for (int x = 0; x < shown->w; ++x)
      different += (row[x] | 0xFF000000) != (expected.at(x, y) | 0xFF000000);
  }
  SDL_FreeSurface(shown);
  EXPECT_EQ(different, 0) << "the player's frame is not the play area";

  // The session was heard: the menu music and the voice-over reached the sound device.
  const std::string raw = slurp(sound);
  ASSERT_GT(raw.size(), 48000u * 8u);
  const auto* samples = reinterpret_cast<const float*>(raw.data());
  double energy = 0.0;
  for (std::size_t i = 0; i < raw.size() / 4; ++i) energy += std::fabs(samples[i]);
  EXPECT_GT(energy / static_cast<double>(raw.size() / 4), 0.001);
}

// In a real X window (a virtual X server), in real time, with a paced sound device: after the
// voice-over has faded, a tap on key 3 of the piano is heard as its note, E4.
TEST(PlayerRun, TapInTheWindowSoundsTheKeysNote) {
  if (!onPath("xvfb-run")) {
    GTEST_SKIP() << "xvfb-run is not installed";
  }
  const engine::Vec2 play = playButton();
  const std::string sound = fixtures::tempDir() + "/window.raw";
  std::ostringstream script;
  script << "launch\nadvance 2.6\nadvance 3.5\ntap " << play.x << " " << play.y << "\nadvance 0.5\n"
         << "tap 1075 97\n"  // the piano picture: stops the music, says its voice line
         << "advance 3.5\n"
         << "tap 292 470\n"  // key 3
         << "advance 1.5\n";
  // SDL's X11 video leaks in libdbus, not in our code: leak checking leaves that library out.
  const PlayerResult run =
      runPlayer("window",
                std::string("LSAN_OPTIONS=suppressions=") + PMP_LSAN_SUPPRESSIONS +
                    " SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=" + sound,
                "--verbose", script.str(), {"xvfb-run", "-a", "-s", "-screen 0 1280x800x24"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("video driver x11"), std::string::npos) << run.err;

  const std::string raw = slurp(sound);
  const auto* samples = reinterpret_cast<const float*>(raw.data());
  const std::size_t frames = raw.size() / 8;
  constexpr std::size_t kWindow = 480;  // 10 ms
  auto loud = [&](std::size_t window) {
    double energy = 0.0;
    for (std::size_t i = window * kWindow; i < (window + 1) * kWindow; ++i) {
      energy += static_cast<double>(samples[i * 2]) * samples[i * 2];
    }
    return std::sqrt(energy / kWindow) > 1e-3;
  };
  // The last start of sound after at least half a second of silence: the note.
  const std::size_t windows = frames / kWindow;
  std::size_t onset = 0;
  std::size_t quiet = 0;
  for (std::size_t w = 0; w < windows; ++w) {
    if (!loud(w)) {
      ++quiet;
    } else {
      if (quiet >= 50) onset = w;
      quiet = 0;
    }
  }
  ASSERT_GT(onset, 0u) << "no note after a silence";
  ASSERT_LT(onset * kWindow + 48000 / 5, frames);
  const std::vector<float> note(samples + onset * kWindow * 2,
                                samples + (onset * kWindow + 48000 / 5) * 2);
  EXPECT_NEAR(fixtures::measuredPitch(note, 0, 48000), 329.63, 329.63 * 0.02);
}

// Without --store the settings live where the XDG rules put a program's data.
TEST(PlayerRun, StoreDefaultsToTheXdgDataFolder) {
  const std::string dir = fixtures::tempDir() + "/xdg";
  std::ofstream(fixtures::tempDir() + "/xdg.sim") << "advance 0.1\n";
  pmp::test::Environment env;
  env.unset = {"DISPLAY", "WAYLAND_DISPLAY"};
  env.set = {"XDG_DATA_HOME=" + dir, "SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy"};
  const auto ran =
      pmp::test::runProgram(PMP_PLAYER, {"--fast", "--script", fixtures::tempDir() + "/xdg.sim"},
                            fixtures::tempDir(), "/dev/null", env);
  ASSERT_EQ(ran.status, 0) << ran.err;
  // Every launch stores the music as on.
  EXPECT_NE(slurp(dir + "/pocket-melody-parade/store").find("SoundOn=true"), std::string::npos);
}

TEST(PlayerRun, MalformedScriptIsRefusedNamingItsLine) {
  const PlayerResult run = runPlayer("malformed", kDisk + "SDL_AUDIODRIVER=dummy", "--fast",
                                     "launch\nadvance 1\nadvance -1\n");
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("script:3:"), std::string::npos) << run.err;
  // A span no run could finish is refused too, not attempted.
  const PlayerResult endless =
      runPlayer("endless", kDisk + "SDL_AUDIODRIVER=dummy", "--fast", "launch\nadvance 1e300\n");
  EXPECT_EQ(endless.status, 2);
  EXPECT_NE(endless.err.find("script:2:"), std::string::npos) << endless.err;
  // The simulator's words for a line that comes too early, from the same runner.
  const PlayerResult early =
      runPlayer("early", kDisk + "SDL_AUDIODRIVER=dummy", "--fast", "tap 5 5\nlaunch\n");
  EXPECT_EQ(early.status, 2);
  EXPECT_NE(early.err.find("script:1: tap: needs a launch first"), std::string::npos) << early.err;
}

TEST(PlayerRun, WithoutADisplayOneLineNamesTheOffScreenWay) {
  // Nothing in the environment names a display, or the driver asked for finds none.
  for (const char* environment :
       {"SDL_AUDIODRIVER=dummy", "SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy"}) {
    const PlayerResult run = runPlayer("nodisplay", environment, "");
    EXPECT_EQ(run.status, 1) << environment;
    EXPECT_EQ(countLines(run.err, "--screenshot"), 1) << run.err;
    EXPECT_EQ(countLines(run.err, ""), 1) << "more than one line:\n" << run.err;
  }

  // With a script it runs off-screen all the same.
  for (const char* environment :
       {"SDL_AUDIODRIVER=dummy", "SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy"}) {
    const std::string shot = fixtures::tempDir() + "/nodisplay.png";
    std::remove(shot.c_str());
    const PlayerResult scripted =
        runPlayer("nodisplay-script", environment, "--fast --screenshot " + shot, "advance 0.5\n");
    EXPECT_EQ(scripted.status, 0) << scripted.err;
    int w = 0;
    int h = 0;
    EXPECT_TRUE(engine::readPictureSize(shot, w, h)) << environment;
    EXPECT_EQ(w, 1136);
    EXPECT_EQ(h, 640);
  }
}

TEST(PlayerRun, WithoutASoundDeviceOneWarningAndTheGamePlaysOn) {
  const std::string shot = fixtures::tempDir() + "/nosound.png";
  const PlayerResult run =
      runPlayer("nosound", "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=no-such-driver",
                "--fast --screenshot " + shot, "advance 3\n");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(countLines(run.err, "no sound device"), 1) << run.err;
  // Where ALSA is what SDL tries and it finds no card, its own complaints stay hidden.
  const PlayerResult alsa = runPlayer("alsa", "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=alsa",
                                      "--fast", "advance 0.1\n");
  EXPECT_EQ(alsa.status, 0) << alsa.err;
  EXPECT_EQ(countLines(alsa.err, "ALSA lib"), 0) << alsa.err;
  int w = 0;
  int h = 0;
  EXPECT_TRUE(engine::readPictureSize(shot, w, h));
}

TEST(PlayerRun, SizeOptionLaysTheGameOutForTheWindowAndBadOptionsAreRefused) {
  const std::string shot = fixtures::tempDir() + "/size.png";
  const PlayerResult run = runPlayer("size", kDisk + "SDL_AUDIODRIVER=dummy",
                                     "--size 800x600 --fast --screenshot " + shot, "advance 0.2\n");
  EXPECT_EQ(run.status, 0) << run.err;
  int w = 0;
  int h = 0;
  EXPECT_TRUE(engine::readPictureSize(shot, w, h));
  EXPECT_EQ(w, 800);
  EXPECT_EQ(h, 600);
  const PlayerResult noContent = runPlayer("nocontent", kDisk, "--content /no/such/folder");
  EXPECT_EQ(noContent.status, 2);
  EXPECT_NE(noContent.err.find("/no/such/folder"), std::string::npos) << noContent.err;
  for (const char* bad : {"--size 800", "--size 0x600", "--frobnicate", "--volume 2",
                          "--volume loud", "--volume", "--language de!", "--language"}) {
    const PlayerResult refused = runPlayer("bad", kDisk, bad);
    EXPECT_EQ(refused.status, 2) << bad;
    EXPECT_NE(refused.err.find("usage:"), std::string::npos) << refused.err;
  }
}

// A folder that holds none of the game's files is refused as a missing one is: one line that
// names it, exit status 2, no window.
TEST(PlayerRun, AContentFolderWithoutTheGamesFilesIsRefused) {
  const std::string empty = fixtures::tempDir() + "/not-content";
  std::filesystem::create_directories(empty);
  std::ofstream(empty + "/notes.txt") << "nothing of the game\n";
  const PlayerResult run = runPlayer("emptycontent", kDisk, "--content " + empty);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(countLines(run.err, ""), 1) << run.err;
  EXPECT_NE(run.err.find(empty), std::string::npos) << run.err;
}

TEST(PlayerRun, HelpListsTheKeys) {
  pmp::test::Environment env;
  const auto ran =
      pmp::test::runProgram(PMP_PLAYER, {"--help"}, fixtures::tempDir(), "/dev/null", env);
  EXPECT_EQ(ran.status, 0);
  for (const char* key : {"A S D F G H J K L ; '", "Esc", "F12", "--content"}) {
    EXPECT_NE(ran.out.find(key), std::string::npos) << key << " missing from:\n" << ran.out;
  }
}

// Only regular files are content: a FIFO in place of a picture or a note would block whoever
// opens it. Here both are FIFOs, and the session runs to its end with a warning for each.
TEST(PlayerRun, AFifoInPlaceOfContentIsAMissingFileNotAHang) {
  const std::string content = fixtures::tempDir() + "/fifo-content";
  std::filesystem::create_directories(content);
  for (const auto& entry : std::filesystem::directory_iterator(PMP_CONTENT_DIR)) {
    const std::string name = entry.path().filename().string();
    const std::string place = content + "/" + name;
    if (name == "Lodding.jpg" || name == "piano_white_key3.mp3") {
      ASSERT_EQ(::mkfifo(place.c_str(), 0600), 0) << place;
    } else {
      std::filesystem::create_symlink(std::filesystem::absolute(entry.path()), place);
    }
  }
  const engine::Vec2 play = playButton();
  std::ostringstream script;
  script << "launch\nadvance 7\ntap " << play.x << " " << play.y << "\nadvance 4\n"
         << "tap 292 470\nadvance 0.5\n";
  const PlayerResult run = runPlayer("fifo", kDisk + "SDL_AUDIODRIVER=dummy",
                                     "--fast --content " + content, script.str());
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(countLines(run.err, "picture not found: Lodding.jpg"), 1) << run.err;
  EXPECT_EQ(countLines(run.err, "piano_white_key3.mp3"), 1) << run.err;
}

// A parent switches playing along on once; it stays on for the next runs until switched off.
TEST(PlayerRun, PlayAlongIsSwitchedOnAndKeptInTheStore) {
  const std::string store = fixtures::tempDir() + "/playalong.store";
  pmp::test::Environment env;
  env.unset = {"DISPLAY", "WAYLAND_DISPLAY"};
  env.set = {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy"};
  std::ofstream(fixtures::tempDir() + "/short.sim") << "advance 0.1\n";
  const auto run = [&](const std::vector<std::string>& extra) {
    std::vector<std::string> args = {"--fast", "--script", fixtures::tempDir() + "/short.sim",
                                     "--store", store};
    args.insert(args.end(), extra.begin(), extra.end());
    return pmp::test::runProgram(PMP_PLAYER, args, fixtures::tempDir(), "/dev/null", env);
  };
  ASSERT_EQ(run({"--play-along"}).status, 0);
  EXPECT_NE(slurp(store).find("PlayAlong=true"), std::string::npos) << slurp(store);
  ASSERT_EQ(run({}).status, 0);
  EXPECT_NE(slurp(store).find("PlayAlong=true"), std::string::npos) << "kept by a plain run";
  ASSERT_EQ(run({"--no-play-along"}).status, 0);
  EXPECT_NE(slurp(store).find("PlayAlong=false"), std::string::npos) << slurp(store);
  // The parent gate and the sound level the same way.
  ASSERT_EQ(run({"--parent-gate", "--volume", "0.25"}).status, 0);
  EXPECT_NE(slurp(store).find("ParentGate=true\nPlayAlong=false\nSoundOn=true\nVolume=0.25"),
            std::string::npos)
      << slurp(store);
  ASSERT_EQ(run({"--no-parent-gate"}).status, 0);
  EXPECT_NE(slurp(store).find("ParentGate=false"), std::string::npos) << slurp(store);
  EXPECT_NE(slurp(store).find("Volume=0.25"), std::string::npos) << "kept by a plain run";

  // A whole tune played along in the player: the game's own code, on the desktop platform.
  std::ostringstream script;
  const engine::Vec2 play = playButton();
  script << "launch\nadvance 6\ntap " << play.x << " " << play.y << "\nadvance 4\n"
         << "tap 775 97\nadvance 0.5\n";
  for (int i = 0; i < 42; ++i) script << "tap 292 478\nadvance 0.25\n";
  const PlayerResult tune =
      runPlayer("tune", kDisk + "SDL_AUDIODRIVER=dummy", "--fast --play-along", script.str());
  EXPECT_EQ(tune.status, 0) << tune.err;
  EXPECT_EQ(countLines(tune.err, "warning"), 0) << tune.err;
  EXPECT_EQ(countLines(tune.err, "Light_Key_3->getPositionX()"), 42) << "every strike was made";
}

}  // namespace

namespace {

// The desktop's language: the locale the C library looks at (LC_ALL, else LC_MESSAGES, else
// LANG), as a tag; the C locale names none.
TEST(DesktopLanguage, TheLocaleNamesTheLanguageAsATag) {
  using engine::desktop::languageOfLocale;
  EXPECT_EQ(languageOfLocale("pt_BR.UTF-8"), "pt-BR");
  EXPECT_EQ(languageOfLocale("de_AT@euro"), "de-AT");
  EXPECT_EQ(languageOfLocale("sr@latin"), "sr");
  EXPECT_EQ(languageOfLocale("ja"), "ja");
  EXPECT_EQ(languageOfLocale("C"), "");
  EXPECT_EQ(languageOfLocale("POSIX"), "");
  EXPECT_EQ(languageOfLocale("C.UTF-8"), "");
  EXPECT_EQ(languageOfLocale(""), "");
  const auto with = [](const char* all, const char* messages, const char* lang) {
    for (const auto& [name, value] :
         {std::pair{"LC_ALL", all}, std::pair{"LC_MESSAGES", messages}, std::pair{"LANG", lang}}) {
      if (value == nullptr) {
        ::unsetenv(name);
      } else {
        ::setenv(name, value, 1);
      }
    }
    return engine::desktop::localeLanguage();
  };
  EXPECT_EQ(with("fr_FR.UTF-8", "de_DE.UTF-8", "es_ES.UTF-8"), "fr-FR");
  EXPECT_EQ(with("", "de_DE.UTF-8", "es_ES.UTF-8"), "de-DE") << "an empty LC_ALL is not set";
  EXPECT_EQ(with(nullptr, nullptr, "ar_EG.UTF-8"), "ar-EG");
  EXPECT_EQ(with(nullptr, nullptr, nullptr), "");
  ::unsetenv("LANG");
}

}  // namespace
