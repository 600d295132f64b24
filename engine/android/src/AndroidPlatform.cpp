// The Android platform's glue to the NDK: thin, over the engine's shared code.
#include "NdkShim.h"

#include <EGL/egl.h>
#include <GLES2/gl2.h>
#include <android/asset_manager.h>
#include <android/choreographer.h>
#include <android/input.h>
#include <android/keycodes.h>
#include <android/log.h>
#include <android/looper.h>
#include <android/native_activity.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/Audio.h"
#include "engine/Engine.h"
#include "engine/FileStore.h"
#include "engine/Platform.h"
#include "engine/android/AndroidAudio.h"
#include "engine/android/AndroidPlatform.h"
#include "engine/android/MotionInput.h"
#include "engine/gles2/Gles2Renderer.h"
#include "engine/gles2/Pictures.h"
#include "engine/jni/JniSupport.h"

namespace engine::android {

namespace {

constexpr const char* kTag = "PocketMelody";
constexpr int kInputLooperId = 1;

static_assert(static_cast<int>(MotionAction::PointerUp) == AMOTION_EVENT_ACTION_POINTER_UP);
static_assert(kKeycodeBack == AKEYCODE_BACK);

// The game's log and warnings in the device's log.
class LogcatObserver : public EngineObserver {
 public:
  void onLog(const std::string& text) override {
    __android_log_write(ANDROID_LOG_INFO, kTag, text.c_str());
  }
  void onWarning(const std::string& text) override {
    __android_log_write(ANDROID_LOG_WARN, kTag, text.c_str());
  }
};

// Every asset of the package, copied once into `folder`, so that the engine finds its content
// as files (the store and the pictures' readers take paths).
bool extractAssets(AAssetManager* assets, const std::string& folder) {
  const std::string complete = folder + "/.complete";
  struct stat info {};
  if (::stat(complete.c_str(), &info) == 0) return true;
  ::mkdir(folder.c_str(), 0700);
  AAssetDir* dir = AAssetManager_openDir(assets, "");
  if (dir == nullptr) return false;
  bool ok = true;
  while (const char* name = AAssetDir_getNextFileName(dir)) {
    AAsset* asset = AAssetManager_open(assets, name, AASSET_MODE_STREAMING);
    if (asset == nullptr) {
      ok = false;
      continue;
    }
    std::ofstream out(folder + "/" + name, std::ios::binary);
    char buffer[64 * 1024];
    int n = 0;
    while ((n = AAsset_read(asset, buffer, sizeof buffer)) > 0) out.write(buffer, n);
    ok = ok && n == 0 && static_cast<bool>(out);
    AAsset_close(asset);
  }
  AAssetDir_close(dir);
  if (ok) std::ofstream(complete) << "1\n";
  return ok;
}

class AndroidPlatform : public Platform {
 public:
  explicit AndroidPlatform(ANativeActivity* activity)
      : activity_(activity),
        data_(activity->internalDataPath != nullptr ? activity->internalDataPath : "."),
        content_(data_ + "/content"),
        store_(data_ + "/store") {
    if (!extractAssets(activity->assetManager, content_)) {
      engine::warning("the content could not all be copied out of the package");
    }
    renderer_ = std::make_unique<gles2::Gles2Renderer>(&gles2::decodePicture);
    audio_.holdWork(true);
    engine_ = std::make_unique<Engine>(*this);
  }
  ~AndroidPlatform() override {
    engine_.reset();
    destroySurface();
  }

  Size viewSize() const override { return view_; }
  std::string contentRoot() const override { return content_; }
  Renderer* renderer() override { return surface_ != EGL_NO_SURFACE ? renderer_.get() : nullptr; }
  AudioEngine& audio() override { return audio_; }
  KeyValueStore& store() override { return store_; }
  EngineObserver& observer() override { return logcat_; }
  // The app's activity loaded the library (System.loadLibrary in HomeToyActivity), whose
  // JNI_OnLoad kept the VM and created the application: the VM is the activity's.
  void loadGame() override { engine::jni::setJavaVM(activity_->vm); }
  // A device is what a parent hands to a child: its first run starts guarded.
  bool handsToChild() const override { return true; }
  // Past the parent gate, the back key on the main menu leaves as the system's would.
  void leave() override { ANativeActivity_finish(activity_); }

  void windowCreated(ANativeWindow* window) {
    if (!makeSurface(window)) return;
    if (!engine_->launched()) engine_->launch();
    Director::getInstance()->setRenderer(renderer_.get());
    engine_->redraw();
    started_ = false;  // the next choreographer frame starts the pacing again
    pacing_ = false;
    postFrame();
  }
  void windowDestroyed() {
    Director::getInstance()->setRenderer(nullptr);
    destroySurface();
  }
  void paused() { engine_->background(); }
  // The window comes back to the front (a dialog or the notification shade was over it): what
  // it shows is drawn anew.
  void focusChanged(bool focused) {
    if (focused) engine_->redraw();
  }
  void resumed() {
    engine_->foreground();
    engine_->redraw();
  }

  void queueCreated(AInputQueue* queue) {
    queue_ = queue;
    AInputQueue_attachLooper(queue, ALooper_forThread(), kInputLooperId, &AndroidPlatform::onInput,
                             this);
  }
  void queueDestroyed(AInputQueue* queue) {
    AInputQueue_detachLooper(queue);
    queue_ = nullptr;
  }

 private:
  bool makeSurface(ANativeWindow* window) {
    display_ = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    if (display_ == EGL_NO_DISPLAY || eglInitialize(display_, nullptr, nullptr) != EGL_TRUE) {
      engine::warning("no EGL display: nothing can be drawn");
      return false;
    }
    const GLContextAttrs wanted = GLView::getGLContextAttrs();
    const EGLint attributes[] = {EGL_RENDERABLE_TYPE,
                                 EGL_OPENGL_ES2_BIT,
                                 EGL_SURFACE_TYPE,
                                 EGL_WINDOW_BIT,
                                 EGL_RED_SIZE,
                                 wanted.redBits,
                                 EGL_GREEN_SIZE,
                                 wanted.greenBits,
                                 EGL_BLUE_SIZE,
                                 wanted.blueBits,
                                 EGL_ALPHA_SIZE,
                                 wanted.alphaBits,
                                 EGL_DEPTH_SIZE,
                                 wanted.depthBits,
                                 EGL_STENCIL_SIZE,
                                 wanted.stencilBits,
                                 EGL_NONE};
    EGLConfig config = nullptr;
    EGLint found = 0;
    if (eglChooseConfig(display_, attributes, &config, 1, &found) != EGL_TRUE || found == 0) {
      engine::warning("no EGL configuration for OpenGL ES 2.0");
      return false;
    }
    EGLint format = 0;
    eglGetConfigAttrib(display_, config, EGL_NATIVE_VISUAL_ID, &format);
    ANativeWindow_setBuffersGeometry(window, 0, 0, format);
    // On a device EGL's native window is the ANativeWindow itself.
    surface_ = eglCreateWindowSurface(display_, config,
                                      reinterpret_cast<EGLNativeWindowType>(window), nullptr);
    const EGLint contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    if (context_ == EGL_NO_CONTEXT) {
      context_ = eglCreateContext(display_, config, EGL_NO_CONTEXT, contextAttributes);
    }
    if (surface_ == EGL_NO_SURFACE || context_ == EGL_NO_CONTEXT ||
        eglMakeCurrent(display_, surface_, surface_, context_) != EGL_TRUE) {
      engine::warning("the EGL surface or context cannot be made");
      destroySurface();
      return false;
    }
    if (!rendererReady_) {
      std::string error;
      rendererReady_ = renderer_->init(&error);
      if (!rendererReady_) engine::warning("%s", error.c_str());
    }
    EGLint width = 0;
    EGLint height = 0;
    eglQuerySurface(display_, surface_, EGL_WIDTH, &width);
    eglQuerySurface(display_, surface_, EGL_HEIGHT, &height);
    const Size pixels{static_cast<float>(width), static_cast<float>(height)};
    // The game lays itself out for the screen in its pixels, once, at launch; a later surface
    // of another size shows the same layout letterboxed.
    if (!engine_->launched()) view_ = pixels;
    viewport_ = Viewport::fit(view_, pixels);
    renderer_->setViewport(viewport_, pixels);
    return true;
  }

  void destroySurface() {
    if (display_ == EGL_NO_DISPLAY) return;
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (surface_ != EGL_NO_SURFACE) eglDestroySurface(display_, surface_);
    surface_ = EGL_NO_SURFACE;
  }

  // One choreographer callback a frame while the window is there.
  void postFrame() {
    if (pacing_ || surface_ == EGL_NO_SURFACE) return;
    pacing_ = true;
    AChoreographer_postFrameCallback(AChoreographer_getInstance(), &AndroidPlatform::onFrame, this);
  }
  static void onFrame(long frameTimeNanos, void* self) {
    auto& platform = *static_cast<AndroidPlatform*>(self);
    platform.pacing_ = false;
    if (platform.surface_ == EGL_NO_SURFACE) return;
    const double now = static_cast<double>(frameTimeNanos) / 1e9;
    const double interval = platform.engine_->animationInterval();
    if (!platform.started_) {
      platform.pacer_.start(now - interval);  // this callback is the first frame
      platform.started_ = true;
    }
    // A display faster than the game's interval (90 or 120 Hz) skips callbacks.
    if (!platform.pacer_.frameDue(now, interval)) {
      platform.postFrame();
      return;
    }
    const double dt = platform.pacer_.frameDelta(now, interval);
    if (platform.engine_->frame(dt)) {
      eglSwapBuffers(platform.display_, platform.surface_);
      // The sounds are decoded once the first frame is on screen: the decoder's libraries
      // would delay it.
      if (!platform.soundsReleased_) {
        platform.soundsReleased_ = true;
        platform.audio_.holdWork(false);
      }
    }
    platform.postFrame();
  }

  static int onInput(int /*fd*/, int /*events*/, void* self) {
    auto& platform = *static_cast<AndroidPlatform*>(self);
    AInputEvent* event = nullptr;
    while (platform.queue_ != nullptr && AInputQueue_getEvent(platform.queue_, &event) >= 0) {
      if (AInputQueue_preDispatchEvent(platform.queue_, event) != 0) continue;
      const int handled = platform.handle(event) ? 1 : 0;
      AInputQueue_finishEvent(platform.queue_, event, handled);
    }
    return 1;  // keep listening
  }

  bool handle(const AInputEvent* event) {
    if (AInputEvent_getType(event) == AINPUT_EVENT_TYPE_KEY) {
      if (AKeyEvent_getKeyCode(event) != AKEYCODE_BACK) return false;
      // The back key is the play area's back button, the grown-ups' panels' way out and, on
      // the main menu while the parent gate is on, its question; elsewhere the system's.
      const GameKey back{GameKey::Kind::Back, 0};
      if (!engine_->wantsKey(back)) return false;
      if (AKeyEvent_getAction(event) == AKEY_EVENT_ACTION_UP) engine_->key(back);
      return true;
    }
    if (AInputEvent_getType(event) != AINPUT_EVENT_TYPE_MOTION) return false;
    const int32_t action = AMotionEvent_getAction(event);
    const auto masked = static_cast<MotionAction>(action & AMOTION_EVENT_ACTION_MASK);
    const int index = (action & AMOTION_EVENT_ACTION_POINTER_INDEX_MASK) >>
                      AMOTION_EVENT_ACTION_POINTER_INDEX_SHIFT;
    pointers_.clear();
    const size_t count = AMotionEvent_getPointerCount(event);
    for (size_t i = 0; i < count; ++i) {
      pointers_.push_back({AMotionEvent_getPointerId(event, i), AMotionEvent_getX(event, i),
                           AMotionEvent_getY(event, i)});
    }
    for (const TouchTracker::Event& touches :
         motionToTouches(fingers_, masked, index, pointers_, viewport_)) {
      engine_->touch(touches.phase, touches.touches);
    }
    return true;
  }

  ANativeActivity* activity_;
  std::string data_;
  std::string content_;
  LogcatObserver logcat_;
  AndroidAudio audio_;
  FileStore store_;
  std::unique_ptr<gles2::Gles2Renderer> renderer_;
  std::unique_ptr<Engine> engine_;
  Size view_{1136.0f, 640.0f};
  Viewport viewport_;
  EGLDisplay display_ = EGL_NO_DISPLAY;
  EGLSurface surface_ = EGL_NO_SURFACE;
  EGLContext context_ = EGL_NO_CONTEXT;
  bool rendererReady_ = false;
  AInputQueue* queue_ = nullptr;
  TouchTracker fingers_;
  std::vector<MotionPointer> pointers_;
  FramePacer pacer_;
  bool pacing_ = false;
  bool started_ = false;
  bool soundsReleased_ = false;
};

AndroidPlatform* platformOf(ANativeActivity* activity) {
  return static_cast<AndroidPlatform*>(activity->instance);
}

}  // namespace

}  // namespace engine::android

// The native activity starts: the platform is made on the activity's main thread, and the
// activity's callbacks are routed to it.
extern "C" JNIEXPORT void ANativeActivity_onCreate(ANativeActivity* activity, void* /*state*/,
                                                   size_t /*stateSize*/) {
  using engine::android::AndroidPlatform;
  using engine::android::platformOf;
  activity->instance = new AndroidPlatform(activity);
  ANativeActivityCallbacks* callbacks = activity->callbacks;
  callbacks->onNativeWindowCreated = [](ANativeActivity* a, ANativeWindow* window) {
    platformOf(a)->windowCreated(window);
  };
  callbacks->onNativeWindowDestroyed = [](ANativeActivity* a, ANativeWindow*) {
    platformOf(a)->windowDestroyed();
  };
  callbacks->onPause = [](ANativeActivity* a) { platformOf(a)->paused(); };
  callbacks->onWindowFocusChanged = [](ANativeActivity* a, int focused) {
    platformOf(a)->focusChanged(focused != 0);
  };
  callbacks->onResume = [](ANativeActivity* a) { platformOf(a)->resumed(); };
  callbacks->onInputQueueCreated = [](ANativeActivity* a, AInputQueue* queue) {
    platformOf(a)->queueCreated(queue);
  };
  callbacks->onInputQueueDestroyed = [](ANativeActivity* a, AInputQueue* queue) {
    platformOf(a)->queueDestroyed(queue);
  };
  callbacks->onDestroy = [](ANativeActivity* a) {
    delete platformOf(a);
    a->instance = nullptr;
  };
}
