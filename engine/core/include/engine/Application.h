#pragma once

namespace engine {

// The game's application object. Constructing one registers it as the process-wide instance;
// the platform then calls initGLContextAttrs(), creates nothing itself, and calls
// applicationDidFinishLaunching() once.
class Application {
 public:
  Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;
  virtual ~Application();
  virtual bool applicationDidFinishLaunching() = 0;
  virtual void applicationDidEnterBackground() = 0;
  virtual void applicationWillEnterForeground() = 0;
  virtual void setAnimationInterval(float seconds);  // forwards to the director
  virtual void initGLContextAttrs() {}

  static Application* getInstance();  // null before one is made
};

}  // namespace engine
