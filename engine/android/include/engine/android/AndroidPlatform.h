#pragma once

// The Android platform: a native activity (window created and destroyed, focus, pause and
// resume as background and foreground), the input queue with every pointer of a gesture and
// the back key, EGL with the OpenGL ES 2.0 renderer, frames paced by the choreographer, the
// content extracted from the application package's assets into the app's internal data folder,
// the store in that folder, and the host calls through the activity's own Java VM.
//
// Its entry point is ANativeActivity_onCreate, which the system's NativeActivity calls once
// the app (HomeToyActivity, which loads the library) starts it. Everything it does beyond the
// NDK's calls is shared code tested on other platforms: the engine, the touch bookkeeping and
// motion translation (MotionInput), frame pacing, the letterbox fit, the file store and the
// renderer.
// Sound: the shared mixer service through AAudio, MP3 and AAC decoded by the NDK's media codec
// (both loaded at run time: src/AndroidAudio.h).
