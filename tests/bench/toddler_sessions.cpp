// A toddler at the toy, with the parent gate on: random five-minute sessions of taps, palms (2
// to 5 fingers at once), holds of 1 to 4 s and swipes, 2 to 5 a second, anywhere on a
// 1136 x 640 screen, through the whole game on the headless platform. Prints how often the toy
// was left (a host call that opens a page or a sheet outside it: RateGame, Share, MoreGame),
// how often the gate opened and how it closed, how often the parents' corner opened, and how
// many of the keys under a palm's fingers sounded. A measuring command: it prints, it judges
// nothing.
//
//   toddler_sessions [SESSIONS] [SECONDS] [on|off] [every-finger]
//       default 100 sessions of 300 s with the gate on; "off": the same sessions without the
//       gate, the toy as it was; "every-finger": with the parents' option that lets every
//       finger on a key strike it

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "GameApplication.h"
#include "PlayArea.h"
#include "engine/Game.h"
#include "engine/headless/HeadlessPlatform.h"

namespace {

using engine::headless::HeadlessPlatform;

struct Tally {
  std::map<std::string, long> left;    // host method -> calls that reached the bridge
  std::map<std::string, long> closed;  // how the gate closed -> times
  long opened = 0;
  long corners = 0;
  long sessionsLeft = 0;
  long gestures = 0;
  long palmKeys = 0;     // distinct keys under the fingers of palms that landed in the play area
  long palmSounded = 0;  // of those, the ones that sounded
};

class Toddler {
 public:
  explicit Toddler(std::uint32_t seed) : random_(seed) {}

  void play(HeadlessPlatform& platform, double seconds) {
    const double end = platform.time() + seconds;
    while (platform.time() < end) {
      const double rate = uniform(2.0, 5.0);  // gestures a second, just now
      const double started = platform.time();
      const double kind = uniform(0.0, 1.0);
      if (kind < 0.45) {
        platform.tap(anywhere());
      } else if (kind < 0.6) {
        palm(platform);
      } else if (kind < 0.8) {
        hold(platform, uniform(1.0, 4.0));
      } else {
        swipe(platform, uniform(0.2, 0.8));
      }
      ++gestures;
      const double gap = 1.0 / rate - (platform.time() - started);
      if (gap > 0) platform.advance(gap);
    }
  }
  long gestures = 0;
  long palmKeys = 0;
  long palmSounded = 0;

 private:
  double uniform(double low, double high) {
    return std::uniform_real_distribution<double>(low, high)(random_);
  }
  engine::Vec2 anywhere() {
    return {static_cast<float>(uniform(0.0, 1136.0)), static_cast<float>(uniform(0.0, 640.0))};
  }
  void hold(HeadlessPlatform& platform, double seconds) {
    const engine::Vec2 at = anywhere();
    platform.touch(engine::TouchPhase::Began, {at});
    platform.advance(seconds);
    platform.touch(engine::TouchPhase::Ended, {at});
  }
  // A hand dragged across the screen, one move a frame.
  void swipe(HeadlessPlatform& platform, double seconds) {
    const engine::Vec2 from = anywhere();
    const engine::Vec2 to = anywhere();
    const auto steps = static_cast<int>(seconds * 60.0);
    platform.touch(engine::TouchPhase::Began, {from});
    engine::Vec2 at = from;
    for (int i = 1; i <= steps; ++i) {
      const float f = static_cast<float>(i) / static_cast<float>(steps);
      at = {from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f};
      platform.frames(1);
      platform.touch(engine::TouchPhase::Moved, {at});
    }
    platform.touch(engine::TouchPhase::Ended, {at});
  }

  // A palm: 2 to 5 fingers landing together within a hand's reach, lifted 0.1 to 0.5 s later.
  // In the play area, the keys under them and the notes they struck are counted.
  void palm(HeadlessPlatform& platform) {
    const engine::Vec2 centre = anywhere();
    const int fingers = static_cast<int>(uniform(2.0, 6.0));
    std::vector<engine::Vec2> points;
    for (int i = 0; i < fingers; ++i) {
      points.push_back({static_cast<float>(centre.x + uniform(-120.0, 120.0)),
                        static_cast<float>(centre.y + uniform(-60.0, 60.0))});
    }
    auto* area = runningArea();
    const std::size_t before = platform.trace().events().size();
    platform.touch(engine::TouchPhase::Began, points);
    if (area != nullptr) {
      const long keys = keysUnder(*area, points);
      palmKeys += keys;
      long notes = 0;
      const auto& events = platform.trace().events();
      for (std::size_t i = before; i < events.size(); ++i) {
        if (events[i].ev != "audio" || events[i].str("op") != "play-effect") continue;
        const std::string file = events[i].str("file");
        notes += file.rfind("piano_white_key", 0) == 0 || file.rfind("xylophone_sound", 0) == 0;
      }
      palmSounded += std::min(notes, keys);
    }
    platform.advance(uniform(0.1, 0.5));
    platform.touch(engine::TouchPhase::Ended, points);
  }
  static PlayArea* runningArea() {
    engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
    return scene != nullptr ? dynamic_cast<PlayArea*>(scene->getLayer()) : nullptr;
  }
  // The distinct visible keys under the points (view coordinates).
  static long keysUnder(const PlayArea& area, const std::vector<engine::Vec2>& points) {
    std::vector<bool> under(PlayArea::kKeys + 1, false);
    for (const engine::Vec2& view : points) {
      const engine::Vec2 panel =
          area.Penal_2->convertToNodeSpace(engine::Director::getInstance()->convertToGL(view));
      for (int n = 1; n <= PlayArea::kKeys; ++n) {
        const engine::Sprite* key = area.KeyAt(n);
        if (key->isVisible() && key->getBoundingBox().contains(panel)) {
          under[n] = true;
          break;
        }
      }
    }
    return static_cast<long>(std::count(under.begin(), under.end(), true));
  }

  std::mt19937 random_;
};

void session(std::uint32_t seed, double seconds, bool gate, bool everyFinger, Tally& tally) {
  HeadlessPlatform platform;
  if (gate) platform.preset("ParentGate", true);
  if (everyFinger) platform.preset("EveryFinger", true);
  GameApplication app;
  platform.launch();
  Toddler toddler(seed);
  toddler.play(platform, seconds);
  tally.gestures += toddler.gestures;
  tally.palmKeys += toddler.palmKeys;
  tally.palmSounded += toddler.palmSounded;
  bool left = false;
  for (const auto* e : platform.trace().find("log")) {
    const std::string text = e->str("text");
    for (const char* method : {"RateGame", "Share", "MoreGame"}) {
      if (text == std::string("No Java VM: host method ") + method + " not called") {
        ++tally.left[method];
        left = true;
      }
    }
  }
  if (left) ++tally.sessionsLeft;
  for (const auto* e : platform.trace().find("parent-gate")) {
    const std::string op = e->str("op");
    if (op == "open") {
      ++tally.opened;
    } else {
      ++tally.closed[op == "failed" ? "failed: " + e->str("how") : op];
    }
  }
  tally.corners += static_cast<long>(platform.trace().count("parents-corner", {{"op", "open"}}));
}

// The gate opened again and again on the main menu (more games), each time answered by a
// toddler's random taps until it closes: how many of them pass.
long passedByChance(int openings, std::uint32_t seed) {
  HeadlessPlatform platform;
  platform.preset("ParentGate", true);
  GameApplication app;
  platform.launch();
  platform.advance(9.0);  // the menu takes touches
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> x(0.0f, 1136.0f);
  std::uniform_real_distribution<float> y(0.0f, 640.0f);
  long passed = 0;
  for (int i = 0; i < openings; ++i) {
    platform.trace().clear();
    platform.tap({1019, 515});  // the more-games button
    while (platform.trace().count("parent-gate") < 2) platform.tap({x(random), y(random)});
    passed += static_cast<long>(platform.trace().count("parent-gate", {{"op", "passed"}}));
  }
  return passed;
}

}  // namespace

int main(int argc, char** argv) {
  const int sessions = argc > 1 ? std::atoi(argv[1]) : 100;
  const double seconds = argc > 2 ? std::atof(argv[2]) : 300.0;
  const bool gate = !(argc > 3 && std::string(argv[3]) == "off");
  const bool everyFinger = argc > 4 && std::string(argv[4]) == "every-finger";
  const auto started = std::chrono::steady_clock::now();
  Tally tally;
  for (int i = 0; i < sessions; ++i)
    session(static_cast<std::uint32_t>(1000 + i), seconds, gate, everyFinger, tally);
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

  long calls = 0;
  for (const auto& [method, n] : tally.left) calls += n;
  std::printf(
      "%d toddler sessions of %.0f s with the parent gate %s%s (%ld gestures, %.1f s of "
      "wall time):\n",
      sessions, seconds, gate ? "on" : "off", everyFinger ? " and every finger playing" : "",
      tally.gestures, wall);
  std::printf("  host calls that leave the toy: %ld in %ld of %d sessions", calls,
              tally.sessionsLeft, sessions);
  for (const auto& [method, n] : tally.left) std::printf(" (%s %ld)", method.c_str(), n);
  std::printf("\n  the gate opened %ld times (%.1f a session); it closed:", tally.opened,
              sessions > 0 ? static_cast<double>(tally.opened) / sessions : 0.0);
  for (const auto& [how, n] : tally.closed) std::printf(" %s %ld,", how.c_str(), n);
  std::printf("\n  passed by chance: %ld in %ld openings; the parents' corner opened %ld times\n",
              tally.closed.count("passed") != 0 ? tally.closed.at("passed") : 0L, tally.opened,
              tally.corners);
  std::printf("  keys under a palm's fingers in the play area: %ld, sounded %ld (%.0f %%)\n",
              tally.palmKeys, tally.palmSounded,
              tally.palmKeys > 0 ? 100.0 * static_cast<double>(tally.palmSounded) /
                                       static_cast<double>(tally.palmKeys)
                                 : 0.0);
  if (gate) {
    constexpr int kOpenings = 20000;
    const long passed = passedByChance(kOpenings, 7);
    std::printf(
        "  the gate opened %d times and answered by random taps: passed %ld (%.2f in a "
        "thousand openings)\n",
        kOpenings, passed, 1000.0 * static_cast<double>(passed) / kOpenings);
  }
  return 0;
}
