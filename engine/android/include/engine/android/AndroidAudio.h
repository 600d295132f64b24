#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "engine/mixer/MixerAudio.h"

namespace engine::android {

// What the sound service calls of AAudio (android/aaudio/AAudio.h, API 26), as a table of the
// functions, filled from libaaudio.so at run time (or by a test with fakes of its own).
struct AAudioStreamBuilder;
struct AAudioStream;
struct AAudioTable {
  using Result = std::int32_t;
  using DataCallback = std::int32_t (*)(AAudioStream*, void* user, void* audio,
                                        std::int32_t frames);
  using ErrorCallback = void (*)(AAudioStream*, void* user, Result error);
  static constexpr Result kOk = 0;
  static constexpr Result kDisconnected = -899;  // AAUDIO_ERROR_DISCONNECTED

  Result (*createBuilder)(AAudioStreamBuilder**) = nullptr;
  void (*setFormat)(AAudioStreamBuilder*, std::int32_t) = nullptr;
  void (*setChannels)(AAudioStreamBuilder*, std::int32_t) = nullptr;
  void (*setRate)(AAudioStreamBuilder*, std::int32_t) = nullptr;
  void (*setMode)(AAudioStreamBuilder*, std::int32_t) = nullptr;
  void (*setCallback)(AAudioStreamBuilder*, DataCallback, void*) = nullptr;
  void (*setErrorCallback)(AAudioStreamBuilder*, ErrorCallback, void*) = nullptr;
  Result (*open)(AAudioStreamBuilder*, AAudioStream**) = nullptr;
  Result (*deleteBuilder)(AAudioStreamBuilder*) = nullptr;
  Result (*start)(AAudioStream*) = nullptr;
  Result (*pause)(AAudioStream*) = nullptr;
  Result (*stop)(AAudioStream*) = nullptr;
  Result (*close)(AAudioStream*) = nullptr;
  std::int32_t (*burst)(AAudioStream*) = nullptr;
  Result (*setBuffer)(AAudioStream*, std::int32_t) = nullptr;
  std::int32_t (*rate)(AAudioStream*) = nullptr;

  bool complete() const;
  // The device's AAudio, or an incomplete table where there is none.
  static AAudioTable load();
};

// The game's sound on a device: the shared mixer service, played through AAudio in its
// low-latency mode, MP3 and AAC decoded by the NDK's media codec (MediaCodec.h: the short
// sounds whole, the music and the songs streamed). Neither has a header on this
// machine: both libraries are loaded when the service starts (libaaudio.so, libmediandk.so),
// with the few documented functions the service calls declared here, as portable audio
// libraries do. A device without them (or a run off a device) gets one warning and silence;
// the game is answered as ever.
//
// The first stream opens at the device's own rate (where AAudio's fast path is) and the mixer
// mixes at it; a stream opened anew later asks for the same rate (AAudio converts a rate asked
// for). The output goes quiet while the app is not in front (suspendOutput, resumeOutput) and
// while another app has the audio focus (a call, the parent's music: focusChanged), and a stream
// that the device disconnects (a headset or a Bluetooth speaker comes or goes) is opened anew on
// the device's new output, off the audio thread, as AAudio asks. A stream that fails to open or
// to start (at first, after a reopening, on a resume) is tried again: at once when the app comes
// to the front or gets the focus back, and while it is in front after a growing pause
// (kRetrySeconds: 0.25, 0.5, 1, 2 s, then every 2 s), with one warning until it plays.
//
// The focus is the platform's to ask for; the service says when the toy will sound at all (a
// level above 0) through soundWanted, at the first level and whenever it crosses 0.
class AndroidAudio : public mixer::MixerAudio {
 public:
  // The mixer's rate where the device says none.
  static constexpr int kSampleRate = 48000;
  // AudioManager's AUDIOFOCUS_* changes, as the system hands them to the app.
  enum Focus : int {
    kFocusGain = 1,
    kFocusLoss = -1,
    kFocusLossTransient = -2,
    kFocusLossTransientCanDuck = -3,
  };
  AndroidAudio();
  explicit AndroidAudio(const AAudioTable& aaudio);
  ~AndroidAudio() override;
  AndroidAudio(const AndroidAudio&) = delete;
  AndroidAudio& operator=(const AndroidAudio&) = delete;

  bool hasOutput() const;
  void suspendOutput();
  void resumeOutput();
  // The audio focus changed (or a request for it was answered: a gain, or a transient loss
  // while a call holds it): quiet on a loss, lowered on one that allows it, back on a gain.
  void focusChanged(int change);
  // The parents' level; the first one and each that crosses 0 is told to soundWanted.
  void setVolume(float level) override;
  void onSoundWanted(std::function<void(bool)> wanted) { soundWanted_ = std::move(wanted); }
  // How often a stream was opened anew, after a disconnect or a failure (tests, the log).
  int reopens() const { return reopens_.load(); }
  // Waits until no reopening is wanted or under way (tests).
  void waitForReopen();
  // Waits until `count` reopenings are done and none is under way (tests), or `seconds` pass.
  bool waitForReopens(int count, double seconds);

  // The least time between two reopenings: a device that disconnects every new stream at once
  // is tried a few times a second, not in a busy loop.
  static constexpr double kReopenGapSeconds = 0.25;
  // After a failed open or start, in front: the first pause before the next try, doubled after
  // each failure up to the longest.
  static constexpr double kRetrySeconds = 0.25;
  static constexpr double kLongestRetrySeconds = 2.0;

 private:
  struct Opened {
    AAudioStream* stream = nullptr;
    int rate = 0;  // the stream's, 0 where none opened
    AAudioTable::Result result = AAudioTable::kOk;
  };
  AndroidAudio(const AAudioTable& aaudio, Opened first);
  // A stream made, not started; rate 0: the device's own.
  static Opened openStream(const AAudioTable& api, AndroidAudio* self, int rate);
  bool quiet() const { return suspended_ || focusLost_; }  // with streamMutex_ held
  // With streamMutex_ held; started unless quiet. False when it failed: no stream, one warning
  // until one plays.
  bool startOutput(Opened opened);
  void setQuiet(bool suspended, bool focusLost);  // the same
  void openOutput();                              // with streamMutex_ held
  void closeOutput();                             // the same
  // A disconnect was reported: the reopener opens the stream anew, once more if another
  // disconnect comes while it does (the new stream may be disconnected as it starts).
  void requestReopen();
  // A stream failed to open or start while it should play: tried again after the growing
  // pause (a resume or a focus gain asks again at once).
  void requestRetry();
  // With reopenMutex_ held: a reopening wanted at `at` (the reopener started if need be), and
  // when the next retry after a failure is due (the pause grows with each failure in a row).
  void wantReopen(std::chrono::steady_clock::time_point at);
  std::chrono::steady_clock::time_point nextRetry();
  void reopenLoop();  // the reopener's thread
  static void onError(AAudioStream* stream, void* self, AAudioTable::Result error);

  AAudioTable api_;
  mutable std::mutex streamMutex_;
  AAudioStream* stream_ = nullptr;
  bool suspended_ = false;
  bool focusLost_ = false;
  bool warnedSilent_ = false;     // since the last stream that played
  std::optional<bool> sounding_;  // the level above 0 (the game's thread)
  std::function<void(bool)> soundWanted_;

  // The reopener: one thread, started at the first disconnect, woken for each one after.
  std::mutex reopenMutex_;
  std::condition_variable reopenWake_;  // a reopening is wanted, or the service ends
  std::condition_variable reopenDone_;  // nothing more is wanted or under way
  std::thread reopener_;                // assigned only with reopenMutex_ held
  bool reopenWanted_ = false;
  bool reopenBusy_ = false;
  int failures_ = 0;                                 // tries in a row that gave no stream
  std::chrono::steady_clock::time_point retryAt_{};  // a retry waits for it
  bool ending_ = false;
  std::atomic<int> reopens_{0};
};

}  // namespace engine::android
