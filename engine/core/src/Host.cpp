/*
 * Picks where host calls go: the host given to setLibraryHost, or, while none is set, one that
 * only logs.
 */
#include "engine/Host.h"

#include "engine/Log.h"

namespace engine {

namespace {
LogHost loggingHost;
Host* loadedBy = nullptr;
}  // namespace

void LogHost::call(const HostRequest& request) {
  log("No Java VM: host method %s not called", request.method);
}

Host& libraryHost() {
  return loadedBy != nullptr ? *loadedBy : loggingHost;
}

void setLibraryHost(Host* host) {
  loadedBy = host;
}

}  // namespace engine
