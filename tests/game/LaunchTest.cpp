// The application object on the headless platform: what launch asks of the engine, in which
// order, and what background and foreground leave alone.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "GameApplication.h"
#include "engine/Game.h"
#include "engine/headless/HeadlessPlatform.h"
#include "engine/headless/RecordingAudio.h"

namespace {

using engine::headless::HeadlessPlatform;
using engine::headless::RecordingAudio;
using engine::trace::JsonValue;
using engine::trace::TraceEvent;

struct Expected {
  std::string ev;
  std::vector<std::pair<std::string, std::string>> fields;  // strings, or JSON text otherwise
};

bool fieldsMatch(const TraceEvent& event, const Expected& expected) {
  if (event.ev != expected.ev) return false;
  for (const auto& [key, value] : expected.fields) {
    const JsonValue* field = event.get(key);
    if (field == nullptr) return false;
    const std::string text = field->kind == JsonValue::Kind::String ? field->text : field->json();
    if (text != value) return false;
  }
  return true;
}

// Index of the first event from `from` on that matches, if any.
std::optional<std::size_t> findFrom(const std::vector<TraceEvent>& events, std::size_t from,
                                    const Expected& expected) {
  for (std::size_t i = from; i < events.size(); ++i) {
    if (fieldsMatch(events[i], expected)) return i;
  }
  return std::nullopt;
}

TEST(Launch, AsksTheEngineForEachStepInOrder) {
  HeadlessPlatform platform;
  GameApplication app;
  platform.launch();

  const std::vector<Expected> steps = {
      {"gl-attributes",
       {{"red", "8"},
        {"green", "8"},
        {"blue", "8"},
        {"alpha", "8"},
        {"depth", "24"},
        {"stencil", "8"}}},
      {"view", {{"op", "create"}, {"title", "My Game"}}},
      {"frame-loop", {{"op", "display-stats"}, {"value", "false"}}},
      {"frame-loop", {{"op", "animation-interval"}, {"value", "0.016666668"}}},
      {"scene", {{"op", "run"}, {"layer", "LoadingScreen"}}},
      {"store", {{"op", "set-bool"}, {"key", "SoundOn"}, {"value", "true"}}},
      {"store", {{"op", "flush"}}},
      // Whether the store names the parent gate (read twice: on, else off or absent) ...
      {"store", {{"op", "get-bool"}, {"key", "ParentGate"}, {"default", "false"}}},
      {"store", {{"op", "get-bool"}, {"key", "ParentGate"}, {"default", "true"}}},
      // ... and the parents' sound level, 0.7 when none is stored, for the audio service.
      {"store", {{"op", "get-float"}, {"key", "Volume"}, {"default", "0.7"}}},
      // ... and the parents' ways to play, each off when absent.
      {"store", {{"op", "get-bool"}, {"key", "EveryFinger"}, {"default", "false"}}},
      {"store", {{"op", "get-bool"}, {"key", "AnyKeyTune"}, {"default", "false"}}},
      {"store", {{"op", "get-bool"}, {"key", "PlayBack"}, {"default", "false"}}},
      // ... and the keys' voice, the instrument's own when absent.
      {"store", {{"op", "get-float"}, {"key", "Voice"}, {"default", "0"}}},
      {"audio", {{"op", "set-volume"}, {"value", "0.7"}}},
      {"audio", {{"op", "play-music"}, {"file", "MainSound.mp3"}, {"loop", "true"}}},
  };
  const auto& events = platform.trace().events();
  std::size_t from = 0;
  for (const Expected& step : steps) {
    const auto at = findFrom(events, from, step);
    ASSERT_TRUE(at.has_value()) << step.ev << " missing or out of order";
    EXPECT_EQ(events[*at].frame, 0u) << step.ev;
    from = *at + 1;
  }
  // Each asked for once: one view, one scene, one level and one music request.
  for (const char* ev : {"gl-attributes", "view", "scene", "audio", "store"}) {
    const std::size_t expected =
        std::string(ev) == "store" ? 9 : (std::string(ev) == "audio" ? 2 : 1);
    EXPECT_EQ(platform.trace().count(ev), expected) << ev;
  }
  EXPECT_FLOAT_EQ(engine::Director::getInstance()->getAnimationInterval(), 1.0f / 60);
  EXPECT_FALSE(engine::Director::getInstance()->isDisplayStats());

  // The loading screen comes on screen with the first frame.
  platform.frames(1);
  ASSERT_EQ(platform.trace().count("scene-shown", {{"layer", "LoadingScreen"}}), 1u);
  EXPECT_EQ(platform.trace().find("scene-shown").front()->frame, 1u);
}

TEST(Launch, KeepsAViewTheEngineAlreadyHas) {
  HeadlessPlatform platform;
  GameApplication app;
  engine::Director::getInstance()->setWindowTitle(engine::WindowTitle::create("Host window"));
  platform.trace().clear();
  platform.launch();
  EXPECT_EQ(platform.trace().count("view"), 0u);
  ASSERT_NE(engine::Director::getInstance()->getWindowTitle(), nullptr);
  EXPECT_EQ(engine::Director::getInstance()->getWindowTitle()->getTitle(), "Host window");
  EXPECT_EQ(platform.trace().count("scene", {{"op", "run"}, {"layer", "LoadingScreen"}}), 1u);
}

// Whatever the previous run stored, every launch starts with the music on.
class LaunchSoundOnTest : public ::testing::TestWithParam<std::optional<bool>> {};

TEST_P(LaunchSoundOnTest, StoresSoundOnTrueAndStartsTheLoopingMusic) {
  HeadlessPlatform platform;
  GameApplication app;
  if (GetParam().has_value()) platform.preset("SoundOn", *GetParam());
  platform.launch();
  EXPECT_TRUE(platform.store().getBoolForKey("SoundOn", false));
  EXPECT_EQ(platform.audio().musicState(), RecordingAudio::MusicState::Playing);
  EXPECT_EQ(platform.audio().musicFile(), "MainSound.mp3");
  EXPECT_TRUE(platform.audio().musicLoops());
}

INSTANTIATE_TEST_SUITE_P(PreviousRun, LaunchSoundOnTest,
                         ::testing::Values(std::nullopt, std::optional<bool>(false),
                                           std::optional<bool>(true)));

TEST(Launch, BackgroundAndForegroundOnlyStopAndStartTheFrameLoop) {
  HeadlessPlatform platform;
  GameApplication app;
  platform.launch();
  platform.advance(1.0);
  const std::uint64_t framesBefore = platform.frame();
  engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
  const std::size_t from = platform.trace().events().size();

  platform.background();
  platform.advance(10.0);  // time passes, but no frame runs
  EXPECT_EQ(platform.frame(), framesBefore);
  platform.foreground();

  const auto& events = platform.trace().events();
  std::vector<std::string> between;
  for (std::size_t i = from; i < events.size(); ++i) {
    between.push_back(events[i].ev + " " + events[i].str("op"));
  }
  const std::vector<std::string> expected = {"frame-loop stop-animation",
                                             "frame-loop start-animation"};
  EXPECT_EQ(between, expected);
  EXPECT_EQ(engine::Director::getInstance()->getRunningScene(), scene);
  EXPECT_EQ(platform.audio().musicState(), RecordingAudio::MusicState::Playing);
  EXPECT_TRUE(platform.store().getBoolForKey("SoundOn", false));

  // The loading screen's 2.5 s count on from where they stopped: the frames in the
  // background did not run.
  platform.advance(1.4);
  EXPECT_EQ(platform.trace().count("scene", {{"op", "replace"}}), 0u);
  platform.advance(0.2);
  EXPECT_EQ(platform.trace().count("scene", {{"op", "replace"}, {"layer", "MainMenu"}}), 1u);
}

}  // namespace
