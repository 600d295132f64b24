#include "engine/jni/JniHost.h"

#include "engine/Log.h"
#include "engine/jni/JniSupport.h"

namespace engine::jni {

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

}  // namespace

void JniHost::keep(JNIEnv* env, const char* className, const std::vector<std::string>& methods) {
  className_ = className;
  activity_ = nullptr;
  methods_.clear();
  if (env == nullptr) return;
  jclass local = env->FindClass(className);
  if (clearPendingException(env) || local == nullptr) return;
  activity_ = static_cast<jclass>(env->NewGlobalRef(local));
  env->DeleteLocalRef(local);
  if (activity_ == nullptr) return;
  for (const std::string& name : methods) {
    jmethodID id = env->GetStaticMethodID(activity_, name.c_str(), "()V");
    clearPendingException(env);
    methods_.emplace_back(name, id);
  }
}

jmethodID JniHost::method(const char* name) const {
  for (const auto& [known, id] : methods_) {
    if (known == name) return id;
  }
  return nullptr;
}

void JniHost::call(const HostRequest& request) {
  JavaVM* vm = getJavaVM();
  if (vm == nullptr) {
    log("No Java VM: host method %s not called", request.method);
    return;
  }
  bool isAttached = false;
  JNIEnv* env = nullptr;
  jint status = vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6);
  if (status < 0) {
    status = vm->AttachCurrentThread(EnvOut{&env}, nullptr);
    log("Status 2: %d", status);
    if (status < 0) return;
    isAttached = true;
    log("Status isAttached: %d", 1);
  }
  log("Status: %d", status);

  for (const char* line : request.linesAfterClassLookUp) log("%s", line);

  if (activity_ == nullptr) {
    log("Host class %s not found: host method %s not called", className_.c_str(), request.method);
  } else {
    jmethodID methodId = method(request.method);
    log("mID: %d", methodId != nullptr ? kMethodFound : 0);
    if (methodId != nullptr) {
      env->CallStaticVoidMethod(activity_, methodId);
      if (clearPendingException(env)) {
        log("Host method %s threw an exception; cleared", request.method);
      }
    }
  }
  log("Finish");

  if (isAttached) vm->DetachCurrentThread();
}

}  // namespace engine::jni
