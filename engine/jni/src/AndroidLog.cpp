// The Android log off a device: the real liblog (Debian's, the same library as on a device)
// writes it, and its lines are routed to a sink that the platform chooses.
#include <android/log.h>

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

// The logger every line of the Android log goes through once a sink is set: liblog formats
// the line and hands it here.
void forward(const struct __android_logger_data* data, const char* message) {
  const int priority = data != nullptr ? data->priority : ANDROID_LOG_INFO;
  const char* tag = data != nullptr && data->tag != nullptr ? data->tag : "";
  const char* text = message != nullptr ? message : "(null)";
  std::lock_guard<std::mutex> lock(sinkMutex);
  if (currentSink()) {
    currentSink()(priority, tag, text);
  } else {
    writeToStandardError(priority, tag, text);
  }
}

}  // namespace

AndroidLogSink setAndroidLogSink(AndroidLogSink sink) {
  // Off a device: every line of every priority, to our logger instead of liblog's own
  // (which would write its own format to standard error and leave out the debug lines).
  static const bool routed = [] {
    __android_log_set_logger(&forward);
    __android_log_set_minimum_priority(ANDROID_LOG_VERBOSE);
    return true;
  }();
  (void)routed;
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
