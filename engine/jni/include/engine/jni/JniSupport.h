#pragma once

#include <jni.h>

namespace engine::jni {

// The Java VM handed over when the host loaded the library, or null (a desktop run without a
// host). Any thread may read it.
void setJavaVM(JavaVM* vm);
JavaVM* getJavaVM();

// The environment out-parameter of AttachCurrentThread, which the JDK's jni.h declares as
// void** and Android's as JNIEnv**: this converts to whichever the header asks for.
struct EnvOut {
  JNIEnv** env;
  operator void**() const { return reinterpret_cast<void**>(env); }
  operator JNIEnv**() const { return env; }
};

}  // namespace engine::jni
