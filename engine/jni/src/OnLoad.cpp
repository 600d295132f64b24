#include <jni.h>

#include "engine/jni/JniSupport.h"

// The host loads the library (System.load / System.loadLibrary): keep the VM for the host calls,
// then let the glue create the application.
extern "C" JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void* /*reserved*/) {
  engine::jni::setJavaVM(vm);
  JNIEnv* env = nullptr;
  // The VM runs this on a thread it knows; failing here means the library cannot work, and
  // JNI_ERR makes the load fail with an error on the Java side instead of crashing later.
  if (vm == nullptr || vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6) != JNI_OK) {
    return JNI_ERR;
  }
  host_app_init(env);
  return JNI_VERSION_1_6;
}
