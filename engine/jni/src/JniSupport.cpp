#include "engine/jni/JniSupport.h"

#include <atomic>

namespace engine::jni {

namespace {
// Written on the loading thread, read by whichever thread asks the host for something.
std::atomic<JavaVM*> storedVm{nullptr};
}  // namespace

void setJavaVM(JavaVM* vm) {
  storedVm.store(vm);
}

JavaVM* getJavaVM() {
  return storedVm.load();
}

}  // namespace engine::jni
