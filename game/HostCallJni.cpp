// The host calls through the Java VM that the host handed over at library load.
#include <jni.h>

#include <string>
#include <utility>
#include <vector>

#include "HostCall.h"
#include "InterfaceJNI.h"
#include "engine/Log.h"
#include "engine/jni/JniSupport.h"

namespace {

// What "mID: %d" prints for a method identifier found: the identifier itself is an opaque
// pointer, so only whether there is one is logged.
constexpr int kMethodFound = 1;

// A Java exception must not stay pending once the host call is over: the next JNI call of the
// thread (the game's next request, or the Java code the engine returns to) would run with it.
bool clearPendingException(JNIEnv* env) {
  if (!env->ExceptionCheck()) return false;
  env->ExceptionClear();
  return true;
}

// The activity class and its methods as JNI_OnLoad found them (see keepHostClass).
struct KeptHost {
  jclass activity = nullptr;  // a global reference
  std::vector<std::pair<std::string, jmethodID>> methods;
  jmethodID method(const char* name) const {
    for (const auto& [known, id] : methods) {
      if (known == name) return id;
    }
    return nullptr;
  }
};
KeptHost kept;

}  // namespace

namespace hostcall {

void keepHostClass(void* jniEnv) {
  auto* env = static_cast<JNIEnv*>(jniEnv);
  kept = KeptHost{};
  if (env == nullptr) return;
  jclass local = env->FindClass(AppActivityClassName);
  if (clearPendingException(env) || local == nullptr) return;
  kept.activity = static_cast<jclass>(env->NewGlobalRef(local));
  env->DeleteLocalRef(local);
  if (kept.activity == nullptr) return;
  for (const std::string& name : InterfaceJNIMethodNames()) {
    jmethodID id = env->GetStaticMethodID(kept.activity, name.c_str(), "()V");
    clearPendingException(env);
    kept.methods.emplace_back(name, id);
  }
}

// The class and the method kept from JNI_OnLoad. A thread the VM does not know is attached for
// the call and detached after it.
void callHostStatic(const char* method, const char* firstLine,
                    std::initializer_list<const char*> linesAfterClassLookUp) {
  JavaVM* vm = engine::jni::getJavaVM();
  bool isAttached = false;
  if (firstLine != nullptr) engine::log("%s", firstLine);
  if (vm == nullptr) {
    engine::log("No Java VM: host method %s not called", method);
    return;
  }

  JNIEnv* env = nullptr;
  jint status = vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6);
  if (status < 0) {
    status = vm->AttachCurrentThread(engine::jni::EnvOut{&env}, nullptr);
    engine::log("Status 2: %d", status);
    if (status < 0) return;
    isAttached = true;
    engine::log("Status isAttached: %d", 1);
  }
  engine::log("Status: %d", status);

  jclass activityClass = kept.activity;
  for (const char* line : linesAfterClassLookUp) engine::log("%s", line);

  if (activityClass == nullptr) {
    engine::log("Host class %s not found: host method %s not called", AppActivityClassName, method);
  } else {
    jmethodID methodId = kept.method(method);
    engine::log("mID: %d", methodId != nullptr ? kMethodFound : 0);
    if (methodId != nullptr) {
      env->CallStaticVoidMethod(activityClass, methodId);
      if (clearPendingException(env)) {
        engine::log("Host method %s threw an exception; cleared", method);
      }
    }
  }
  engine::log("Finish");

  if (isAttached) vm->DetachCurrentThread();
}

}  // namespace hostcall
