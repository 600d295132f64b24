#pragma once

namespace engine {

// The system's screen pinning, where a platform has it (a device): the app kept on screen, the
// system's bars and other apps out of a child's reach, until a grown-up unpins it with the
// system's own gesture. Pinning asks the system, which may ask the grown-up to confirm.
class ScreenPin {
 public:
  virtual ~ScreenPin() = default;
  virtual bool pinned() const = 0;
  virtual void pin(bool on) = 0;
};

}  // namespace engine
