#include <jni.h>

#include "engine/jni/JniSupport.h"

// The host loads the library (System.load / System.loadLibrary): keep the VM for the host calls,
// then let the glue create the application.
extern "C" JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void* /*reserved*/) {
  JNIEnv* env = nullptr;
  // The VM runs this on a thread it knows. If it does not, the library cannot work: JNI_ERR
  // makes the load fail on the Java side, and no VM is kept for later host calls.
  if (vm == nullptr || vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6) != JNI_OK) {
    return JNI_ERR;
  }
  engine::jni::setJavaVM(vm);
  host_app_init(env);
  return JNI_VERSION_1_6;
}
