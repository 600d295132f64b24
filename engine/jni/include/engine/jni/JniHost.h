#pragma once

#include <jni.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/Host.h"

namespace engine::jni {

// The host's requests as calls of the activity's static "()V" methods through the Java VM
// that loaded the library (getJavaVM). The class and the methods are looked up once, by the
// library's entry point (keep): on Android only JNI_OnLoad runs with the app's class loader,
// so a FindClass from a callback of the native activity, its input or its frames would find
// nothing. A thread the VM does not know is attached for the call and detached after it. Every
// step is a log line, the bridge's trail.
class JniHost : public Host {
 public:
  // `env` is JNI_OnLoad's; `className` as FindClass names it (with slashes).
  void keep(JNIEnv* env, const char* className, const std::vector<std::string>& methods);
  void call(const HostRequest& request) override;

 private:
  jmethodID method(const char* name) const;

  std::string className_;
  jclass activity_ = nullptr;  // a global reference
  std::vector<std::pair<std::string, jmethodID>> methods_;
};

}  // namespace engine::jni
