#pragma once

#include <chrono>
#include <cstdint>

namespace engine::desktop {

long residentKb();  // resident memory of this process

// What a measured run (--measure) prints at its end: start to first frame, the frames run and
// drawn with their times, resident memory at the first frame, at the end and at its peak (and
// every ten minutes of frames as it goes).
class FrameMeasurement {
 public:
  using Clock = std::chrono::steady_clock;
  FrameMeasurement(Clock::time_point started, bool measuring)
      : started_(started), measuring_(measuring) {}

  // One frame took `seconds` (update, draw, present) and drew or not.
  void frame(double seconds, bool drew);
  void firstFrameShown();
  double firstFrameMs() const { return firstFrameMs_; }
  void report();

 private:
  Clock::time_point started_;
  bool measuring_;
  double firstFrameMs_ = 0.0;
  double firstFrameMonotonic_ = 0.0;  // CLOCK_MONOTONIC seconds
  std::uint64_t framesRun_ = 0;
  std::uint64_t framesDrawn_ = 0;
  double frameSecondsTotal_ = 0.0;
  double frameSecondsMax_ = 0.0;
  long residentAtFirstFrameKb_ = 0;
};

}  // namespace engine::desktop
