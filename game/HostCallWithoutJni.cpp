// A build without JNI: there is no Java VM, so no host method runs; the bridge says so as it
// does when no VM was handed over.
#include "HostCall.h"
#include "engine/Log.h"

namespace hostcall {

void callHostStatic(const char* method, const char* firstLine,
                    std::initializer_list<const char*> /*linesAfterClassLookUp*/) {
  if (firstLine != nullptr) engine::log("%s", firstLine);
  engine::log("No Java VM: host method %s not called", method);
}

void keepHostClass(void* /*jniEnv*/) {}

}  // namespace hostcall
