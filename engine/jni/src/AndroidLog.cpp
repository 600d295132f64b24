// The Android log, for builds that run off Android: the same calls as on a device, with their
// priorities and tags, delivered to a sink that the platform chooses.
#include <android/log.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "engine/jni/AndroidLog.h"

namespace engine::jni {

namespace {

std::mutex sinkMutex;
AndroidLogSink& currentSink() {
  static AndroidLogSink sink;
  return sink;
}

void writeToStandardError(int priority, const char* tag, const char* text) {
  std::fprintf(stderr, "%c/%s: %s\n", androidLogPriorityLetter(priority), tag, text);
}

int deliver(int priority, const char* tag, const char* text) {
  if (tag == nullptr) tag = "";
  if (text == nullptr) text = "(null)";
  std::lock_guard<std::mutex> lock(sinkMutex);
  if (currentSink()) {
    currentSink()(priority, tag, text);
  } else {
    writeToStandardError(priority, tag, text);
  }
  return 1;
}

}  // namespace

AndroidLogSink setAndroidLogSink(AndroidLogSink sink) {
  std::lock_guard<std::mutex> lock(sinkMutex);
  return std::exchange(currentSink(), std::move(sink));
}

const char* androidLogPriorityName(int priority) {
  switch (priority) {
    case ANDROID_LOG_VERBOSE:
      return "verbose";
    case ANDROID_LOG_DEBUG:
      return "debug";
    case ANDROID_LOG_INFO:
      return "info";
    case ANDROID_LOG_WARN:
      return "warn";
    case ANDROID_LOG_ERROR:
      return "error";
    case ANDROID_LOG_FATAL:
      return "fatal";
    default:
      return "unknown";
  }
}

char androidLogPriorityLetter(int priority) {
  switch (priority) {
    case ANDROID_LOG_VERBOSE:
      return 'V';
    case ANDROID_LOG_DEBUG:
      return 'D';
    case ANDROID_LOG_INFO:
      return 'I';
    case ANDROID_LOG_WARN:
      return 'W';
    case ANDROID_LOG_ERROR:
      return 'E';
    case ANDROID_LOG_FATAL:
      return 'F';
    default:
      return '?';
  }
}

}  // namespace engine::jni

extern "C" int __android_log_write(int prio, const char* tag, const char* text) {
  return engine::jni::deliver(prio, tag, text);
}

extern "C" int __android_log_vprint(int prio, const char* tag, const char* fmt, va_list ap) {
  if (fmt == nullptr) return engine::jni::deliver(prio, tag, nullptr);
  va_list measure;
  va_copy(measure, ap);
  const int length = std::vsnprintf(nullptr, 0, fmt, measure);
  va_end(measure);
  if (length < 0) return -1;
  std::vector<char> text(static_cast<std::size_t>(length) + 1);
  std::vsnprintf(text.data(), text.size(), fmt, ap);
  return engine::jni::deliver(prio, tag, text.data());
}

extern "C" int __android_log_print(int prio, const char* tag, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  const int result = __android_log_vprint(prio, tag, fmt, ap);
  va_end(ap);
  return result;
}
