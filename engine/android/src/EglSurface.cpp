/*
 * Keeps an OpenGL ES 2 context alive across Android windows that come and go. open() makes
 * whatever is still lacking of display, configuration and context, then a surface on the window;
 * close() gives up only the surface, so the renderer's objects outlive it. When the device loses
 * the context, open() or present() replaces it, and once the new surface stands contextMade_ tells
 * the renderer to make its objects again. The context is current on the calling thread, so the
 * calls belong on the thread that draws.
 */
#include "engine/android/EglSurface.h"

#include <cstring>
#include <utility>

#include "engine/Log.h"

namespace engine::android {

EglSurface::EglSurface(EglTable egl, Attributes attributes,
                       std::function<void(bool first)> contextMade)
    : egl_(egl), attributes_(attributes), contextMade_(std::move(contextMade)) {}

EglSurface::~EglSurface() {
  // Surface, context, display: each is destroyed through the display, so that one ends last.
  close();
  dropContext();
  if (display_ != EGL_NO_DISPLAY) egl_.terminate(display_);
}

bool EglSurface::makeContext() {
  if (display_ == EGL_NO_DISPLAY) {
    display_ = egl_.getDisplay(EGL_DEFAULT_DISPLAY);
    if (display_ == EGL_NO_DISPLAY || egl_.initialize(display_, nullptr, nullptr) != EGL_TRUE) {
      // A set display_ means an initialized one; close() and the destructor rely on that. Cleared,
      // it lets the next open() try again.
      display_ = EGL_NO_DISPLAY;
      engine::warning("no EGL display: nothing can be drawn");
      return false;
    }
    const char* extensions =
        egl_.queryString != nullptr ? egl_.queryString(display_, EGL_EXTENSIONS) : nullptr;
    bufferAgeKnown_ =
        extensions != nullptr && std::strstr(extensions, "EGL_EXT_buffer_age") != nullptr;
  }
  if (config_ == nullptr) {
    // The sizes are minimums, so EGL may choose a configuration with more bits than asked for.
    const EGLint wanted[] = {EGL_RENDERABLE_TYPE,
                             EGL_OPENGL_ES2_BIT,
                             EGL_SURFACE_TYPE,
                             EGL_WINDOW_BIT,
                             EGL_RED_SIZE,
                             attributes_.red,
                             EGL_GREEN_SIZE,
                             attributes_.green,
                             EGL_BLUE_SIZE,
                             attributes_.blue,
                             EGL_ALPHA_SIZE,
                             attributes_.alpha,
                             EGL_DEPTH_SIZE,
                             attributes_.depth,
                             EGL_STENCIL_SIZE,
                             attributes_.stencil,
                             EGL_NONE};
    EGLint found = 0;
    if (egl_.chooseConfig(display_, wanted, &config_, 1, &found) != EGL_TRUE || found == 0) {
      config_ = nullptr;
      engine::warning("no EGL configuration for OpenGL ES 2.0");
      return false;
    }
  }
  if (context_ == EGL_NO_CONTEXT) {
    const EGLint version[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    context_ = egl_.createContext(display_, config_, EGL_NO_CONTEXT, version);
    if (context_ == EGL_NO_CONTEXT) {
      engine::warning("the EGL context cannot be made");
      return false;
    }
  }
  return true;
}

// Needs makeContext() to have succeeded and window_ to be set. On failure surface_ is
// EGL_NO_SURFACE again. With `lost` given, a lost context is reported there without a warning, and
// the caller replaces it.
bool EglSurface::makeSurface(bool* lost) {
  surface_ = egl_.createWindowSurface(display_, config_, window_, nullptr);
  if (surface_ == EGL_NO_SURFACE) {
    engine::warning("the EGL surface cannot be made (EGL error 0x%x)", egl_.getError());
    return false;
  }
  if (egl_.makeCurrent(display_, surface_, surface_, context_) != EGL_TRUE) {
    // Read before destroySurface(), as the next EGL call overwrites the error.
    const EGLint error = egl_.getError();
    if (error == EGL_CONTEXT_LOST && lost != nullptr) {
      *lost = true;
    } else {
      engine::warning("the EGL surface cannot be made current (EGL error 0x%x)", error);
    }
    egl_.destroySurface(display_, surface_);
    surface_ = EGL_NO_SURFACE;
    return false;
  }
  return true;
}

bool EglSurface::open(EGLNativeWindowType window,
                      const std::function<void(EGLint visual)>& setGeometry) {
  close();
  window_ = window;
  // Noted before makeContext(), after which context_ is set in either case.
  const bool hadContext = context_ != EGL_NO_CONTEXT;
  if (!makeContext()) return false;
  EGLint visual = 0;
  // The window's buffers must have the format of the configuration, so setGeometry gets the visual
  // before the surface is made.
  egl_.getConfigAttrib(display_, config_, EGL_NATIVE_VISUAL_ID, &visual);
  if (setGeometry) setGeometry(visual);
  bool lost = false;
  if (!makeSurface(&lost)) {
    if (!lost) return false;
    // The device lost the context while the window was away: a new one, in which the renderer
    // makes its objects again, as after a loss at a swap.
    engine::warning("the EGL context was lost: it is made anew");
    dropContext();
    if (!makeContext() || !makeSurface()) return false;
    if (hadContext) {
      ++contextsMade_;
      if (contextMade_) contextMade_(false);
    }
  }
  // With an older context that was lost, the branch above has already counted and reported the new
  // one; this covers an open() that started without any.
  if (!hadContext) {
    ++contextsMade_;
    if (contextMade_) contextMade_(contextsMade_ == 1);
  }
  return true;
}

void EglSurface::close() {
  if (display_ == EGL_NO_DISPLAY) return;
  // A surface that is still current would only be marked for destruction, so it is unbound first.
  egl_.makeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  if (surface_ != EGL_NO_SURFACE) egl_.destroySurface(display_, surface_);
  surface_ = EGL_NO_SURFACE;
}

void EglSurface::dropContext() {
  if (display_ == EGL_NO_DISPLAY || context_ == EGL_NO_CONTEXT) return;
  egl_.makeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  egl_.destroyContext(display_, context_);
  context_ = EGL_NO_CONTEXT;
}

// True only when the frame was shown. After false the frame is gone, even if the surface or
// context was replaced, and the caller has to draw again.
bool EglSurface::present() {
  if (surface_ == EGL_NO_SURFACE) return false;
  if (egl_.swapBuffers(display_, surface_) == EGL_TRUE) return true;
  const EGLint error = egl_.getError();
  if (error == EGL_CONTEXT_LOST) {
    // Everything the renderer had in the context is gone with it: a new context, and the
    // renderer's objects made again in it before the next frame draws.
    engine::warning("the EGL context was lost: it is made anew");
    close();
    dropContext();
    if (makeContext() && makeSurface()) {
      ++contextsMade_;
      if (contextMade_) contextMade_(false);
    }
    return false;
  }
  if (error == EGL_BAD_SURFACE || error == EGL_BAD_NATIVE_WINDOW ||
      error == EGL_BAD_CURRENT_SURFACE) {
    engine::warning("the EGL surface went bad (EGL error 0x%x): it is made anew", error);
    // Only the surface is replaced: the context and its objects stay, so contextMade_ is not
    // called. If this fails, present() returns false until a surface is made again.
    close();
    makeSurface();
    return false;
  }
  engine::warning("the frame could not be shown (EGL error 0x%x)", error);
  return false;
}

// 0 means the back buffer's content is unknown and the whole frame must be drawn; 1 means it holds
// the previous frame.
int EglSurface::bufferAge() const {
  constexpr EGLint kBufferAge = 0x313D;  // EGL_BUFFER_AGE_EXT
  EGLint age = 0;
  if (!bufferAgeKnown_ || surface_ == EGL_NO_SURFACE ||
      egl_.querySurface(display_, surface_, kBufferAge, &age) != EGL_TRUE) {
    return 0;
  }
  return age;
}

void EglSurface::size(EGLint& width, EGLint& height) const {
  width = height = 0;
  if (surface_ == EGL_NO_SURFACE) return;
  egl_.querySurface(display_, surface_, EGL_WIDTH, &width);
  egl_.querySurface(display_, surface_, EGL_HEIGHT, &height);
}

}  // namespace engine::android
