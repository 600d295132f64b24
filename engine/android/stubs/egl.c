/* A link stub of libEGL: the names of the functions the device library calls, so that it links
   on a machine that has no libEGL (as the NDK links against stub libraries of its own). It is
   never loaded to run: on a device the system's libEGL is. Nothing here is called. */

void eglGetDisplay(void) {}
void eglInitialize(void) {}
void eglChooseConfig(void) {}
void eglGetConfigAttrib(void) {}
void eglCreateWindowSurface(void) {}
void eglCreateContext(void) {}
void eglMakeCurrent(void) {}
void eglQuerySurface(void) {}
void eglDestroySurface(void) {}
void eglSwapBuffers(void) {}
void eglDestroyContext(void) {}
void eglTerminate(void) {}
void eglGetError(void) {}
void eglQueryString(void) {}
