#pragma once

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

namespace engine::desktop {

// Writes lines to a stream from a thread of its own, so that whoever logs (a key strike logs
// two lines) hands the text over and goes on without a system call. Every line is written, in
// the order given; the destructor and flush() wait until all of them are out.
class LogWriter {
 public:
  explicit LogWriter(std::FILE* stream);
  ~LogWriter();
  LogWriter(const LogWriter&) = delete;
  LogWriter& operator=(const LogWriter&) = delete;

  void write(std::string line);  // without its newline
  void flush();                  // returns once everything handed over is written

 private:
  void work();

  std::FILE* stream_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::condition_variable drained_;
  std::deque<std::string> lines_;
  bool writing_ = false;
  bool quit_ = false;
  std::thread thread_;
};

}  // namespace engine::desktop
