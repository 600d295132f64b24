#pragma once

// Everything a game is written against (the engine the platforms drive is engine/Engine.h).
#include "engine/Action.h"
#include "engine/Application.h"
#include "engine/Audio.h"
#include "engine/Content.h"
#include "engine/Director.h"
#include "engine/Log.h"
#include "engine/MemoryStore.h"
#include "engine/Node.h"
#include "engine/Observer.h"
#include "engine/Scene.h"
#include "engine/ScreenPin.h"
#include "engine/Sprite.h"
#include "engine/Store.h"
#include "engine/Touch.h"
#include "engine/Types.h"
