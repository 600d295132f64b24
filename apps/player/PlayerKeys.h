#pragma once

#include <optional>

#include "engine/Scene.h"
#include "engine/Types.h"

// The keyboard as a second way to touch the play area: the row A S D F G H J K L ; ' strikes
// keys 1 to 11, Escape taps the back button. The view point (top-left origin) to tap for an
// SDL scancode in the running scene, or nothing (another key, or a scene without that
// sprite). The point is the centre of the sprite's picture through the transform that draws
// it, so the tap is exactly a finger on that picture: with the settings closed the back
// button lies under the settings button and the tap opens the settings, as a finger would.
std::optional<engine::Vec2> keyboardTapPoint(int scancode, engine::Scene* running);
