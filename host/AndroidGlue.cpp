// The library's entry point: what runs when the host loads it (System.loadLibrary on a device,
// the stand-in VM in the simulator and the tests).
#include <android/log.h>
#include <jni.h>

#include "GameApplication.h"
#include "InterfaceJNI.h"
#include "engine/Host.h"
#include "engine/jni/JniHost.h"
#include "engine/jni/JniSupport.h"

extern "C" void host_app_init(JNIEnv* /*env*/) {
  __android_log_print(ANDROID_LOG_DEBUG, "main", "%s", __func__);
  // The one application object of the process: its base registers it with the engine, which
  // uses it until the process ends.
  new GameApplication;
}

// Keep the VM for the host calls, then create the application.
extern "C" JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void* /*reserved*/) {
  JNIEnv* env = nullptr;
  // The VM runs this on a thread it knows. If it does not, the library cannot work: JNI_ERR
  // makes the load fail on the Java side, and no VM is kept for later host calls.
  if (vm == nullptr || vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6) != JNI_OK) {
    return JNI_ERR;
  }
  engine::jni::setJavaVM(vm);
  // Here, and only here, the app's class loader is the one in force: the host's class and
  // methods are looked up now, and the game's requests go to them from then on.
  static engine::jni::JniHost activity;
  activity.keep(env, AppActivityClassName, InterfaceJNIMethodNames());
  engine::setLibraryHost(&activity);
  host_app_init(env);
  return JNI_VERSION_1_6;
}
