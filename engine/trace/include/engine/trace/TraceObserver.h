/*
 * Translates engine callbacks into trace events, one emit for each callback. Nothing is kept
 * between calls except the reference to the Trace, which adds the time and frame last given to its
 * setClock; whoever drives the engine must therefore set the clock before the callbacks of a frame
 * arrive. Related callbacks share an event name and differ in their "op" field. The event and
 * field names are what readers of the trace match on, so renaming one changes the format.
 */
#pragma once

#include <string>

#include "engine/Director.h"
#include "engine/Observer.h"
#include "engine/Scene.h"
#include "engine/trace/Trace.h"

namespace engine::trace {

// Every report of the engine becomes one trace event, named as the trace format names it:
// the headless platform's and the browser's trace.
class TraceObserver : public EngineObserver {
 public:
  // Only a reference is held, so the trace must outlive this observer.
  explicit TraceObserver(Trace& trace) : trace_(trace) {}

  void onGLContextAttrs(const GLContextAttrs& a) override {
    trace_.emit("gl-attributes", {{"red", JsonValue::of(a.redBits)},
                                  {"green", JsonValue::of(a.greenBits)},
                                  {"blue", JsonValue::of(a.blueBits)},
                                  {"alpha", JsonValue::of(a.alphaBits)},
                                  {"depth", JsonValue::of(a.depthBits)},
                                  {"stencil", JsonValue::of(a.stencilBits)}});
  }
  void onViewCreated(const std::string& title) override {
    trace_.emit("view", {{"op", JsonValue::of("create")}, {"title", JsonValue::of(title)}});
  }
  // The four frame-loop reports differ in "op"; starting and stopping carry no "value" field.
  void onDisplayStats(bool on) override {
    trace_.emit("frame-loop",
                {{"op", JsonValue::of("display-stats")}, {"value", JsonValue::of(on)}});
  }
  void onAnimationInterval(float seconds) override {
    trace_.emit("frame-loop",
                {{"op", JsonValue::of("animation-interval")}, {"value", JsonValue::of(seconds)}});
  }
  void onStartAnimation() override {
    trace_.emit("frame-loop", {{"op", JsonValue::of("start-animation")}});
  }
  void onStopAnimation() override {
    trace_.emit("frame-loop", {{"op", JsonValue::of("stop-animation")}});
  }
  // Records the request; onSceneShown writes a separate event, so a trace can tell when a scene
  // was asked for from when it appeared.
  void onSceneRequested(Scene* scene, bool first) override {
    trace_.emit("scene", {{"op", JsonValue::of(first ? "run" : "replace")},
                          {"layer", JsonValue::of(layerName(scene))}});
  }
  void onSceneShown(Scene* scene) override {
    trace_.emit("scene-shown", {{"layer", JsonValue::of(layerName(scene))}});
  }
  void onTextureCacheRemoveAll() override {
    trace_.emit("texture-cache", {{"op", JsonValue::of("remove-all")}});
  }
  void onTouchListenerEnabled(Node* owner, bool enabled) override {
    // A listener without an owner is still reported, with an empty layer name.
    trace_.emit("touch-listener",
                {{"layer", JsonValue::of(owner != nullptr ? owner->getName() : std::string())},
                 {"enabled", JsonValue::of(enabled)}});
  }
  void onLog(const std::string& text) override {
    trace_.emit("log", {{"text", JsonValue::of(text)}});
  }
  // The report's own name becomes the event name, so a report called "log" or "view" would be
  // indistinguishable by name from the events above.
  void onReport(const std::string& name, const std::vector<ReportField>& fields) override {
    std::vector<std::pair<std::string, JsonValue>> json;
    for (const ReportField& field : fields) {
      // The visit picks the JsonValue::of overload for the type the field holds, so numbers and
      // booleans are not turned into strings. A new alternative in ReportField needs a matching
      // overload, or this does not compile.
      std::visit([&](const auto& value) { json.emplace_back(field.key, JsonValue::of(value)); },
                 field.value);
    }
    trace_.emit(name, json);
  }
  void onWarning(const std::string& text) override {
    trace_.emit("warning", {{"text", JsonValue::of(text)}});
  }

 private:
  Trace& trace_;

  // Layers name themselves after their class; that is how the trace tells scenes apart.
  static std::string layerName(Scene* scene) {
    // A missing scene and a scene without a layer both give an empty name.
    Node* layer = scene != nullptr ? scene->getLayer() : nullptr;
    return layer != nullptr ? layer->getName() : std::string();
  }
};

}  // namespace engine::trace
