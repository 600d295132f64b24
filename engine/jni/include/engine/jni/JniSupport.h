#pragma once

#include <jni.h>

namespace engine::jni {

// The Java VM handed over when the host loaded the library, or null (a desktop run without a
// host). Any thread may read it.
void setJavaVM(JavaVM* vm);
JavaVM* getJavaVM();

}  // namespace engine::jni
