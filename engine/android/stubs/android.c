/* A link stub of libandroid: the names of the functions the device library calls, so that it links
   on a machine that has no libandroid (as the NDK links against stub libraries of its own). It is
   never loaded to run: on a device the system's libandroid is. Nothing here is called. */

void AAssetManager_openDir(void) {}
void AAssetDir_getNextFileName(void) {}
void AAssetManager_open(void) {}
void AAsset_read(void) {}
void AAsset_close(void) {}
void AAssetDir_close(void) {}
void ANativeWindow_setBuffersGeometry(void) {}
void ANativeWindow_acquire(void) {}
void ANativeWindow_release(void) {}
void ANativeWindow_getWidth(void) {}
void ANativeWindow_getHeight(void) {}
void AInputQueue_attachLooper(void) {}
void AInputQueue_detachLooper(void) {}
void ALooper_forThread(void) {}
void AChoreographer_postFrameCallback(void) {}
void AChoreographer_getInstance(void) {}
void AInputQueue_getEvent(void) {}
void AInputQueue_preDispatchEvent(void) {}
void AInputQueue_finishEvent(void) {}
void AInputEvent_getType(void) {}
void AKeyEvent_getKeyCode(void) {}
void AKeyEvent_getAction(void) {}
void AMotionEvent_getAction(void) {}
void AMotionEvent_getPointerCount(void) {}
void AMotionEvent_getPointerId(void) {}
void AMotionEvent_getX(void) {}
void AMotionEvent_getY(void) {}
void ANativeActivity_finish(void) {}
void AConfiguration_new(void) {}
void AConfiguration_fromAssetManager(void) {}
void AConfiguration_getDensity(void) {}
void AConfiguration_delete(void) {}
