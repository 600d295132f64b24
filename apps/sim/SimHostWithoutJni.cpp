#include "GameApplication.h"
#include "SimHost.h"
#include "engine/script/Runner.h"

namespace {

// A build without JNI: the library is loaded with no Java VM, so the host's faults and
// foreign threads cannot be played.
class PlainSimHost : public SimHost {
 public:
  bool lackMethod(const std::string& /*method*/, std::string& error) override {
    error = "host-lacks: this build has no stand-in host";
    return false;
  }
  bool lackClass(std::string& error) override {
    error = "host-class-missing: this build has no stand-in host";
    return false;
  }
  // As the host's glue does: one application object for the life of the process.
  void loadLibrary() override { new GameApplication; }
  int callFromForeignThread(const std::string& /*wrapper*/, std::string& error) override {
    error = "bridge-call-from-thread: this build has no stand-in host";
    return engine::script::kExitMalformed;
  }
};

}  // namespace

std::unique_ptr<SimHost> makeSimHost(engine::trace::Trace& /*trace*/) {
  return std::make_unique<PlainSimHost>();
}
