#pragma once

#include <functional>

namespace engine::jni {

// Where the lines of __android_log_write / _print / _vprint go. The default writes
// "D/tag: text" lines to standard error.
using AndroidLogSink = std::function<void(int priority, const char* tag, const char* text)>;

// Installs a sink (an empty one restores the default) and returns the previous one (empty for
// the default). The sink runs under a lock: it must not write to the Android log itself.
AndroidLogSink setAndroidLogSink(AndroidLogSink sink);

// "verbose", "debug", "info", "warn", "error", "fatal"; "unknown" for anything else.
const char* androidLogPriorityName(int priority);
// 'V', 'D', 'I', 'W', 'E', 'F'; '?' for anything else.
char androidLogPriorityLetter(int priority);

}  // namespace engine::jni
