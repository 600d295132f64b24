#pragma once

#include <string>
#include <variant>
#include <vector>

#include "engine/Types.h"

namespace engine {

class Node;
class Scene;
struct GLContextAttrs;

// One field of a game's own report: a text, a whole number, a truth value or a list of texts.
struct ReportField {
  std::string key;
  std::variant<std::string, long long, bool, std::vector<std::string>> value;
};

// What the engine reports of itself to the platform: the headless backend writes it to the
// trace, the desktop backend prints logs and opens its window. Every hook defaults to nothing,
// except log and warning, which go to standard error when no observer is installed.
class EngineObserver {
 public:
  virtual ~EngineObserver() = default;
  virtual void onGLContextAttrs(const GLContextAttrs&) {}
  virtual void onViewCreated(const std::string& /*title*/) {}
  virtual void onDisplayStats(bool /*on*/) {}
  virtual void onAnimationInterval(float /*seconds*/) {}
  virtual void onStartAnimation() {}
  virtual void onStopAnimation() {}
  // first: runWithScene (true) or replaceScene (false). The scene's layer is its first child.
  virtual void onSceneRequested(Scene* /*scene*/, bool /*first*/) {}
  virtual void onSceneShown(Scene* /*scene*/) {}
  virtual void onTextureCacheRemoveAll() {}
  // owner is the node the listener was registered with (the scene's layer).
  virtual void onTouchListenerEnabled(Node* /*owner*/, bool /*enabled*/) {}
  // A report of the game's own (what a test follows: for example the play-along's progress);
  // the headless platform makes it a trace event of that name.
  virtual void onReport(const std::string& /*name*/, const std::vector<ReportField>& /*fields*/) {}
  virtual void onLog(const std::string& text);
  virtual void onWarning(const std::string& text);
};

// Installs the observer (not owned); nullptr restores the default one.
void setObserver(EngineObserver* observer);
EngineObserver& observer();

}  // namespace engine
