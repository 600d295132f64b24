#include <android/log.h>
#include <jni.h>

#include "GameApplication.h"
#include "engine/jni/JniSupport.h"

extern "C" void host_app_init(JNIEnv* /*env*/) {
  __android_log_print(ANDROID_LOG_DEBUG, "main", "%s", __func__);
  // The one application object of the process: its base registers it with the engine, which
  // uses it until the process ends.
  new GameApplication;
}
