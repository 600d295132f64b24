#pragma once

#include <EGL/egl.h>

#include <functional>

namespace engine::android {

// What the platform calls of EGL, as a table of the functions (the device's, or a test's fakes
// that lose a context or a surface as a device does).
struct EglTable {
  EGLDisplay (*getDisplay)(EGLNativeDisplayType) = nullptr;
  EGLBoolean (*initialize)(EGLDisplay, EGLint*, EGLint*) = nullptr;
  EGLBoolean (*terminate)(EGLDisplay) = nullptr;
  EGLBoolean (*chooseConfig)(EGLDisplay, const EGLint*, EGLConfig*, EGLint, EGLint*) = nullptr;
  EGLBoolean (*getConfigAttrib)(EGLDisplay, EGLConfig, EGLint, EGLint*) = nullptr;
  EGLSurface (*createWindowSurface)(EGLDisplay, EGLConfig, EGLNativeWindowType,
                                    const EGLint*) = nullptr;
  EGLBoolean (*destroySurface)(EGLDisplay, EGLSurface) = nullptr;
  EGLContext (*createContext)(EGLDisplay, EGLConfig, EGLContext, const EGLint*) = nullptr;
  EGLBoolean (*destroyContext)(EGLDisplay, EGLContext) = nullptr;
  EGLBoolean (*makeCurrent)(EGLDisplay, EGLSurface, EGLSurface, EGLContext) = nullptr;
  EGLBoolean (*swapBuffers)(EGLDisplay, EGLSurface) = nullptr;
  EGLBoolean (*querySurface)(EGLDisplay, EGLSurface, EGLint, EGLint*) = nullptr;
  EGLint (*getError)() = nullptr;
  // Optional (null: the surface's contents after a swap are never known).
  const char* (*queryString)(EGLDisplay, EGLint) = nullptr;
};

// The window's EGL surface and the context the renderer draws with, kept as a device needs:
// a surface for each window (and none between windows), one context for the app's life, made
// anew when the device loses it (a GPU reset, or after a long while in the background), and
// the result of every swap looked at. Whatever the GL objects were, a new context has none:
// `contextMade` tells the renderer so.
class EglSurface {
 public:
  struct Attributes {
    EGLint red, green, blue, alpha, depth, stencil;
  };
  // contextMade(first): a new context is current (first: the app's first); the renderer makes
  // its GL objects in it (again).
  EglSurface(EglTable egl, Attributes attributes, std::function<void(bool first)> contextMade);
  ~EglSurface();  // the context and the display go too
  EglSurface(const EglSurface&) = delete;
  EglSurface& operator=(const EglSurface&) = delete;

  // A surface for the window (its native window), current with the context; false with a
  // warning when it cannot be made. setBuffersGeometry is handed the window's visual.
  bool open(EGLNativeWindowType window, const std::function<void(EGLint visual)>& setGeometry);
  void close();  // the window goes: its surface goes, the context stays
  bool ready() const { return surface_ != EGL_NO_SURFACE; }

  // Shows the frame. A lost context is made anew (and the frame is to be drawn again); a
  // surface the window no longer backs is made anew for the same window. False when nothing
  // was shown.
  bool present();
  // The surface's size in pixels (0 x 0 without one).
  void size(EGLint& width, EGLint& height) const;
  // How many frames ago the buffer about to be drawn was drawn (EGL_EXT_buffer_age), or 0:
  // unknown, or no such extension (the frame is drawn whole).
  int bufferAge() const;
  int contextsMade() const { return contextsMade_; }

 private:
  bool makeContext();
  // False when the surface cannot be made or made current; `lost`: because the context was
  // lost (then nothing was said yet).
  bool makeSurface(bool* lost = nullptr);
  void dropContext();

  EglTable egl_;
  Attributes attributes_;
  std::function<void(bool)> contextMade_;
  EGLDisplay display_ = EGL_NO_DISPLAY;
  EGLConfig config_ = nullptr;
  EGLContext context_ = EGL_NO_CONTEXT;
  EGLSurface surface_ = EGL_NO_SURFACE;
  EGLNativeWindowType window_{};
  int contextsMade_ = 0;
  bool bufferAgeKnown_ = false;  // the display has EGL_EXT_buffer_age
};

}  // namespace engine::android
