/*
 * Checks that audio requests and key-value store calls made on a HeadlessPlatform leave exactly
 * the expected trace events, in order. The tests act through the engine's getInstance() singletons
 * or the platform's own accessors, then read the result back from platform.trace(), which audio
 * and store both write to. Audio cases share a fixture with a small content folder; store cases
 * build their own platform and, where a file is involved, call useFileStore() before the first
 * preset or set. No test here runs a frame, so the full lines compared all carry t 0 and frame 0.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "engine/Game.h"
#include "engine/headless/HeadlessPlatform.h"
#include "engine/headless/RecordingAudio.h"
#include "engine/headless/TracingStore.h"

namespace {

using engine::headless::HeadlessPlatform;
using engine::headless::RecordingAudio;
using State = RecordingAudio::MusicState;

class AudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Three bytes are enough because the file only has to be found. The exact warning count in the
    // last audio test relies on Key_1.mp3 being there.
    pmp::test::writeFile(content_.file("MainSound.mp3"), "ID3");
    pmp::test::writeFile(content_.file("Key_1.mp3"), "ID3");
    platform_.setContentRoot(content_.path().string());
  }
  // Declared before platform_ and so destroyed after it: the platform, whose content root points
  // in here, goes first.
  pmp::test::TempDir content_;
  HeadlessPlatform platform_;
};

TEST_F(AudioTest, EveryCallIsRecordedWithItsFields) {
  engine::AudioEngine* audio = engine::AudioEngine::getInstance();
  // Constructing the platform makes its audio object the singleton. Without that, the calls below
  // would not reach the trace being read.
  ASSERT_EQ(audio, &platform_.audio());
  audio->playEffect("Key_1.mp3", false, 1.0f, 0.0f, 1.0f);
  audio->stopAllEffects();
  audio->playBackgroundMusic("MainSound.mp3", true);
  audio->pauseBackgroundMusic();
  audio->resumeBackgroundMusic();
  // The returned value is dropped because the query is itself a traced call; its event carries the
  // answer, true after play, pause and resume.
  audio->isBackgroundMusicPlaying();
  audio->stopBackgroundMusic(false);
  std::vector<std::string> lines;
  // Comparing the complete list also catches an extra event, such as a warning, that a count of
  // the expected ones would let through.
  for (const auto& e : platform_.trace().events()) lines.push_back(e.json());
  const std::vector<std::string> expected = {
      R"({"t":0,"frame":0,"ev":"audio","op":"play-effect","file":"Key_1.mp3","loop":false,"pitch":1,"pan":0,"gain":1})",
      R"({"t":0,"frame":0,"ev":"audio","op":"stop-all-effects"})",
      R"({"t":0,"frame":0,"ev":"audio","op":"play-music","file":"MainSound.mp3","loop":true})",
      R"({"t":0,"frame":0,"ev":"audio","op":"pause-music"})",
      R"({"t":0,"frame":0,"ev":"audio","op":"resume-music"})",
      R"({"t":0,"frame":0,"ev":"audio","op":"is-music-playing","result":true})",
      R"({"t":0,"frame":0,"ev":"audio","op":"stop-music"})",
  };
  EXPECT_EQ(lines, expected);
}

TEST_F(AudioTest, MusicModelFollowsTheRequests) {
  using Step = std::function<void(RecordingAudio&)>;
  const Step play = [](RecordingAudio& a) { a.playBackgroundMusic("MainSound.mp3", true); };
  const Step playOnce = [](RecordingAudio& a) { a.playBackgroundMusic("MainSound.mp3", false); };
  const Step pause = [](RecordingAudio& a) { a.pauseBackgroundMusic(); };
  const Step resume = [](RecordingAudio& a) { a.resumeBackgroundMusic(); };
  const Step stop = [](RecordingAudio& a) { a.stopBackgroundMusic(false); };
  // Resume takes effect only from Paused: play, stop, resume ends Stopped, and so does resume
  // alone. Play starts from any state, so play, pause, play ends Playing.
  const struct {
    const char* name;
    std::vector<Step> steps;
    State state;
  } cases[] = {
      {"nothing yet", {}, State::Stopped},
      {"play", {play}, State::Playing},
      {"play pause", {play, pause}, State::Paused},
      {"play pause resume", {play, pause, resume}, State::Playing},
      {"play stop", {play, stop}, State::Stopped},
      {"resume after stop stays stopped", {play, stop, resume}, State::Stopped},
      {"resume alone", {resume}, State::Stopped},
      {"pause alone", {pause}, State::Stopped},
      {"pause then play", {play, pause, play}, State::Playing},
      {"stop paused", {play, pause, stop}, State::Stopped},
      {"a track without loop keeps playing", {playOnce}, State::Playing},
  };
  for (const auto& c : cases) {
    // A new object for each case keeps the music state from carrying over. The trace is shared and
    // keeps growing across cases, so only its last event may be read.
    RecordingAudio audio(platform_.trace());
    for (const Step& step : c.steps) step(audio);
    EXPECT_EQ(audio.musicState(), c.state) << c.name;
    // This call also appends the is-music-playing event that the next check reads with back(), so
    // the two must stay in this order with nothing traced between them.
    EXPECT_EQ(audio.isBackgroundMusicPlaying(), c.state == State::Playing) << c.name;
    EXPECT_EQ(platform_.trace().events().back().flag("result"), c.state == State::Playing)
        << c.name;
  }
}

TEST_F(AudioTest, AMissingSoundWarnsOncePerFileAndIsStillRecorded) {
  auto& audio = platform_.audio();
  // Three plays give three play-effect events but a single warning. Gone.mp3, asked for as music,
  // adds the second, and Key_1.mp3 adds none, hence 2 in total.
  for (int i = 0; i < 3; ++i) audio.playEffect("Nope.mp3", false, 1.0f, 0.0f, 1.0f);
  audio.playBackgroundMusic("Gone.mp3", true);
  audio.playEffect("Key_1.mp3", false, 1.0f, 0.0f, 1.0f);
  const auto& trace = platform_.trace();
  EXPECT_EQ(trace.count("audio", {{"op", "play-effect"}, {"file", "Nope.mp3"}}), 3u);
  EXPECT_EQ(trace.count("warning"), 2u);
  EXPECT_EQ(trace.count("warning", {{"text", "sound not found: Nope.mp3"}}), 1u);
  EXPECT_EQ(trace.count("warning", {{"text", "sound not found: Gone.mp3"}}), 1u);
}

TEST(TracingStore, RecordsEveryCallAroundTheMemoryStore) {
  HeadlessPlatform platform;
  platform.preset("SoundOn", false);
  EXPECT_EQ(platform.trace().events().size(), 0u);  // a preset is not a call of the game
  engine::KeyValueStore* store = engine::KeyValueStore::getInstance();
  ASSERT_EQ(store, &platform.store());
  // The default is the opposite of the preset, so false can only have come from the store.
  EXPECT_FALSE(store->getBoolForKey("SoundOn", true));
  // An absent key yields the default without being stored: the dump at the end lists SoundOn
  // alone.
  EXPECT_TRUE(store->getBoolForKey("Other", true));
  store->setBoolForKey("SoundOn", true);
  store->flush();
  std::vector<std::string> lines;
  for (const auto& e : platform.trace().events()) lines.push_back(e.json());
  const std::vector<std::string> expected = {
      R"({"t":0,"frame":0,"ev":"store","op":"get-bool","key":"SoundOn","default":true,"result":false})",
      R"({"t":0,"frame":0,"ev":"store","op":"get-bool","key":"Other","default":true,"result":true})",
      R"({"t":0,"frame":0,"ev":"store","op":"set-bool","key":"SoundOn","value":true})",
      R"({"t":0,"frame":0,"ev":"store","op":"flush"})",
  };
  EXPECT_EQ(lines, expected);
  // Dumped after the comparison because it appends an event of its own, with the kind store-dump
  // rather than store.
  platform.dumpStore();
  EXPECT_EQ(platform.trace().events().back().json(),
            R"({"t":0,"frame":0,"ev":"store-dump","values":{"SoundOn":true}})");
}

TEST(TracingStore, AFileStoreKeepsWhatWasFlushedForTheNextRun) {
  pmp::test::TempDir dir;
  const std::string path = dir.file("store.txt");
  {
    // The inner block is the first run. Its platform is gone before the second is built, so the
    // values can reach the second only through the file.
    HeadlessPlatform platform;
    platform.useFileStore(path);
    platform.preset("Preset", true);
    platform.store().setBoolForKey("SoundOn", false);
    platform.store().flush();
    // Set after the flush and never flushed, so it must be lost; destroying the platform does not
    // write it.
    platform.store().setBoolForKey("Unflushed", true);
  }
  HeadlessPlatform platform;
  platform.useFileStore(path);
  // Equality with the whole map also proves that Unflushed is absent. Preset is there although it
  // was set by preset(), since the flush writes every value held.
  EXPECT_EQ(platform.tracingStore().values(),
            (engine::StoreValues{{"Preset", true}, {"SoundOn", false}}));
  EXPECT_EQ(platform.trace().count("warning"), 0u);
}

TEST(TracingStore, AMissingFileIsCreatedEmptyAndAnExistingOneIsLeftAlone) {
  pmp::test::TempDir dir;
  const std::string path = dir.file("store.txt");
  HeadlessPlatform platform;
  platform.useFileStore(path);
  platform.tracingStore().createFileIfMissing();
  EXPECT_EQ(pmp::test::readFile(path), "# pocket-melody-parade store 1\n# end\n");

  const std::string kept = "# pocket-melody-parade store 1\nSoundOn=false\n# end\n";
  // The file changes behind the platform's back, so useFileStore() is called again to take up the
  // new content.
  pmp::test::writeFile(path, kept);
  platform.useFileStore(path);
  // Makes the values in memory differ from the file, so that a rewrite by createFileIfMissing()
  // would show up in the comparison below.
  platform.preset("New", true);
  platform.tracingStore().createFileIfMissing();
  EXPECT_EQ(pmp::test::readFile(path), kept);
  EXPECT_EQ(platform.trace().count("store"), 0u);  // not calls of the game
}

TEST(TracingStore, ADamagedFileIsOneWarningInTheTrace) {
  pmp::test::TempDir dir;
  const std::string path = dir.file("store.txt");
  pmp::test::writeFile(path, "garbage\n");
  HeadlessPlatform platform;
  platform.useFileStore(path);
  // An assertion rather than an expectation, because the next line indexes the first warning
  // found.
  ASSERT_EQ(platform.trace().count("warning"), 1u);
  EXPECT_NE(platform.trace().find("warning")[0]->str("text").find(path), std::string::npos);
  EXPECT_TRUE(platform.tracingStore().values().empty());
}

}  // namespace
