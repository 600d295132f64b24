#pragma once

#include <initializer_list>

namespace engine {

// One request of the game to the app around it (an advertisement, the store's rating page, the
// share sheet, more games): the host's method by name, and the lines a bridge to a Java VM logs
// once it has looked up the host's class (each request's own, as the game has always logged
// them).
struct HostRequest {
  const char* method;
  std::initializer_list<const char*> linesAfterClassLookUp;
};

// Whatever answers the game's requests on a platform: the activity through JNI on a device and
// in the simulator, the page's function on the web, a log line where nothing answers.
class Host {
 public:
  virtual ~Host() = default;
  virtual void call(const HostRequest& request) = 0;
};

// Nothing answers: the request is one log line, "No Java VM: host method X not called".
class LogHost : public Host {
 public:
  void call(const HostRequest& request) override;
};

// The host that the game's library was loaded by (a Java VM: its JNI_OnLoad sets it), or a
// LogHost when none was. A platform's host is this one unless the platform has its own.
Host& libraryHost();
void setLibraryHost(Host* host);

// The running platform's host, or the library's when no engine runs.
Host& host();

}  // namespace engine
