// pocket-melody in a web page: the game on the browser platform.
#include <emscripten.h>

#include "InterfaceJNI.h"
#include "engine/web/WebPlatform.h"

int main() {
  // The page lives as long as the tab: the platform is never taken down.
  static engine::web::WebPlatform platform({AppActivityClassName, InterfaceJNIMethodNames(), {}});
  if (!platform.start()) return 1;
  emscripten_exit_with_live_runtime();
  return 0;
}
