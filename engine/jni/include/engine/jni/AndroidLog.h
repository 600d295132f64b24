#pragma once

#include <functional>

namespace engine::jni {

// Where the lines of the Android log (__android_log_write / _print / _vprint of liblog) go off
// a device. The default writes "D/tag: text" lines to standard error.
using AndroidLogSink = std::function<void(int priority, const char* tag, const char* text)>;

// Installs a sink (an empty one restores the default) and returns the previous one (empty for
// the default). The first call routes liblog's lines here, every priority included: a device
// never makes it, and its log stays the system's. The sink runs under a lock: it must not
// write to the Android log itself.
AndroidLogSink setAndroidLogSink(AndroidLogSink sink);

// "verbose", "debug", "info", "warn", "error", "fatal"; "unknown" for anything else.
const char* androidLogPriorityName(int priority);
// 'V', 'D', 'I', 'W', 'E', 'F'; '?' for anything else.
char androidLogPriorityLetter(int priority);

}  // namespace engine::jni
