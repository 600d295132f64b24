// A liblog for machines that have none (the ARM builds here: Debian ships Android's liblog
// for this machine's architecture only). The few calls our code makes, as liblog has them: a
// program links liblog.so and runs the same whichever of the two it gets. The device library
// itself never carries any of this; on a device the system's liblog is loaded.
#include <android/log.h>

#include <errno.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace {

std::atomic<__android_logger_function> logger{nullptr};
std::atomic<int> minimum{ANDROID_LOG_INFO};  // liblog's default off a device

char letter(int priority) {
  static const char kLetters[] = "??VDIWEF";
  return priority >= 0 && priority < 8 ? kLetters[priority] : '?';
}

}  // namespace

extern "C" {

void __android_log_set_logger(__android_logger_function function) {
  logger.store(function);
}

int __android_log_set_minimum_priority(int priority) {
  return minimum.exchange(priority);
}

int __android_log_write(int priority, const char* tag, const char* text) {
  if (priority < minimum.load()) return 0;
  // As liblog: a line without a tag has the program's name.
  if (tag == nullptr) tag = program_invocation_short_name;
  if (text == nullptr) text = "(null)";
  if (__android_logger_function function = logger.load()) {
    __android_logger_data data{sizeof(__android_logger_data), -1, priority, tag, nullptr, 0};
    function(&data, text);
  } else {
    std::fprintf(stderr, "%c/%s: %s\n", letter(priority), tag, text);
  }
  return 1;
}

int __android_log_vprint(int priority, const char* tag, const char* format, va_list args) {
  if (format == nullptr) return __android_log_write(priority, tag, nullptr);
  // As liblog: a formatted line is cut to its buffer of 1024 bytes.
  char text[1024];
  if (std::vsnprintf(text, sizeof text, format, args) < 0) return -1;
  return __android_log_write(priority, tag, text);
}

int __android_log_print(int priority, const char* tag, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int written = __android_log_vprint(priority, tag, format, args);
  va_end(args);
  return written;
}

}  // extern "C"
