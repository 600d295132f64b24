#pragma once

#include "engine/Scene.h"
#include "engine/headless/Trace.h"

namespace engine::headless {

// The scene's node tree as the protocol's "node" events, then "dump-end" (the simulator's
// `dump`, and the browser's window.pocketMelody.dump()).
void dumpScene(Trace& trace, Scene* scene);

}  // namespace engine::headless
