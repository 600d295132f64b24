#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "engine/GameKey.h"
#include "engine/Types.h"

namespace engine {

class ScreenPin;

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

  // What the game asks of every platform, so that no platform needs to know the game:
  // the short sounds to have decoded before the first touch (the notes first) ...
  virtual std::vector<std::string> soundsToPreload() const { return {}; }
  // ... whether a picture (or a short sound) is worth decoding ahead of its first showing (a
  // platform that decodes ahead keeps it decoded; one shown only on request, or only once
  // before anything is decoded ahead, is decoded when shown and let go after) ...
  virtual bool decodesAhead(const std::string& /*file*/) const { return true; }
  // ... of those, which are decoded while the first screen (the loading screen) shows; the rest
  // when the game calls decodeRestAhead(), once that screen's own pictures have gone, so that
  // the two are not held at once ...
  virtual bool decodesAheadFirst(const std::string& /*picture*/) const { return true; }
  // ... and the view point that a key of the keyboard taps in the running scene, if any.
  virtual std::optional<Vec2> keyTapPoint(const GameKey& key) const;
  // A key the game acts on itself instead of as a tap (the back key while a question for
  // grown-ups is open, say); keyPressed acts on it.
  virtual bool takesKey(const GameKey& /*key*/) const { return false; }
  virtual void keyPressed(const GameKey& /*key*/) {}
  // Whether the game keeps a child in (asks before anything leaves it): a platform that can
  // keep the screen whole and awake does so from the first touch.
  virtual bool keepsChildIn() const { return false; }
  // The window took another size after launch (split screen, a free-form window): the game
  // builds its screen anew for the director's new window size (the old layout is shown fitted
  // in only until the new one comes on screen).
  virtual void layoutChanged() {}

  // What the platform says of itself, set by the engine before launch: whether it hands the
  // toy to a child (a device, a web page), the seed of the game's chance (fixed where runs must
  // repeat: the simulator) and how to leave the app.
  void setPlatform(bool handsToChild, std::uint32_t seed, std::function<void()> leave);
  bool handsToChild() const { return handsToChild_; }
  std::mt19937& random() { return random_; }
  void leave();  // asks the platform to leave the app; nothing where it cannot
  // Asks the platform to decode the rest of the pictures ahead (decodesAheadFirst), once.
  void decodeRestAhead();
  void setDecodeRestAhead(std::function<void()> decode) { decodeRest_ = std::move(decode); }
  // Whether a part of the content has arrived (Platform::contentArrived): "menu", "rest".
  bool contentArrived(const std::string& part) const {
    return !contentArrived_ || contentArrived_(part);
  }
  void setContentArrived(std::function<bool(const std::string&)> arrived) {
    contentArrived_ = std::move(arrived);
  }
  // The languages the platform's user reads, the one wanted most first (BCP 47 tags), set at
  // launch and again when the user changes them; empty where the platform says none.
  const std::vector<std::string>& languages() const { return languages_; }
  void setLanguages(std::vector<std::string> tags) { languages_ = std::move(tags); }
  // The system's screen pinning where the platform has it, else null (set at launch too).
  ScreenPin* screenPin() const { return screenPin_; }
  void setScreenPin(ScreenPin* pin) { screenPin_ = pin; }

  static Application* getInstance();  // null before one is made

 private:
  bool handsToChild_ = false;
  std::mt19937 random_;
  std::function<void()> leave_;
  std::function<void()> decodeRest_;
  ScreenPin* screenPin_ = nullptr;
  std::vector<std::string> languages_;
  std::function<bool(const std::string&)> contentArrived_;
};

}  // namespace engine
