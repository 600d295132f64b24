/*
 * Writes calls of the audio service and the store as trace events. Each public method packs its
 * arguments into named fields and passes them to its class's emit, which adds the event name
 * "audio" or "store" and goes on to emitCall. There the operation is put in front and the event
 * reaches the Trace. The classes make no call to a service themselves: results are handed in by
 * the caller, so a query is recorded after it was answered.
 */
#include "engine/trace/CallEvents.h"

namespace engine::trace {

namespace {

void emitCall(Trace* trace, const char* ev, const char* op,
              std::vector<std::pair<std::string, JsonValue>> fields) {
  // This test is still needed although the methods with fields test too: stopMusic, flush and the
  // others without fields come here directly.
  if (trace == nullptr) return;
  // Puts "op" ahead of the arguments, so a setVolume(0.5) event has the fields op "set-volume" and
  // then value 0.5.
  fields.insert(fields.begin(), {"op", JsonValue::of(op)});
  trace->emit(ev, std::move(fields));
}

}  // namespace

void AudioCallEvents::playEffect(const std::string& file, bool loop, float pitch, float pan,
                                 float gain) const {
  // emitCall would also stop on a null trace, but only after the strings and the vector had been
  // built for nothing.
  if (trace_ == nullptr) return;  // untraced: no field is made
  emit("play-effect", {{"file", JsonValue::of(file)},
                       {"loop", JsonValue::of(loop)},
                       {"pitch", JsonValue::of(pitch)},
                       {"pan", JsonValue::of(pan)},
                       {"gain", JsonValue::of(gain)}});
}

void AudioCallEvents::playMusic(const std::string& file, bool loop) const {
  if (trace_ == nullptr) return;  // untraced: no field is made
  emit("play-music", {{"file", JsonValue::of(file)}, {"loop", JsonValue::of(loop)}});
}

void AudioCallEvents::isMusicPlaying(bool result) const {
  if (trace_ == nullptr) return;  // untraced: no field is made
  emit("is-music-playing", {{"result", JsonValue::of(result)}});
}

void AudioCallEvents::setVolume(float value) const {
  if (trace_ == nullptr) return;  // untraced: no field is made
  emit("set-volume", {{"value", JsonValue::of(value)}});
}

void AudioCallEvents::emit(const char* op,
                           std::vector<std::pair<std::string, JsonValue>> fields) const {
  emitCall(trace_, "audio", op, std::move(fields));
}

// Default and result are both written, so a reader of the trace sees what the game offered as a
// fallback beside what it got.
void StoreCallEvents::getBool(const std::string& key, bool defaultValue, bool result) const {
  if (trace_ == nullptr) return;  // untraced: no field is made
  emit("get-bool", {{"key", JsonValue::of(key)},
                    {"default", JsonValue::of(defaultValue)},
                    {"result", JsonValue::of(result)}});
}

void StoreCallEvents::setBool(const std::string& key, bool value) const {
  if (trace_ == nullptr) return;  // untraced: no field is made
  emit("set-bool", {{"key", JsonValue::of(key)}, {"value", JsonValue::of(value)}});
}

// Floats stay floats up to JsonValue::of, which picks the short spelling: 0.1f prints as 0.1,
// where a conversion to double first would print a long tail of digits.
void StoreCallEvents::getFloat(const std::string& key, float defaultValue, float result) const {
  if (trace_ == nullptr) return;  // untraced: no field is made
  emit("get-float", {{"key", JsonValue::of(key)},
                     {"default", JsonValue::of(defaultValue)},
                     {"result", JsonValue::of(result)}});
}

void StoreCallEvents::setFloat(const std::string& key, float value) const {
  if (trace_ == nullptr) return;  // untraced: no field is made
  emit("set-float", {{"key", JsonValue::of(key)}, {"value", JsonValue::of(value)}});
}

void StoreCallEvents::emit(const char* op,
                           std::vector<std::pair<std::string, JsonValue>> fields) const {
  emitCall(trace_, "store", op, std::move(fields));
}

}  // namespace engine::trace
