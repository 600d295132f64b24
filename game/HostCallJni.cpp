// The host calls through the Java VM that the host handed over at library load.
#include <jni.h>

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

}  // namespace

namespace hostcall {

// Looked up anew every time. A thread the VM does not know is attached for the call and
// detached after it.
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

  jclass activityClass = env->FindClass(AppActivityClassName);
  const bool classLookUpThrew = clearPendingException(env);
  for (const char* line : linesAfterClassLookUp) engine::log("%s", line);

  if (activityClass == nullptr || classLookUpThrew) {
    engine::log("Host class %s not found: host method %s not called", AppActivityClassName, method);
  } else {
    jmethodID methodId = env->GetStaticMethodID(activityClass, method, "()V");
    clearPendingException(env);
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
