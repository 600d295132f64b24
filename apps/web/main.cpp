// pocket-melody in a web page: the game on the browser platform.
#include <emscripten.h>

#include <memory>

#include "GameApplication.h"
#include "engine/web/WebPlatform.h"

int main() {
  // The page lives as long as the tab: the platform and the game are never taken down.
  static std::unique_ptr<GameApplication> application;
  static engine::web::WebPlatform platform([] {
    // The page's ?play-along and ?volume=X are a parent's switches, as the player's
    // --play-along and --volume.
    ParentsChoices choices;
    if (engine::web::WebPlatform::pageOption("playAlong")) choices.playAlong = true;
    choices.volume = engine::web::WebPlatform::pageLevel("volume");
    application = std::make_unique<GameApplication>(choices);
  });
  if (!platform.start()) return 1;
  emscripten_exit_with_live_runtime();
  return 0;
}
