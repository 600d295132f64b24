// Test-only native methods of the game library, for the JVM test driver
// (com.brisklet.pocketmelodyparade.test.NativeBridge).
#include <jni.h>

#include <cstdio>
#include <string>
#include <thread>

#include "GameApplication.h"
#include "InterfaceJNI.h"
#include "engine/Application.h"
#include "engine/Observer.h"
#include "engine/jni/AndroidLog.h"

namespace {

// Engine log lines on standard error, unbuffered, so that they interleave in order with what
// the Java side prints.
class StandardErrorLog : public engine::EngineObserver {
 public:
  void onLog(const std::string& text) override {
    std::fprintf(stderr, "engine-log: %s\n", text.c_str());
    std::fflush(stderr);
  }
  void onWarning(const std::string& text) override {
    std::fprintf(stderr, "engine-warning: %s\n", text.c_str());
    std::fflush(stderr);
  }
};

StandardErrorLog standardErrorLog;

// Off a device the Android log is routed to standard error as "D/tag: text", every priority
// (liblog's own format would differ and leave out the glue's debug line). It is set when the
// library is loaded, before the VM runs JNI_OnLoad.
const bool androidLogRouted = (engine::jni::setAndroidLogSink({}), true);

// The wrapper named by a Java string; null (with a line saying so) for an unknown name.
InterfaceJNIWrapper wrapperNamed(JNIEnv* env, jstring name) {
  const char* chars = env->GetStringUTFChars(name, nullptr);
  if (chars == nullptr) return nullptr;  // OutOfMemoryError is pending: Java sees it
  const std::string text = chars;
  env->ReleaseStringUTFChars(name, chars);
  InterfaceJNIWrapper wrapper = InterfaceJNIWrapperByName(text.c_str());
  if (wrapper == nullptr) {
    std::fprintf(stderr, "native: no wrapper named %s\n", text.c_str());
    std::fflush(stderr);
  }
  return wrapper;
}

}  // namespace

extern "C" {

JNIEXPORT void JNICALL Java_com_brisklet_pocketmelodyparade_test_NativeBridge_captureEngineLog(
    JNIEnv* /*env*/, jclass /*clazz*/) {
  engine::setObserver(&standardErrorLog);
}

JNIEXPORT jboolean JNICALL
Java_com_brisklet_pocketmelodyparade_test_NativeBridge_gameApplicationExists(JNIEnv* /*env*/,
                                                                             jclass /*clazz*/) {
  return dynamic_cast<GameApplication*>(engine::Application::getInstance()) != nullptr ? JNI_TRUE
                                                                                       : JNI_FALSE;
}

JNIEXPORT void JNICALL Java_com_brisklet_pocketmelodyparade_test_NativeBridge_callWrapper(
    JNIEnv* env, jclass /*clazz*/, jstring name) {
  if (InterfaceJNIWrapper wrapper = wrapperNamed(env, name)) wrapper();
}

JNIEXPORT void JNICALL
Java_com_brisklet_pocketmelodyparade_test_NativeBridge_callWrapperFromNativeThread(JNIEnv* env,
                                                                                   jclass /*clazz*/,
                                                                                   jstring name) {
  if (InterfaceJNIWrapper wrapper = wrapperNamed(env, name)) {
    std::thread thread(wrapper);
    thread.join();
  }
}

JNIEXPORT void JNICALL
Java_com_brisklet_pocketmelodyparade_test_NativeBridge_misuseJni(JNIEnv* env, jclass /*clazz*/) {
  env->FindClass("com/brisklet/pocketmelodyparade/NoSuchClass");
  env->FindClass("java/lang/String");  // with the NoClassDefFoundError still pending
  env->ExceptionClear();
}

}  // extern "C"
