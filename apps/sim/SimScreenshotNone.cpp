/*
 * Answers every screenshot request with an error and kExitMalformed, leaving the path untouched.
 */
#include "SimHost.h"
#include "engine/script/Runner.h"

int simScreenshot(engine::Size /*window*/, const std::string& /*path*/, std::string& error) {
  error = "screenshot: this build cannot draw off-screen (no desktop renderer)";
  return engine::script::kExitMalformed;
}
