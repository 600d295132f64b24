/*
 * Draws the running scene off-screen into a PNG at the given path, and turns a failed drawing into
 * kExitFailed with the renderer's reason.
 */
#include "SimHost.h"
#include "engine/Director.h"
#include "engine/desktop/Offscreen.h"
#include "engine/script/Runner.h"

int simScreenshot(engine::Size window, const std::string& path, std::string& error) {
  std::string why;
  if (!engine::desktop::renderSceneToPng(engine::Director::getInstance()->getRunningScene(), window,
                                         path, &why)) {
    error = "screenshot: " + why;
    return engine::script::kExitFailed;
  }
  return 0;
}
