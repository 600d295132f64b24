#pragma once

#include <cstdint>

namespace engine::android {

// The choreographer's frame time as seconds on a clock that does not wrap. Its older callback
// hands the time over as a `long`: 64 bits on a 64-bit device, but 32 on a 32-bit one
// (armeabi-v7a), where it wraps every 4.29 s and a pacer fed with it would never see a frame
// due again. Only the time between callbacks counts, so the low 32 bits are enough while
// callbacks come at least every 4.29 s; after a longer gap (the app was away) the platform
// starts again, as it starts its pacing again.
class FrameTime {
 public:
  // nanos: the callback's frame time; longBits: how many of its bits the device's long held
  // (64, or 32: then only its low 32 bits are real).
  double seconds(std::int64_t nanos, int longBits);
  void restart() { started_ = false; }

 private:
  bool started_ = false;
  std::uint32_t last_ = 0;
  std::int64_t unwrapped_ = 0;
};

// At most one choreographer callback pending at a time, and none that reaches a platform that
// is gone: a posted callback cannot be taken back, so it carries a token that outlives the
// platform, which the callback frees when its platform went away.
class FrameChain {
 public:
  struct Token {
    FrameChain* chain;
  };
  explicit FrameChain(void* owner) : owner_(owner) {}
  ~FrameChain();
  FrameChain(const FrameChain&) = delete;
  FrameChain& operator=(const FrameChain&) = delete;

  // The token to post with a new callback, or null while one is pending already.
  Token* post();
  bool pending() const { return pending_ != nullptr; }
  // A callback arrived with its token: its chain, or null when that is gone (the token is
  // freed then).
  static FrameChain* arrive(Token* token);
  void* owner() const { return owner_; }

 private:
  void* owner_;
  Token* pending_ = nullptr;
};

// What an Android activity goes through, in whatever order the system delivers it, and what the
// platform should do about it: frames while there is a window and the activity is in front,
// sound while it is in front, nothing once it is destroyed.
class Lifecycle {
 public:
  enum class Event {
    Start,
    Resume,
    Pause,
    Stop,
    WindowCreated,
    WindowDestroyed,
    FocusGained,
    FocusLost,
    Destroy
  };
  void on(Event event);

  bool framesWanted() const { return !destroyed_ && window_ && resumed_ && started_; }
  bool soundWanted() const { return !destroyed_ && resumed_ && started_; }
  bool hasWindow() const { return window_ && !destroyed_; }
  bool focused() const { return focused_ && !destroyed_; }
  bool destroyed() const { return destroyed_; }

 private:
  // A native activity is created started and resumed callbacks away; it counts as started from
  // its creation until onStop says otherwise.
  bool started_ = true;
  bool resumed_ = false;
  bool window_ = false;
  bool focused_ = false;
  bool destroyed_ = false;
};

}  // namespace engine::android
