#include "engine/desktop/FrameMeasurement.h"

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace engine::desktop {

// The second number in statm is the resident size in pages. With 4096-byte pages, 250 pages give
// 1000 KB. If the file cannot be read, the result is 0.
long residentKb() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0;
  long resident = 0;
  statm >> pages >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// The peak as the kernel counts it (VmHWM: the most ever resident, between any two samples
// too), or 0 where there is none to read.
long highWaterKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return 0;
}

void FrameMeasurement::frame(double seconds, bool drew) {
  ++framesRun_;
  if (drew) ++framesDrawn_;
  frameSecondsTotal_ += seconds;
  if (seconds > frameSecondsMax_) frameSecondsMax_ = seconds;
  // Every ten minutes of play at 60 frames a second (the peak is the kernel's: report()).
  if (!measuring_ || framesRun_ % 36000 != 0) return;
  std::printf("resident memory after %llu frames: %.1f MB\n",
              static_cast<unsigned long long>(framesRun_),
              static_cast<double>(residentKb()) / 1024.0);
  std::fflush(stdout);
}

void FrameMeasurement::firstFrameShown() {
  firstFrameMs_ = std::chrono::duration<double, std::milli>(Clock::now() - started_).count();
  // The raw monotonic time is kept beside the elapsed one, because another process can compare it
  // with its own reading of that clock.
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  firstFrameMonotonic_ = static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
  residentAtFirstFrameKb_ = residentKb();
}

void FrameMeasurement::report() {
  const long resident = residentKb();
  const long peak = std::max(resident, highWaterKb());
  std::printf("start to first frame: %.1f ms\n", firstFrameMs_);
  // For a measurement from outside, which also counts the loading before main().
  std::printf("first frame at %.6f\n", firstFrameMonotonic_);
  std::printf("frames: %llu (%llu drawn), update+draw+present mean %.3f ms, max %.3f ms\n",
              static_cast<unsigned long long>(framesRun_),
              static_cast<unsigned long long>(framesDrawn_),
              framesRun_ > 0 ? frameSecondsTotal_ * 1000.0 / static_cast<double>(framesRun_) : 0.0,
              frameSecondsMax_ * 1000.0);
  std::printf(
      "resident memory: %.1f MB at the first frame, %.1f MB at the end, %.1f MB peak "
      "(the kernel's high-water mark)\n",
      static_cast<double>(residentAtFirstFrameKb_) / 1024.0, static_cast<double>(resident) / 1024.0,
      static_cast<double>(peak) / 1024.0);
}

}  // namespace engine::desktop
