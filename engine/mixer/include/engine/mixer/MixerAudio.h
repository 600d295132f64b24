#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/Audio.h"
#include "engine/mixer/AudioMixer.h"

namespace engine::mixer {

// The game's audio service over the mixer, for every platform that plays sound itself: a
// decoder (the platform's) turns files into sound, the mixer mixes, the platform's output asks
// the mixer for blocks. Effects are decoded once and kept by file name as 16-bit PCM: those
// named ahead (preloadEffects: the notes) on a worker thread, any other where it is first
// played, on the caller's thread. The music and the rhymes' songs are streamed where the
// platform can open a file as a stream: opened and read kStreamAheadSeconds ahead on the
// worker, then kept that far
// ahead by a thread of their own (never the output's callback), round and round for a loop;
// elsewhere they are decoded whole on the worker. Without an output the service still answers
// the game (the music state included) and plays nothing.
class MixerAudio : public engine::AudioEngine {
 public:
  // Decodes the file at `path` at `sampleRate`, or says why not in *error.
  using Decoder = std::function<std::shared_ptr<const Pcm>(const std::string& path, int sampleRate,
                                                           std::string* error)>;
  // Opens the file at `path` as a stream at `sampleRate`, or says why not in *error.
  using StreamOpener = std::function<std::unique_ptr<SoundStream>(
      const std::string& path, int sampleRate, std::string* error)>;
  static constexpr double kStreamAheadSeconds = 0.5;
  static constexpr double kTopUpSeconds = 0.02;  // how often the streamer tops the ring up
  MixerAudio(int sampleRate, Decoder decoder, StreamOpener opener = {});
  ~MixerAudio() override;
  MixerAudio(const MixerAudio&) = delete;
  MixerAudio& operator=(const MixerAudio&) = delete;

  // engine::AudioEngine; files are bare content names.
  unsigned playEffect(const std::string& file, bool loop, float pitch, float pan,
                      float gain) override;
  void stopAllEffects() override;
  void playBackgroundMusic(const std::string& file, bool loop) override;
  void stopBackgroundMusic(bool releaseData) override;
  void pauseBackgroundMusic() override;
  void resumeBackgroundMusic() override;
  bool isBackgroundMusicPlaying() override;
  void setVolume(float level) override;
  // Lowered to kDuckedShare while another app sounds over the toy (a navigation prompt); the
  // parents' level is kept for after.
  void setDucked(bool ducked);
  static constexpr float kDuckedShare = 0.2f;

  // Decodes these effects on the worker, so that their first play decodes nothing.
  void preloadEffects(const std::vector<std::string>& files) override;
  void waitUntilIdle();  // the worker has finished what it was given (tests, measurements)
  // While held, the worker takes no job: a platform holds it until the first frame is on
  // screen, so that loading the decoder does not delay it.
  void holdWork(bool hold);
  bool isCached(const std::string& file);
  // Files decoded so far, on any thread: a struck note must not add one.
  std::size_t decodeCount() const { return decodes_.load(); }
  // Frames streamed into the music so far (tests).
  std::size_t streamedFrames() const { return streamed_.load(); }
  AudioMixer& mixer() { return mixer_; }

 protected:
  // Whether sounds go to the mixer: an output reads it, or whoever owns the service mixes
  // itself (tests, measurements). A platform whose output could not open switches it off.
  void setMixing(bool on) { mixing_ = on; }
  // Ends the worker; a subclass whose output reads the mixer calls it before closing that.
  void stopWorker();

 private:
  std::shared_ptr<const Pcm> effect(const std::string& file);      // decodes on a cache miss
  std::shared_ptr<const Pcm> decode(const std::string& file);      // warns once per failing file
  bool failedBefore(const std::string& file);                      // it is silent: not tried again
  void failed(const std::string& file, const std::string& error);  // warned once a file
  void work();
  // The music's stream: opened and filled on the worker, handed to the streamer.
  std::shared_ptr<MusicSource> openMusic(const std::string& file, bool loop,
                                         std::uint64_t generation);
  struct Streaming {
    std::unique_ptr<SoundStream> stream;
    std::shared_ptr<StreamedMusic> music;
    std::string file;
    bool loop = false;
    std::uint64_t generation = 0;
  };
  // Reads on until the ring is full; false once the stream is over (its end, or a fault).
  bool topUp(Streaming& s);
  void stream();  // the streamer's thread

  void applyGain();

  int sampleRate_;
  Decoder decoder_;
  StreamOpener opener_;
  std::mutex gainMutex_;
  float gain_ = 1.0f;  // the master gain the parents' level asks for (the mixer's at first)
  bool ducked_ = false;
  AudioMixer mixer_;
  std::atomic<bool> mixing_{true};  // the worker reads it

  std::mutex cacheMutex_;
  std::map<std::string, std::shared_ptr<const Pcm>> effects_;
  std::set<std::string> failed_;
  std::shared_ptr<const Pcm> music_;  // the last decoded track, kept for its next play
  std::string musicFile_;

  // Music model on the game's side: playing from the request on, until stopped or paused, or
  // until a one-shot track has played to its end (or could not be decoded).
  enum class MusicState { Stopped, Playing, Paused };
  MusicState musicState_ = MusicState::Stopped;
  std::uint64_t musicGeneration_ = 0;
  std::atomic<std::uint64_t> musicFailed_{0};
  std::atomic<std::size_t> decodes_{0};
  std::atomic<std::size_t> streamed_{0};
  std::atomic<std::uint64_t> liveGeneration_{0};  // the music the game wants now

  std::mutex streamMutex_;
  std::condition_variable streamWake_;
  std::optional<Streaming> streaming_;      // guarded: handed over by the worker
  std::vector<std::int16_t> streamBuffer_;  // the streamer's
  bool streamQuit_ = false;
  std::thread streamer_;
  unsigned nextEffectId_ = 1;

  struct Job {
    std::string file;
    bool music = false;
    bool loop = false;
    std::uint64_t generation = 0;
  };
  std::mutex jobMutex_;
  std::condition_variable jobReady_;
  std::condition_variable jobsDone_;
  std::deque<Job> jobs_;
  bool busy_ = false;
  bool held_ = false;
  bool quit_ = false;
  std::thread worker_;
};

}  // namespace engine::mixer
