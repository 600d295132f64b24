#pragma once

#include <jni.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/trace/Trace.h"

namespace engine::headless {

using trace::JsonValue;
using trace::Trace;

class StandInVm;

// The host activity the stand-in plays: its class (as FindClass names it, with slashes) and
// its static "()V" methods. The game that is loaded says which.
struct HostActivity {
  std::string className;
  std::vector<std::string> staticMethods;
  // Run as each method runs, after its "host" event (a browser answers the calls this way).
  std::function<void(const std::string& method)> onCall;
};

// The host activity and its Java VM, played by a small VM of our own with real JNI function
// tables: the library is loaded through it as on a device, and the host's four static methods
// run as "host" events. It models what the host bridge relies on and the faults it must
// survive: threads (the constructing thread is the VM's main thread; others are unknown until
// they attach), pending Java exceptions (a failed class or method look-up and a throwing host
// method leave one, as the real VM does) and a missing class or method. Misuse that a real VM
// punishes with a crash or undefined behaviour is reported as a "warning" event instead:
// "JNI call with a pending exception: <function>", "unexpected JNI call ...".
//
// While it lives, the Android log goes to "android-log" events of the trace, which must outlive
// it. One at a time per process; each one is a fresh process as far as library loading goes: the
// application that the glue creates in loadLibrary() is destroyed with the host.
class StandInHost {
 public:
  // "host" and "android-log" events go to trace.
  StandInHost(Trace& trace, const HostActivity& activity);
  ~StandInHost();
  StandInHost(const StandInHost&) = delete;
  StandInHost& operator=(const StandInHost&) = delete;

  void lackMethod(const std::string& method);  // the activity class has no such static method
  void lackClass();                            // the activity class cannot be found
  void throwFrom(const std::string& method);   // the host method throws when it runs
  void refuseAttach();                         // AttachCurrentThread fails (JNI_ERR)

  // As System.load: runs JNI_OnLoad with this VM (which stores it and runs the glue that
  // creates the application). Once loaded, a second call is ignored, as the JVM ignores loading
  // a loaded library again. A failed load is a "warning" event.
  void loadLibrary();
  // Runs fn as JNI_OnLoad runs: with the app's class loader in force, so that FindClass finds
  // the activity class (for tests of the VM itself; anywhere else it does not).
  void asLibraryLoad(const std::function<void()>& fn);
  int globalReferences() const;  // held by the library

  // Runs fn on a new thread the VM does not know, and waits for it. An exception thrown by fn
  // is rethrown here.
  void callFromForeignThread(const std::function<void()>& fn);

  JavaVM* javaVM();
  std::size_t attachedThreadCount() const;  // the main thread, plus those attached now

 private:
  std::unique_ptr<StandInVm> vm_;
};

}  // namespace engine::headless
