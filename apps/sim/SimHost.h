#pragma once

#include <memory>
#include <string>

#include "engine/Types.h"
#include "engine/trace/Trace.h"

// The host that loads the game in the simulator: the stand-in Java VM in a build with JNI
// (SimHostStandIn.cpp), or a plain load without a VM (SimHostWithoutJni.cpp).
class SimHost {
 public:
  virtual ~SimHost() = default;
  // The host's faults; false with what is wrong when this host cannot have them.
  virtual bool lackMethod(const std::string& method, std::string& error) = 0;
  virtual bool lackClass(std::string& error) = 0;
  // The host loads the library, which creates the application.
  virtual void loadLibrary() = 0;
  // Calls the bridge's wrapper of that name from a thread the VM does not know; 0, or the
  // exit status with what is wrong.
  virtual int callFromForeignThread(const std::string& wrapper, std::string& error) = 0;
};

std::unique_ptr<SimHost> makeSimHost(engine::trace::Trace& trace);

// Writes the running scene as a PNG (SimScreenshotDesktop.cpp draws it off-screen; a build
// without a renderer says it cannot). 0, or the exit status with what is wrong.
int simScreenshot(engine::Size window, const std::string& path, std::string& error);
