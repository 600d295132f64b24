/*
 * Writes log lines from a thread of its own, so callers only queue text under a mutex and don't
 * wait for the stream.
 */
#include "engine/desktop/LogWriter.h"

namespace engine::desktop {

LogWriter::LogWriter(std::FILE* stream) : stream_(stream), thread_([this] { work(); }) {}

// The worker leaves its loop only once the queue is empty, so lines still waiting are written
// before join returns.
LogWriter::~LogWriter() {
  {
    std::lock_guard lock(mutex_);
    quit_ = true;
  }
  ready_.notify_one();
  thread_.join();
}

void LogWriter::write(std::string line) {
  line.push_back('\n');
  {
    std::lock_guard lock(mutex_);
    lines_.push_back(std::move(line));
  }
  ready_.notify_one();
}

void LogWriter::flush() {
  std::unique_lock lock(mutex_);
  // An empty queue isn't enough: the last batch may still be on its way out, which writing_ shows.
  drained_.wait(lock, [this] { return lines_.empty() && !writing_; });
}

void LogWriter::work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    ready_.wait(lock, [this] { return quit_ || !lines_.empty(); });
    if (lines_.empty() && quit_) break;
    // Everything waiting goes out in one write.
    std::string batch;
    while (!lines_.empty()) {
      batch += lines_.front();
      lines_.pop_front();
    }
    writing_ = true;
    // Unlocked during the slow write, so write() can go on queueing.
    lock.unlock();
    std::fwrite(batch.data(), 1, batch.size(), stream_);
    std::fflush(stream_);
    lock.lock();
    writing_ = false;
    if (lines_.empty()) drained_.notify_all();
  }
  drained_.notify_all();
}

}  // namespace engine::desktop
