#include <cstdio>

#include "InterfaceJNI.h"
#include "SimHost.h"
#include "engine/headless/StandInHost.h"
#include "engine/script/Runner.h"

namespace {

class StandInSimHost : public SimHost {
 public:
  explicit StandInSimHost(engine::trace::Trace& trace)
      : host_(trace, {AppActivityClassName, InterfaceJNIMethodNames(), {}}) {}

  bool lackMethod(const std::string& method, std::string& /*error*/) override {
    host_.lackMethod(method);
    return true;
  }
  bool lackClass(std::string& /*error*/) override {
    host_.lackClass();
    return true;
  }
  void loadLibrary() override { host_.loadLibrary(); }
  int callFromForeignThread(const std::string& name, std::string& error) override {
    const InterfaceJNIWrapper wrapper = InterfaceJNIWrapperByName(name.c_str());
    if (wrapper == nullptr) {
      error = "bridge-call-from-thread: unknown wrapper \"" + name +
              "\" (IntertialCall, RateGame, Share or MoreGame)";
      return engine::script::kExitMalformed;
    }
    // Writes out what stdout has buffered so far, so those lines are kept even if the wrapper ends
    // the process.
    std::fflush(stdout);
    host_.callFromForeignThread([wrapper] { wrapper(); });
    return 0;
  }

 private:
  engine::headless::StandInHost host_;
};

}  // namespace

std::unique_ptr<SimHost> makeSimHost(engine::trace::Trace& trace) {
  return std::make_unique<StandInSimHost>(trace);
}
