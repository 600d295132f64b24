#pragma once

#include "engine/Scene.h"
#include "engine/trace/Trace.h"

namespace engine::trace {

// The scene's node tree as the protocol's "node" events, then "dump-end" (the simulator's
// `dump`, and the browser's window.pocketMelody.dump()).
void dumpScene(Trace& trace, Scene* scene);

}  // namespace engine::trace
