#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/Host.h"
#include "engine/Types.h"

namespace engine {

class AudioEngine;
class EngineObserver;
class KeyValueStore;
class Renderer;
class ScreenPin;

// Everything a platform provides to the engine. One object per process; the engine takes
// every service from it when an Engine (engine/Engine.h) is made on it, and gives them back
// when that Engine goes. engine/PLATFORMS.md says how to add a platform; the headless platform
// (engine/headless) is the smallest complete one.
//
// The platform reports what happened to the Engine (a display's callback or a clock's tick,
// input, the app hidden or shown, a new output size) and presents when the Engine says so; the
// Engine decides the rest. The services must outlive the Engine made on them.
class Platform {
 public:
  virtual ~Platform() = default;

  // The window (or canvas, or device screen) the game lays itself out for, in points.
  virtual Size viewSize() const = 0;
  // Where the game's bare content names (pictures, sounds) are found.
  virtual std::string contentRoot() const = 0;
  // Draws frames; null: nothing is drawn (no display).
  virtual Renderer* renderer() = 0;
  virtual AudioEngine& audio() = 0;
  virtual KeyValueStore& store() = 0;
  // The log sink and the engine's reports (scenes requested and shown, listeners, ...).
  virtual EngineObserver& observer() = 0;
  // The host loads the game's library: on a device the Java VM runs JNI_OnLoad; elsewhere the
  // platform does what stands in for it (the stand-in VM, or a plain call of the entry point
  // without a VM). Afterwards an Application is registered, or the launch warns and stops.
  virtual void loadGame() = 0;
  // A platform that hands the toy to a child (the device, the web page): the game starts
  // guarded there at a first run. Elsewhere (the simulator, the desktop) a parent plays.
  virtual bool handsToChild() const { return false; }
  // The seed of the game's chance (the questions for grown-ups): fresh on every run, except
  // where runs must repeat (the simulator), which gives a fixed one.
  virtual std::uint32_t randomSeed() const;
  // The game asks to leave the app (the system's back key on the main menu, past the parent
  // gate); a platform without a system to go back to stays.
  virtual void leave() {}
  // The system's screen pinning, or null where the platform has none.
  virtual ScreenPin* screenPin() { return nullptr; }
  // Whether a part of the content has arrived: a page fetches the menu's content ("menu") and
  // the rest ("rest") after the game has started; elsewhere everything is there from the start.
  virtual bool contentArrived(const std::string& /*part*/) const { return true; }
  // The languages the user reads, the one wanted most first, as BCP 47 tags ("de",
  // "pt-BR", "zh-Hans-CN"), as the system's settings say; none where it says nothing.
  virtual std::vector<std::string> languages() const { return {}; }
  // Whatever answers the game's requests to the app around it; by default the host that loaded
  // the game's library (a Java VM), else a log line.
  virtual Host& host() { return libraryHost(); }

  // --- what the engine asks of the platform's frames ---
  // The engine wants frames (something happened after it let a display's callbacks stop, or the
  // app is shown again): a platform called back by its display asks for a callback unless one
  // is on its way.
  virtual void requestFrames() {}
  // The engine runs a frame now, for a display's callback at that time (a trace's clock).
  virtual void frameStarts(double /*displayTime*/) {}
  // The first frame is on screen: what it did not need may start now (decoding the sounds,
  // the pictures ahead that the game wants first).
  virtual void afterFirstFrame() {}
  // The game has let go of its first screen: the rest of the pictures it wants ahead may be
  // decoded now (a platform that decodes ahead).
  virtual void decodeRestAhead() {}
};

}  // namespace engine
