#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/Platform.h"
#include "engine/Store.h"
#include "engine/headless/RecordingAudio.h"
#include "engine/trace/Trace.h"

namespace engine::headless {

using trace::JsonValue;
using trace::Trace;

class TracingStore;

// The whole engine on a virtual clock, with every call of the game recorded in a trace: the
// platform of the simulator and of the game's tests, and the model of every other platform.
// One at a time per process; the engine it runs starts with it and ends with it.
//
// Frames: each frame advances virtual time by the animation interval (as a 32-bit float,
// accumulated in double). While the animation is stopped (background), advance() lets time pass
// but runs no frame.
class HeadlessPlatform : public Platform {
 public:
  HeadlessPlatform();  // window 1136 x 640, content root = the project's content/, memory store
  ~HeadlessPlatform() override;
  HeadlessPlatform(const HeadlessPlatform&) = delete;
  HeadlessPlatform& operator=(const HeadlessPlatform&) = delete;

  void setWindowSize(float width, float height);  // before launch()
  // The window resized while the game runs (split screen): the game lays itself out anew.
  void resizeWindow(float width, float height);
  // The screen's pixels a point (before launch()): from 1.5 on the double-size pictures are
  // taken, while sizes in points, the layout and the dump stay as at 1.
  void setPixelsPerPoint(float ratio);
  void setContentRoot(const std::string& directory);
  // Replaces the memory store with a file store at `path` (created on the first flush).
  void useFileStore(const std::string& path);
  void preset(const std::string& key, StoreValue value);  // the store holds it, unrecorded
  // Draws with `renderer` (not owned) instead of drawing nothing: a test that draws into a
  // window or a surface; null goes back to nothing.
  void useRenderer(Renderer* renderer);

  // The host loads the library and the engine starts the registered Application:
  // context attributes, then launch finished. Emits the "launch" moment at t 0, frame 0.
  void launch();
  // The same, with the host's part: loadLibrary runs after the clock is set and before the
  // engine starts the application (the simulator's stand-in host creates it there).
  void launch(const std::function<void()>& loadLibrary);
  bool launched() const { return launched_; }

  void frames(int count);
  void runFrames(std::uint64_t count);  // frames() for counts beyond int
  void advance(double seconds);         // round(seconds / interval) frames
  // How many frames advance(seconds) runs at the current interval.
  std::uint64_t framesFor(double seconds) const;
  void touch(TouchPhase phase, const std::vector<Vec2>& viewPoints);
  void tap(Vec2 viewPoint);  // began then ended, no frame between
  // The system's back key, between frames, as the device delivers it: the game takes it where
  // it wants it; elsewhere nothing happens (on a device the system would take it).
  void backKey();
  void background();  // the application's background hook
  void foreground();

  double time() const { return time_; }
  std::uint64_t frame() const { return frame_; }

  Trace& trace() { return trace_; }
  TracingStore& tracingStore() { return *store_; }
  Size windowSize() const { return window_; }

  // The dump of the running scene: "node" events then "dump-end"; and the store's values.
  void dump();
  void dumpStore();

  Engine& engine() { return *engine_; }

  // --- the platform contract ---
  Size viewSize() const override { return window_; }
  std::string contentRoot() const override { return contentRoot_; }
  Renderer* renderer() override { return drawing_ != nullptr ? drawing_ : renderer_.get(); }
  RecordingAudio& audio() override { return *audio_; }  // covariant: the recording itself
  KeyValueStore& store() override;
  EngineObserver& observer() override;
  void loadGame() override;
  // The simulator's questions are the same on every run and machine.
  static constexpr std::uint32_t kRandomSeed = 1136640;
  std::uint32_t randomSeed() const override { return kRandomSeed; }
  // As the device and the web page do (tests of what they start with); off by default.
  bool handsToChild() const override { return handsToChild_; }
  void setHandsToChild(bool on) { handsToChild_ = on; }
  // A part of the content that has not arrived yet (as on a page still fetching it), and its
  // arrival; every part is there by default.
  bool contentArrived(const std::string& part) const override {
    return notArrived_.count(part) == 0;
  }
  void setArrived(const std::string& part, bool arrived) {
    if (arrived) {
      notArrived_.erase(part);
    } else {
      notArrived_.insert(part);
    }
  }
  // The languages the platform reports (BCP 47 tags); none by default.
  std::vector<std::string> languages() const override { return languages_; }
  void setLanguages(std::vector<std::string> tags) { languages_ = std::move(tags); }
  // How often the game asked to leave the app.
  void leave() override { ++leaves_; }
  int leaves() const { return leaves_; }

 private:
  bool handsToChild_ = false;
  std::vector<std::string> languages_;
  std::set<std::string> notArrived_;
  int leaves_ = 0;
  Trace trace_;
  std::unique_ptr<EngineObserver> observer_;
  std::unique_ptr<RecordingAudio> audio_;
  std::unique_ptr<TracingStore> store_;

  std::unique_ptr<Renderer> renderer_;
  Renderer* drawing_ = nullptr;
  Size window_{1136.0f, 640.0f};
  std::string contentRoot_;
  std::function<void()> loadLibrary_;
  double time_ = 0.0;
  std::uint64_t frame_ = 0;
  bool launched_ = false;
  std::unique_ptr<Engine> engine_;  // last: it goes first, while the services still stand
};

}  // namespace engine::headless
