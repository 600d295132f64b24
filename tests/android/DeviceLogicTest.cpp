// What the Android platform decides, run here against fakes that behave as a device does: a
// 32-bit device's frame times that wrap, an activity's callbacks in every order the system
// sends them, a frame callback that outlives the platform, an audio stream that the device
// disconnects, an EGL context and a surface that a device loses, and content copied out of an
// app that is updated.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <EGL/egl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/Game.h"
#include "engine/Platform.h"
#include "engine/android/AndroidAudio.h"
#include "engine/android/AssetCopy.h"
#include "engine/android/ContentMarker.h"
#include "engine/android/EglSurface.h"
#include "engine/android/Languages.h"
#include "engine/android/Lifecycle.h"
#include "engine/headless/HeadlessPlatform.h"

namespace {

using engine::android::AAudioStream;
using engine::android::AAudioStreamBuilder;
using engine::android::AAudioTable;
using engine::android::EglSurface;
using engine::android::EglTable;
using engine::android::FrameChain;
using engine::android::FrameTime;
using engine::android::Lifecycle;
using Event = Lifecycle::Event;

// 30 s of a 60 Hz display's callbacks fed through the frame time to the engine, as the platform
// does: how many frames the game gets.
int framesIn30s(std::int64_t uptimeNanos, int longBits) {
  engine::headless::HeadlessPlatform platform;
  FrameTime time;
  const std::uint64_t before = engine::Director::getInstance()->getFrameCount();
  for (int i = 0; i < 1800; ++i) {
    std::int64_t nanos = uptimeNanos + static_cast<std::int64_t>(i) * 16'666'667;
    // What a 32-bit long holds of it: the low 32 bits, read back as signed.
    if (longBits == 32) nanos = static_cast<std::int32_t>(static_cast<std::uint32_t>(nanos));
    platform.engine().displayFrame(time.seconds(nanos, longBits));
  }
  return static_cast<int>(engine::Director::getInstance()->getFrameCount() - before);
}

TEST(FrameTime, AThirtyTwoBitDevicesWrappingTimesKeepTheFramesComing) {
  constexpr std::int64_t kHour = 3'600'000'000'000;
  constexpr std::int64_t kThreeDays = 72 * kHour;
  for (const std::int64_t uptime : {std::int64_t{0}, kHour, kThreeDays}) {
    EXPECT_EQ(framesIn30s(uptime, 64), 1800) << uptime;
    // The low 32 bits wrap about seven times in those 30 s; every frame still comes.
    EXPECT_EQ(framesIn30s(uptime, 32), 1800) << uptime;
  }
}

// A display's callbacks for 30 s fed through the frame time to the engine, with a scene whose
// timers add up the time the game is given: on its frames' deltas and on the clock.
struct Played {
  int frames = 0;
  double frameSeconds = 0.0;
  double clockSeconds = 0.0;
};
Played playFor30s(std::int64_t uptimeNanos, int longBits, int displayHz, int missedAtWrap) {
  engine::headless::HeadlessPlatform platform;
  engine::Director* director = engine::Director::getInstance();
  engine::Scene* scene = engine::Scene::create();
  director->runWithScene(scene);  // on screen with the first callback
  Played played;
  engine::Scheduler* timers = director->getScheduler();
  timers->schedule(
      scene, [&played](float) { ++played.frames; }, 0.0f, true, "frames");
  // Each timer's elapsed is the time since it last fired: every frame, the frame's share.
  timers->schedule(
      scene, [&played](float dt) { played.frameSeconds += dt; }, 0.0f, true, "deltas");
  timers->schedule(
      scene, [&played](float dt) { played.clockSeconds += dt; }, 0.0f, true, "clock",
      engine::Scheduler::Time::Clock);
  FrameTime time;
  const std::int64_t period = 1'000'000'000 / displayHz;
  const int callbacks = 30 * displayHz;
  for (int i = 0; i < callbacks; ++i) {
    const std::int64_t real = uptimeNanos + 1'000'000'000 + i * period;
    // The app misses the callbacks just before each wrap of the low 32 bits, read signed or
    // unsigned (a busy moment).
    const auto low = static_cast<std::uint32_t>(real);
    const auto lowNext = static_cast<std::uint32_t>(real + (missedAtWrap + 1) * period);
    const bool wraps =
        lowNext < low || static_cast<std::int32_t>(lowNext) < static_cast<std::int32_t>(low);
    if (missedAtWrap > 0 && wraps) {
      i += missedAtWrap;
      continue;
    }
    std::int64_t nanos = real;
    if (longBits == 32) nanos = static_cast<std::int32_t>(low);
    platform.engine().displayFrame(time.seconds(nanos, longBits));
  }
  return played;
}

// The engine starts its pacing again when the clock goes back, so at one callback every
// interval a time that wraps would still give every frame; the unwrapped time also keeps the
// interval that straddles a wrap, on a display faster than the game and across missed
// callbacks.
TEST(FrameTime, AWrapKeepsEveryIntervalOnAnyDisplay) {
  constexpr std::int64_t kThreeDays = 72 * 3'600'000'000'000;
  struct Case {
    const char* name;
    int hz;
    int missed;
    int frames;  // the game's frames in 30 s
  };
  const Case cases[] = {
      {"60 Hz", 60, 0, 1800},
      {"120 Hz: every other callback", 120, 0, 1800},
      {"90 Hz", 90, 0, 1800},
      {"60 Hz, two callbacks missed at each wrap", 60, 2, 0},
  };
  for (const Case& c : cases) {
    for (const int bits : {64, 32}) {
      SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(bits) + "-bit long");
      const Played played = playFor30s(kThreeDays, bits, c.hz, c.missed);
      const Played reference = playFor30s(kThreeDays, 64, c.hz, c.missed);
      if (c.frames > 0) {
        EXPECT_NEAR(played.frames, c.frames, 1);
      }
      EXPECT_EQ(played.frames, reference.frames);
      EXPECT_NEAR(played.frameSeconds, reference.frameSeconds, 1e-3);
      EXPECT_NEAR(played.clockSeconds, reference.clockSeconds, 1e-3);
      EXPECT_NEAR(played.clockSeconds, 30.0, 0.05);
    }
  }
}

TEST(Lifecycle, FramesAndSoundFollowTheActivityInEveryOrderTheSystemSendsIt) {
  struct Case {
    const char* name;
    std::vector<Event> events;
    bool frames;
    bool sound;
  };
  const Case cases[] = {
      {"a cold start",
       {Event::Start, Event::Resume, Event::WindowCreated, Event::FocusGained},
       true,
       true},
      {"the window before the resume",
       {Event::Start, Event::WindowCreated, Event::Resume},
       true,
       true},
      {"the home button",
       {Event::Resume, Event::WindowCreated, Event::Pause, Event::Stop},
       false,
       false},
      {"paused with the window still there",
       {Event::Resume, Event::WindowCreated, Event::Pause},
       false,
       false},
      {"the window goes while in front",
       {Event::Resume, Event::WindowCreated, Event::WindowDestroyed},
       false,
       true},
      {"back from the home screen",
       {Event::Resume, Event::WindowCreated, Event::Pause, Event::Stop, Event::WindowDestroyed,
        Event::Start, Event::Resume, Event::WindowCreated},
       true,
       true},
      {"a dialog over it (focus lost, still resumed)",
       {Event::Resume, Event::WindowCreated, Event::FocusGained, Event::FocusLost},
       true,
       true},
      {"destroyed: nothing after",
       {Event::Resume, Event::WindowCreated, Event::Destroy, Event::Start, Event::Resume,
        Event::WindowCreated},
       false,
       false},
  };
  for (const Case& c : cases) {
    Lifecycle lifecycle;
    for (const Event e : c.events) lifecycle.on(e);
    EXPECT_EQ(lifecycle.framesWanted(), c.frames) << c.name;
    EXPECT_EQ(lifecycle.soundWanted(), c.sound) << c.name;
  }
}

TEST(FrameChain, OneCallbackAtATimeAndNoneReachesAPlatformThatIsGone) {
  int owner = 0;
  FrameChain::Token* pending = nullptr;
  {
    FrameChain chain(&owner);
    FrameChain::Token* first = chain.post();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(chain.post(), nullptr);  // a second window's start makes no second chain
    FrameChain* back = FrameChain::arrive(first);
    ASSERT_EQ(back, &chain);
    EXPECT_EQ(back->owner(), &owner);
    pending = chain.post();
    ASSERT_NE(pending, nullptr);
  }
  // The platform was destroyed with a callback on its way: it arrives to nothing (and its token
  // is freed: the leak checker would say otherwise).
  EXPECT_EQ(FrameChain::arrive(pending), nullptr);
}

// --- a fake AAudio: streams that open, start, pause and get disconnected ---------------------

struct FakeAAudio {
  struct Stream {
    bool started = false;
    bool closed = false;
    int asked = 0;  // the rate the stream was asked for; 0: none
    int rate = 0;
  };
  int deviceRate = 48000;  // what the device's output runs at
  int askedRate = 0;       // the builder's
  std::vector<Stream> streams;
  AAudioTable::ErrorCallback error = nullptr;
  void* errorUser = nullptr;
  std::atomic<int> opens{0};
  int pauses = 0;
  // The next streams that the device disconnects the moment they start, as it does when the
  // output goes again while a new one is being opened.
  int disconnectAtStart = 0;
  // The next starts that fail (a stream that went bad while it was paused), and the next opens
  // (no output just now); -1: every one. Read by the reopener's thread too.
  std::atomic<int> failStarts{0};
  std::atomic<int> failOpens{0};
};
FakeAAudio* fake = nullptr;

AAudioStream* streamOf(std::size_t index) {
  return reinterpret_cast<AAudioStream*>(index + 1);
}
FakeAAudio::Stream& fakeStream(AAudioStream* stream) {
  return fake->streams.at(reinterpret_cast<std::size_t>(stream) - 1);
}

AAudioTable fakeTable() {
  AAudioTable t;
  static int builder = 0;
  t.createBuilder = [](AAudioStreamBuilder** b) {
    *b = reinterpret_cast<AAudioStreamBuilder*>(&builder);
    fake->askedRate = 0;
    return AAudioTable::kOk;
  };
  t.setFormat = [](AAudioStreamBuilder*, std::int32_t) {};
  t.setChannels = [](AAudioStreamBuilder*, std::int32_t) {};
  t.setRate = [](AAudioStreamBuilder*, std::int32_t rate) { fake->askedRate = rate; };
  t.setMode = [](AAudioStreamBuilder*, std::int32_t) {};
  t.setCallback = [](AAudioStreamBuilder*, AAudioTable::DataCallback, void*) {};
  t.setErrorCallback = [](AAudioStreamBuilder*, AAudioTable::ErrorCallback callback, void* user) {
    fake->error = callback;
    fake->errorUser = user;
  };
  t.open = [](AAudioStreamBuilder*, AAudioStream** stream) {
    if (fake->failOpens != 0) {
      if (fake->failOpens > 0) --fake->failOpens;
      ++fake->opens;
      return AAudioTable::Result{-896};  // AAUDIO_ERROR_UNAVAILABLE
    }
    // AAudio converts a rate asked for; else the stream runs at the device's.
    fake->streams.push_back(
        {false, false, fake->askedRate, fake->askedRate > 0 ? fake->askedRate : fake->deviceRate});
    ++fake->opens;
    *stream = streamOf(fake->streams.size() - 1);
    return AAudioTable::kOk;
  };
  t.deleteBuilder = [](AAudioStreamBuilder*) { return AAudioTable::kOk; };
  t.start = [](AAudioStream* s) {
    if (fake->failStarts != 0) {
      if (fake->failStarts > 0) --fake->failStarts;
      return AAudioTable::Result{-895};  // AAUDIO_ERROR_INVALID_STATE
    }
    fakeStream(s).started = true;
    if (fake->disconnectAtStart > 0 && fake->error != nullptr) {
      --fake->disconnectAtStart;
      fake->error(s, fake->errorUser, AAudioTable::kDisconnected);
    }
    return AAudioTable::kOk;
  };
  t.pause = [](AAudioStream* s) {
    fakeStream(s).started = false;
    ++fake->pauses;
    return AAudioTable::kOk;
  };
  t.stop = [](AAudioStream* s) {
    fakeStream(s).started = false;
    return AAudioTable::kOk;
  };
  t.close = [](AAudioStream* s) {
    fakeStream(s).closed = true;
    return AAudioTable::kOk;
  };
  t.burst = [](AAudioStream*) { return std::int32_t{96}; };
  t.setBuffer = [](AAudioStream*, std::int32_t) { return AAudioTable::kOk; };
  t.rate = [](AAudioStream* s) { return std::int32_t{fakeStream(s).rate}; };
  return t;
}

class Quiet : public engine::EngineObserver {
 public:
  void onWarning(const std::string& text) override { warnings.push_back(text); }
  void onLog(const std::string&) override {}
  std::vector<std::string> warnings;
};

TEST(AndroidAudioOutput, QuietWhileAwayAndOpenedAnewAfterTheDeviceDisconnects) {
  FakeAAudio device;
  fake = &device;
  Quiet quiet;
  engine::setObserver(&quiet);
  {
    engine::android::AndroidAudio audio(fakeTable());
    ASSERT_TRUE(audio.hasOutput());
    ASSERT_EQ(device.streams.size(), 1u);
    EXPECT_TRUE(device.streams[0].started);

    audio.suspendOutput();  // the home button
    EXPECT_FALSE(device.streams[0].started);
    audio.suspendOutput();  // said twice, paused once
    EXPECT_EQ(device.pauses, 1);
    audio.resumeOutput();
    EXPECT_TRUE(device.streams[0].started);

    // A headset is unplugged: AAudio says so on its own thread; the stream is closed and a new
    // one opened on the new output, off that thread.
    ASSERT_NE(device.error, nullptr);
    device.error(streamOf(0), device.errorUser, AAudioTable::kDisconnected);
    audio.waitForReopen();
    EXPECT_EQ(audio.reopens(), 1);
    ASSERT_EQ(device.streams.size(), 2u);
    EXPECT_TRUE(device.streams[0].closed);
    EXPECT_TRUE(device.streams[1].started);
    EXPECT_TRUE(audio.hasOutput());

    // Disconnected while away: the new stream waits, quiet, until the app is back.
    audio.suspendOutput();
    device.error(streamOf(1), device.errorUser, AAudioTable::kDisconnected);
    audio.waitForReopen();
    ASSERT_EQ(device.streams.size(), 3u);
    EXPECT_FALSE(device.streams[2].started);
    audio.resumeOutput();
    EXPECT_TRUE(device.streams[2].started);
    // Another error is not a disconnection: the stream stays.
    device.error(streamOf(2), device.errorUser, -896);
    audio.waitForReopen();
    EXPECT_EQ(device.streams.size(), 3u);
    // A stream that went bad while away does not start again: it is opened anew.
    audio.suspendOutput();
    device.failStarts = 1;
    audio.resumeOutput();
    audio.waitForReopen();
    ASSERT_EQ(device.streams.size(), 4u);
    EXPECT_TRUE(device.streams[2].closed);
    EXPECT_TRUE(device.streams[3].started);
  }
  EXPECT_TRUE(device.streams[3].closed);
  engine::setObserver(nullptr);
  fake = nullptr;
  EXPECT_TRUE(quiet.warnings.empty()) << quiet.warnings.front();
}

// The first stream runs at the device's own rate (AAudio's fast path), and the mixer mixes at
// it; a stream opened anew on another output asks for that rate, so no sound changes pitch.
TEST(AndroidAudioOutput, TheMixerMixesAtTheDevicesOwnRateAndANewStreamKeepsIt) {
  for (const int deviceRate : {44100, 48000}) {
    SCOPED_TRACE(deviceRate);
    FakeAAudio device;
    device.deviceRate = deviceRate;
    fake = &device;
    {
      engine::android::AndroidAudio audio(fakeTable());
      ASSERT_TRUE(audio.hasOutput());
      EXPECT_EQ(device.streams[0].asked, 0) << "no rate asked: the device's";
      EXPECT_EQ(audio.mixer().sampleRate(), deviceRate);
      device.deviceRate = 96000;  // a USB headset, say
      device.error(streamOf(0), device.errorUser, AAudioTable::kDisconnected);
      audio.waitForReopen();
      ASSERT_EQ(device.streams.size(), 2u);
      EXPECT_EQ(device.streams[1].asked, deviceRate);
      EXPECT_TRUE(device.streams[1].started);
    }
    fake = nullptr;
  }
}

// Another app's sound, in the order the system tells it: a call takes the focus while the toy
// plays, the parent goes home and back during it, the call ends; a navigation prompt lets the
// toy play on lower; the parent's music app takes the focus for good, until the toy asks again.
TEST(AndroidAudioOutput, QuietWhileAnotherAppHasTheFocusAndLowerWhileItAllowsIt) {
  using Audio = engine::android::AndroidAudio;
  FakeAAudio device;
  fake = &device;
  {
    Audio audio(fakeTable());
    audio.setVolume(0.7f);
    const float level = audio.mixer().masterGain();
    ASSERT_TRUE(device.streams[0].started);

    audio.focusChanged(Audio::kFocusLossTransient);  // the phone rings
    EXPECT_FALSE(device.streams[0].started);
    audio.suspendOutput();  // home during the call
    audio.resumeOutput();   // back to the toy, the call goes on
    EXPECT_FALSE(device.streams[0].started) << "the call still has the focus";
    audio.focusChanged(Audio::kFocusGain);  // the call ends
    EXPECT_TRUE(device.streams[0].started);

    audio.focusChanged(Audio::kFocusLossTransientCanDuck);  // a navigation prompt
    EXPECT_TRUE(device.streams[0].started);
    EXPECT_FLOAT_EQ(audio.mixer().masterGain(), level * Audio::kDuckedShare);
    audio.setVolume(1.0f);  // the parents' level changes meanwhile: kept, still lowered
    EXPECT_FLOAT_EQ(audio.mixer().masterGain(), engine::kLoudestGain * Audio::kDuckedShare);
    audio.focusChanged(Audio::kFocusGain);
    EXPECT_FLOAT_EQ(audio.mixer().masterGain(), engine::kLoudestGain);

    audio.focusChanged(Audio::kFocusLoss);  // the parent's music app
    EXPECT_FALSE(device.streams[0].started);
    audio.suspendOutput();
    audio.resumeOutput();
    EXPECT_FALSE(device.streams[0].started) << "a lasting loss waits for the focus again";
    audio.suspendOutput();
    audio.focusChanged(Audio::kFocusGain);  // answered while away: quiet until in front
    EXPECT_FALSE(device.streams[0].started);
    audio.resumeOutput();
    EXPECT_TRUE(device.streams[0].started);
    EXPECT_EQ(device.streams.size(), 1u);
  }
  fake = nullptr;
}

// A disconnect that comes while the stream is being opened anew is not lost: the new stream,
// disconnected as it starts, is opened anew once more, and the sound plays on the last one.
// Disconnects that keep coming are tried a few times a second, never in a busy loop.
TEST(AndroidAudioOutput, ADisconnectDuringAReopenIsActedOn) {
  Quiet quiet;
  engine::setObserver(&quiet);
  for (const int again : {1, 2, 3}) {
    SCOPED_TRACE(again);
    FakeAAudio device;
    fake = &device;
    {
      engine::android::AndroidAudio audio(fakeTable());
      ASSERT_TRUE(audio.hasOutput());
      device.disconnectAtStart = again;
      const auto started = std::chrono::steady_clock::now();
      device.error(streamOf(0), device.errorUser, AAudioTable::kDisconnected);
      audio.waitForReopen();
      const double took =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
      EXPECT_EQ(audio.reopens(), again + 1);
      ASSERT_EQ(device.streams.size(), static_cast<std::size_t>(again + 2));
      for (std::size_t i = 0; i + 1 < device.streams.size(); ++i) {
        EXPECT_TRUE(device.streams[i].closed) << i;
      }
      EXPECT_TRUE(device.streams.back().started);
      EXPECT_FALSE(device.streams.back().closed);
      EXPECT_TRUE(audio.hasOutput());
      EXPECT_GE(took, again * engine::android::AndroidAudio::kReopenGapSeconds * 0.9);
    }
    fake = nullptr;
  }
  engine::setObserver(nullptr);
  EXPECT_TRUE(quiet.warnings.empty()) << quiet.warnings.front();
}

// A stream that fails to open or to start, at the first opening, once, twice or every time: the
// service is tried again while the toy is in front after a growing pause (0.25 s, 0.5 s, ...),
// with one warning until it plays; away, it waits for the return, which tries at once.
TEST(AndroidAudioOutput, AStreamThatFailsToOpenOrStartIsTriedAgainUntilItPlays) {
  using Audio = engine::android::AndroidAudio;
  using namespace std::chrono_literals;
  for (const bool opening : {true, false}) {
    for (const int failures : {1, 2, -1}) {
      SCOPED_TRACE(std::string(opening ? "opens" : "starts") + " failing " +
                   (failures < 0 ? "always" : std::to_string(failures)));
      Quiet quiet;
      engine::setObserver(&quiet);
      FakeAAudio device;
      fake = &device;
      (opening ? device.failOpens : device.failStarts) = failures;
      {
        Audio audio(fakeTable());
        EXPECT_FALSE(audio.hasOutput());
        const auto made = std::chrono::steady_clock::now();
        if (failures > 0) {
          ASSERT_TRUE(audio.waitForReopens(failures, 10.0));
          const double took =
              std::chrono::duration<double>(std::chrono::steady_clock::now() - made).count();
          EXPECT_TRUE(audio.hasOutput());
          EXPECT_EQ(audio.reopens(), failures);
          // 0.25 s before the first try again, 0.5 before the second.
          EXPECT_GE(took, failures == 1 ? 0.2 : 0.7);
          ASSERT_FALSE(device.streams.empty());
          EXPECT_TRUE(device.streams.back().started);
          EXPECT_FALSE(device.streams.back().closed);
        } else {
          // Tries at 0.25, 0.75 and 1.75 s: three in two seconds, not a busy loop.
          ASSERT_TRUE(audio.waitForReopens(3, 10.0));
          const double took =
              std::chrono::duration<double>(std::chrono::steady_clock::now() - made).count();
          EXPECT_GE(took, 1.6);
          EXPECT_FALSE(audio.hasOutput());
          // Away, nothing is tried; back in front, at once, and now the device plays.
          audio.suspendOutput();
          const int away = audio.reopens();
          std::this_thread::sleep_for(std::chrono::milliseconds(600));
          (opening ? device.failOpens : device.failStarts) = 0;
          EXPECT_LE(audio.reopens(), away + 1) << "a try under way as the app went may end";
          const auto back = std::chrono::steady_clock::now();
          audio.resumeOutput();
          while (!audio.hasOutput() && std::chrono::steady_clock::now() - back < 10s) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
          }
          EXPECT_TRUE(audio.hasOutput());
          EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - back).count(),
                    1.0)
              << "tried at once on the return, not after the pause";
        }
      }
      fake = nullptr;
      engine::setObserver(nullptr);
      ASSERT_EQ(quiet.warnings.size(), 1u) << "one warning until it plays";
      EXPECT_NE(quiet.warnings[0].find("tries again"), std::string::npos) << quiet.warnings[0];
    }
  }
}

// A stream that was playing and fails to start again after a reopening (a Bluetooth speaker
// that joins and is not ready) comes back at the next resume: no session stays silent.
TEST(AndroidAudioOutput, AReopenedStreamThatDoesNotStartComesBackAtTheNextResume) {
  using Audio = engine::android::AndroidAudio;
  FakeAAudio device;
  fake = &device;
  {
    Audio audio(fakeTable());
    ASSERT_TRUE(audio.hasOutput());
    device.failStarts = -1;
    device.error(streamOf(0), device.errorUser, AAudioTable::kDisconnected);
    ASSERT_TRUE(audio.waitForReopens(1, 10.0));
    EXPECT_FALSE(audio.hasOutput());
    audio.suspendOutput();  // the parent goes home
    ASSERT_TRUE(audio.waitForReopens(audio.reopens(), 10.0));
    device.failStarts = 0;
    const int before = audio.reopens();
    audio.resumeOutput();
    ASSERT_TRUE(audio.waitForReopens(before + 1, 10.0));
    EXPECT_TRUE(audio.hasOutput());
    EXPECT_TRUE(device.streams.back().started);
  }
  fake = nullptr;
}

// The toy asks for the audio focus only when it will sound: the platform hears the first level
// and each change across 0 (a parent who mutes gives the focus back to their own music).
TEST(AndroidAudioOutput, TheFocusIsWantedOnlyWithALevelAbove0) {
  FakeAAudio device;
  fake = &device;
  {
    engine::android::AndroidAudio audio(fakeTable());
    std::vector<bool> wanted;
    audio.onSoundWanted([&wanted](bool want) { wanted.push_back(want); });
    for (const float level : {0.7f, 0.5f, 0.0f, 0.0f, 0.25f, 1.0f}) audio.setVolume(level);
    EXPECT_EQ(wanted, (std::vector<bool>{true, false, true}));
  }
  {
    engine::android::AndroidAudio audio(fakeTable());
    std::vector<bool> wanted;
    audio.onSoundWanted([&wanted](bool want) { wanted.push_back(want); });
    audio.setVolume(0.0f);  // muted by the parent in an earlier run
    EXPECT_EQ(wanted, (std::vector<bool>{false}));
  }
  fake = nullptr;
}

// Disconnects from another thread while the service ends: no reopening outlives it.
TEST(AndroidAudioOutput, DisconnectsAsTheServiceEndsAreHarmless) {
  FakeAAudio device;
  fake = &device;
  {
    engine::android::AndroidAudio audio(fakeTable());
    // The callback and its user as the first stream was given them (a reopening gives the next
    // stream its own).
    const AAudioTable::ErrorCallback callback = device.error;
    void* const user = device.errorUser;
    std::thread other([callback, user] {
      for (int i = 0; i < 50; ++i) callback(streamOf(0), user, AAudioTable::kDisconnected);
    });
    other.join();
  }
  for (const FakeAAudio::Stream& stream : device.streams) EXPECT_TRUE(stream.closed);
  fake = nullptr;
}

// --- a fake EGL: a display, a context a device can lose, surfaces that go bad ----------------

struct FakeEgl {
  int contextsAlive = 0;
  int contextsMade = 0;
  int surfacesAlive = 0;
  int surfacesMade = 0;
  EGLint nextSwapError = EGL_SUCCESS;
  EGLint nextMakeCurrentError = EGL_SUCCESS;  // for the next surface made current
  EGLint lastError = EGL_SUCCESS;
  bool terminated = false;
  const char* extensions = "EGL_KHR_image_base";
  EGLint bufferAge = 0;  // what EGL_BUFFER_AGE_EXT answers
};
FakeEgl* egl = nullptr;
int eglObject = 0;

EglTable fakeEgl() {
  EglTable t;
  t.getDisplay = [](EGLNativeDisplayType) { return static_cast<EGLDisplay>(&eglObject); };
  t.initialize = [](EGLDisplay, EGLint*, EGLint*) -> EGLBoolean { return EGL_TRUE; };
  t.terminate = [](EGLDisplay) -> EGLBoolean {
    egl->terminated = true;
    return EGL_TRUE;
  };
  t.chooseConfig = [](EGLDisplay, const EGLint*, EGLConfig* config, EGLint,
                      EGLint* found) -> EGLBoolean {
    *config = static_cast<EGLConfig>(&eglObject);
    *found = 1;
    return EGL_TRUE;
  };
  t.getConfigAttrib = [](EGLDisplay, EGLConfig, EGLint, EGLint* value) -> EGLBoolean {
    *value = 1;
    return EGL_TRUE;
  };
  t.createWindowSurface = [](EGLDisplay, EGLConfig, EGLNativeWindowType,
                             const EGLint*) -> EGLSurface {
    ++egl->surfacesAlive;
    ++egl->surfacesMade;
    return static_cast<EGLSurface>(&eglObject);
  };
  t.destroySurface = [](EGLDisplay, EGLSurface) -> EGLBoolean {
    --egl->surfacesAlive;
    return EGL_TRUE;
  };
  t.createContext = [](EGLDisplay, EGLConfig, EGLContext, const EGLint*) -> EGLContext {
    ++egl->contextsAlive;
    ++egl->contextsMade;
    return static_cast<EGLContext>(&eglObject);
  };
  t.destroyContext = [](EGLDisplay, EGLContext) -> EGLBoolean {
    --egl->contextsAlive;
    return EGL_TRUE;
  };
  t.makeCurrent = [](EGLDisplay, EGLSurface draw, EGLSurface, EGLContext) -> EGLBoolean {
    if (draw == EGL_NO_SURFACE || egl->nextMakeCurrentError == EGL_SUCCESS) return EGL_TRUE;
    egl->lastError = egl->nextMakeCurrentError;
    egl->nextMakeCurrentError = EGL_SUCCESS;
    return EGL_FALSE;
  };
  t.swapBuffers = [](EGLDisplay, EGLSurface) -> EGLBoolean {
    egl->lastError = egl->nextSwapError;
    egl->nextSwapError = EGL_SUCCESS;
    return egl->lastError == EGL_SUCCESS ? EGL_TRUE : EGL_FALSE;
  };
  t.querySurface = [](EGLDisplay, EGLSurface, EGLint attribute, EGLint* value) -> EGLBoolean {
    constexpr EGLint kBufferAge = 0x313D;
    *value = attribute == kBufferAge ? egl->bufferAge : attribute == EGL_WIDTH ? 2400 : 1080;
    return EGL_TRUE;
  };
  t.getError = []() -> EGLint { return egl->lastError; };
  t.queryString = [](EGLDisplay, EGLint) -> const char* { return egl->extensions; };
  return t;
}

// The buffer's age is asked of a device that tells it, and is 0 (draw whole) on one that
// does not.
TEST(EglSurface, TheBuffersAgeIsTheDevicesWhereItTellsIt) {
  FakeEgl device;
  egl = &device;
  Quiet quiet;
  engine::setObserver(&quiet);
  const auto window = reinterpret_cast<EGLNativeWindowType>(&eglObject);
  device.bufferAge = 2;
  {
    EglSurface surface(fakeEgl(), {8, 8, 8, 8, 24, 8}, [](bool) {});
    ASSERT_TRUE(surface.open(window, nullptr));
    EXPECT_EQ(surface.bufferAge(), 0) << "no EGL_EXT_buffer_age";
  }
  device.extensions = "EGL_KHR_image_base EGL_EXT_buffer_age EGL_KHR_partial_update";
  {
    EglSurface surface(fakeEgl(), {8, 8, 8, 8, 24, 8}, [](bool) {});
    EXPECT_EQ(surface.bufferAge(), 0) << "no surface yet";
    ASSERT_TRUE(surface.open(window, nullptr));
    EXPECT_EQ(surface.bufferAge(), 2);
  }
  engine::setObserver(nullptr);
}

TEST(EglSurface, ALostContextIsMadeAnewAndABadSurfaceToo) {
  FakeEgl device;
  egl = &device;
  Quiet quiet;
  engine::setObserver(&quiet);
  std::vector<bool> made;  // what the renderer was told: true for the first context
  {
    EglSurface surface(fakeEgl(), {8, 8, 8, 8, 24, 8},
                       [&made](bool first) { made.push_back(first); });
    const auto window = reinterpret_cast<EGLNativeWindowType>(&eglObject);
    ASSERT_TRUE(surface.open(window, nullptr));
    EXPECT_EQ(made, std::vector<bool>{true});
    EXPECT_TRUE(surface.present());

    // The window goes and comes back: a new surface, the same context.
    surface.close();
    EXPECT_EQ(device.surfacesAlive, 0);
    ASSERT_TRUE(surface.open(window, nullptr));
    EXPECT_EQ(device.contextsMade, 1);
    EXPECT_EQ(made.size(), 1u);

    // The device loses the context: the next window's frames come from a new one, and the
    // renderer makes its objects again in it; the frame that failed shows nothing.
    device.nextSwapError = EGL_CONTEXT_LOST;
    EXPECT_FALSE(surface.present());
    EXPECT_EQ(device.contextsMade, 2);
    EXPECT_EQ(device.contextsAlive, 1);
    EXPECT_EQ(made, (std::vector<bool>{true, false}));
    EXPECT_TRUE(surface.present());

    // A surface the window no longer backs is made anew for it.
    device.nextSwapError = EGL_BAD_SURFACE;
    EXPECT_FALSE(surface.present());
    EXPECT_EQ(device.surfacesAlive, 1);
    EXPECT_TRUE(surface.ready());
    EXPECT_TRUE(surface.present());
    EGLint width = 0;
    EGLint height = 0;
    surface.size(width, height);
    EXPECT_EQ(width, 2400);
    EXPECT_EQ(height, 1080);

    // The context lost while the window was away: found as the window returns, made anew.
    surface.close();
    device.nextMakeCurrentError = EGL_CONTEXT_LOST;
    ASSERT_TRUE(surface.open(window, nullptr));
    EXPECT_EQ(device.contextsMade, 3);
    EXPECT_EQ(device.contextsAlive, 1);
    EXPECT_EQ(made, (std::vector<bool>{true, false, false}));
    EXPECT_TRUE(surface.present());
  }
  // The platform goes: the context and the display with it.
  EXPECT_EQ(device.contextsAlive, 0);
  EXPECT_EQ(device.surfacesAlive, 0);
  EXPECT_TRUE(device.terminated);
  engine::setObserver(nullptr);
  egl = nullptr;
  // The lost contexts and the bad surface, said once each.
  EXPECT_EQ(quiet.warnings.size(), 3u);
}

// A package's assets as a device's asset manager shows them: a folder lists its files only,
// never its folders; any path opens.
class DeviceAssets : public engine::android::AssetSource {
 public:
  explicit DeviceAssets(std::filesystem::path root) : root_(std::move(root)) {}
  std::vector<std::string> list(const std::string& folder) override {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(root_ / folder)) {
      if (entry.is_regular_file()) {
        names.push_back((folder.empty() ? "" : folder + "/") + entry.path().filename().string());
      }
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  bool read(const std::string& path, std::string& bytes) override {
    std::ifstream in(root_ / path, std::ios::binary);
    if (!in || std::filesystem::is_directory(root_ / path)) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
  }

 private:
  std::filesystem::path root_;
};

TEST(AssetCopy, TheListBringsTheDoubleSizePicturesWhichADeviceDoesNotList) {
  namespace fs = std::filesystem;
  const fs::path root = fs::path(::testing::TempDir()) / ("assets-" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "package" / "2x");
  const auto write = [&](const std::string& path, const std::string& text) {
    std::ofstream(root / "package" / path, std::ios::binary) << text;
  };
  write("Key_1.png", "one");
  write("2x/Key_1.png", "two");
  write("MainSound.mp3", "music");
  DeviceAssets device(root / "package");
  ASSERT_EQ(device.list(""), (std::vector<std::string>{"Key_1.png", "MainSound.mp3"}))
      << "the fake lists as a device does";

  const auto copied = [&](const std::string& name) {
    std::ifstream in(root / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  std::string fault;
  // An older package without the list: only what a device lists.
  EXPECT_TRUE(engine::android::copyAssets(device, (root / "old").string(), fault)) << fault;
  EXPECT_EQ(copied("old/Key_1.png"), "one");
  EXPECT_FALSE(fs::exists(root / "old" / "2x"));
  // With the list the build writes: every file, folders too.
  write(engine::android::kAssetList, "2x/Key_1.png\nKey_1.png\nMainSound.mp3\n");
  EXPECT_TRUE(engine::android::copyAssets(device, (root / "new").string(), fault)) << fault;
  EXPECT_EQ(copied("new/2x/Key_1.png"), "two");
  EXPECT_EQ(copied("new/Key_1.png"), "one");
  EXPECT_EQ(copied("new/MainSound.mp3"), "music");
  EXPECT_FALSE(fs::exists(root / "new" / engine::android::kAssetList));
  // A file listed but missing, and a path that would leave the folder: refused, said, the rest
  // copied.
  write(engine::android::kAssetList, "gone.png\n../outside.png\n/etc/passwd\nKey_1.png\n");
  fault.clear();
  EXPECT_FALSE(engine::android::copyAssets(device, (root / "bad").string(), fault));
  EXPECT_NE(fault.find("gone.png is listed but not in the package"), std::string::npos) << fault;
  EXPECT_NE(fault.find("\"../outside.png\" would leave"), std::string::npos) << fault;
  EXPECT_NE(fault.find("\"/etc/passwd\" would leave"), std::string::npos) << fault;
  EXPECT_FALSE(fs::exists(root / "outside.png"));
  EXPECT_EQ(copied("bad/Key_1.png"), "one");
  fs::remove_all(root);
}

// A list written on another system (CR LF line ends), copied into a folder that is there
// already (an update of the app, a copy that stopped half way): every file, by its own name.
TEST(AssetCopy, AListWithCarriageReturnsIntoAFolderThatExistsCopiesEveryFile) {
  namespace fs = std::filesystem;
  const fs::path root =
      fs::path(::testing::TempDir()) / ("assets-crlf-" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "package" / "2x");
  fs::create_directories(root / "copy" / "2x");
  std::ofstream(root / "copy" / "Key_1.png", std::ios::binary) << "older";
  const auto write = [&](const std::string& path, const std::string& text) {
    std::ofstream(root / "package" / path, std::ios::binary) << text;
  };
  write("Key_1.png", "one");
  write("2x/Key_1.png", "two");
  write(engine::android::kAssetList, "2x/Key_1.png\r\nKey_1.png\r\n");
  DeviceAssets device(root / "package");
  std::string fault;
  EXPECT_TRUE(engine::android::copyAssets(device, (root / "copy").string(), fault)) << fault;
  const auto copied = [&](const std::string& name) {
    std::ifstream in(root / "copy" / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  EXPECT_EQ(copied("Key_1.png"), "one");
  EXPECT_EQ(copied("2x/Key_1.png"), "two");
  for (const auto& entry : fs::recursive_directory_iterator(root / "copy")) {
    EXPECT_EQ(entry.path().filename().string().find('\r'), std::string::npos) << entry.path();
  }
  fs::remove_all(root);
}

TEST(ContentMarker, AnUpdateOfTheAppCopiesItsContentOutAgain) {
  const std::filesystem::path dir =
      std::filesystem::path(::testing::TempDir()) / ("marker-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string marker = (dir / ".complete").string();
  std::filesystem::remove(marker);
  EXPECT_FALSE(engine::android::contentIsCurrent(marker, "1 1700000000000"));  // a first start
  ASSERT_TRUE(engine::android::markContent(marker, "1 1700000000000"));
  EXPECT_TRUE(engine::android::contentIsCurrent(marker, "1 1700000000000"));
  EXPECT_FALSE(engine::android::contentIsCurrent(marker, "2 1700000500000"));  // updated
  EXPECT_FALSE(engine::android::contentIsCurrent(marker, "1 1700000500000"));  // reinstalled
  // A marker of the build before this one's (it held "1"): not current.
  std::ofstream(marker) << "1\n";
  EXPECT_FALSE(engine::android::contentIsCurrent(marker, "1 1700000000000"));
  // Without a version the content is always copied anew.
  EXPECT_FALSE(engine::android::contentIsCurrent(marker, ""));
  EXPECT_FALSE(engine::android::markContent(marker, ""));
  std::filesystem::remove_all(dir);
}

}  // namespace

namespace {

// The configuration's locales as the activity hands them over (LocaleList.toLanguageTags()):
// each tag in order, the empty and the malformed left out.
TEST(DeviceLanguages, TheActivitysLocaleListIsReadTagByTag) {
  using engine::android::languageTags;
  EXPECT_EQ(languageTags("de-DE,en-US"), (std::vector<std::string>{"de-DE", "en-US"}));
  EXPECT_EQ(languageTags("zh-Hans-CN"), (std::vector<std::string>{"zh-Hans-CN"}));
  EXPECT_EQ(languageTags(""), std::vector<std::string>{});
  EXPECT_EQ(languageTags(",ar,,x y,-de,ja,"), (std::vector<std::string>{"ar", "ja"}));
  EXPECT_EQ(languageTags(std::string(40, 'a') + ",fr"), std::vector<std::string>{"fr"});
}

}  // namespace
