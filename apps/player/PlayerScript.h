#pragma once

#include <string>
#include <vector>

#include "sim/Script.h"

// A simulator script replayed in the real window. The lines are read by the simulator's own
// parser; the player runs window, launch, advance, frames, touch, tap, background, foreground
// and screenshot, and refuses the simulator's test commands (presets, host faults, dumps).
// The whole script is checked before anything runs.
//
// False with `error` as "script:LINE: what is wrong" on the first bad line.
bool parseScript(const std::string& text, std::vector<sim::Command>& commands, std::string& error);
