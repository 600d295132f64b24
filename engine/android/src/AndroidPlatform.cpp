// The Android platform's glue to the NDK: thin, over the engine's shared code.
#include "NdkShim.h"

#include <EGL/egl.h>
#include <GLES2/gl2.h>
#include <android/asset_manager.h>
#include <android/choreographer.h>
#include <android/configuration.h>
#include <android/input.h>
#include <android/keycodes.h>
#include <android/log.h>
#include <android/looper.h>
#include <android/native_activity.h>
#include <dlfcn.h>
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/Audio.h"
#include "engine/Content.h"
#include "engine/Engine.h"
#include "engine/FileStore.h"
#include "engine/Log.h"
#include "engine/Observer.h"
#include "engine/Platform.h"
#include "engine/ScreenPin.h"
#include "engine/Window.h"
#include "engine/android/AndroidAudio.h"
#include "engine/android/AndroidPlatform.h"
#include "engine/android/AssetCopy.h"
#include "engine/android/ContentMarker.h"
#include "engine/android/EglSurface.h"
#include "engine/android/Languages.h"
#include "engine/android/Lifecycle.h"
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

// What identifies this build of the app: its version code and when it was installed or last
// updated (PackageManager's PackageInfo, through the activity's own Java VM), so that an update
// copies its content out again. Empty when the VM does not answer.
std::string appVersion(ANativeActivity* activity) {
  JNIEnv* env = activity->env;
  if (env == nullptr || activity->clazz == nullptr) return "";
  std::string version;
  jclass activityClass = env->GetObjectClass(activity->clazz);
  jmethodID getManager =
      env->GetMethodID(activityClass, "getPackageManager", "()Landroid/content/pm/PackageManager;");
  jmethodID getName = env->GetMethodID(activityClass, "getPackageName", "()Ljava/lang/String;");
  jobject manager =
      getManager != nullptr ? env->CallObjectMethod(activity->clazz, getManager) : nullptr;
  jobject name = getName != nullptr ? env->CallObjectMethod(activity->clazz, getName) : nullptr;
  if (manager != nullptr && name != nullptr && !env->ExceptionCheck()) {
    jclass managerClass = env->GetObjectClass(manager);
    jmethodID getInfo = env->GetMethodID(managerClass, "getPackageInfo",
                                         "(Ljava/lang/String;I)Landroid/content/pm/PackageInfo;");
    jobject info = getInfo != nullptr ? env->CallObjectMethod(manager, getInfo, name, 0) : nullptr;
    if (info != nullptr && !env->ExceptionCheck()) {
      jclass infoClass = env->GetObjectClass(info);
      jfieldID code = env->GetFieldID(infoClass, "versionCode", "I");
      jfieldID updated = env->GetFieldID(infoClass, "lastUpdateTime", "J");
      if (code != nullptr && updated != nullptr) {
        version = std::to_string(env->GetIntField(info, code)) + " " +
                  std::to_string(static_cast<long long>(env->GetLongField(info, updated)));
      }
    }
  }
  if (env->ExceptionCheck()) env->ExceptionClear();
  return version;
}

// The package's assets through the device's asset manager (which lists files only).
class PackageAssets : public AssetSource {
 public:
  explicit PackageAssets(AAssetManager* assets) : assets_(assets) {}
  std::vector<std::string> list(const std::string& folder) override {
    std::vector<std::string> names;
    AAssetDir* dir = AAssetManager_openDir(assets_, folder.c_str());
    if (dir == nullptr) return names;
    while (const char* name = AAssetDir_getNextFileName(dir)) {
      names.emplace_back(folder.empty() ? std::string(name) : folder + "/" + name);
    }
    AAssetDir_close(dir);
    return names;
  }
  bool read(const std::string& path, std::string& bytes) override {
    AAsset* asset = AAssetManager_open(assets_, path.c_str(), AASSET_MODE_STREAMING);
    if (asset == nullptr) return false;
    bytes.clear();
    char buffer[64 * 1024];
    int n = 0;
    while ((n = AAsset_read(asset, buffer, sizeof buffer)) > 0) {
      bytes.append(buffer, static_cast<std::size_t>(n));
    }
    AAsset_close(asset);
    return n == 0;
  }

 private:
  AAssetManager* assets_;
};

// Every asset of the package, copied into `folder` when the marker there does not name this
// build of the app (a first start, or an update), so that the engine finds its content as files
// (the store and the pictures' readers take paths), the double-size pictures' folder too.
bool extractAssets(AAssetManager* assets, const std::string& folder, const std::string& version) {
  const std::string marker = folder + "/.complete";
  if (contentIsCurrent(marker, version)) return true;
  ::mkdir(folder.c_str(), 0700);
  PackageAssets source(assets);
  std::string fault;
  const bool ok = copyAssets(source, folder, fault);
  if (!fault.empty()) engine::warning("%s", fault.c_str());
  if (ok) markContent(marker, version);
  return ok;
}

// The choreographer's newer callback (API 29) hands over 64-bit times everywhere; where it is
// missing, the older one's `long` is as wide as the device's.
using PostFrame64 = void (*)(AChoreographer*, AChoreographer_frameCallback64, void*);
PostFrame64 postFrame64() {
  static const auto found =
      reinterpret_cast<PostFrame64>(::dlsym(RTLD_DEFAULT, "AChoreographer_postFrameCallback64"));
  return found;
}

EglTable deviceEgl() {
  EglTable t;
  t.getDisplay = &eglGetDisplay;
  t.initialize = &eglInitialize;
  t.terminate = &eglTerminate;
  t.chooseConfig = &eglChooseConfig;
  t.getConfigAttrib = &eglGetConfigAttrib;
  t.createWindowSurface = &eglCreateWindowSurface;
  t.destroySurface = &eglDestroySurface;
  t.createContext = &eglCreateContext;
  t.destroyContext = &eglDestroyContext;
  t.makeCurrent = &eglMakeCurrent;
  t.swapBuffers = &eglSwapBuffers;
  t.querySurface = &eglQuerySurface;
  t.getError = &eglGetError;
  t.queryString = &eglQueryString;
  return t;
}

// A method of the activity's class (HomeToyActivity), or null with the VM's exception cleared
// and a warning: an app built without it still runs, without what it does.
jmethodID activityMethod(ANativeActivity* activity, const char* name, const char* signature) {
  JNIEnv* env = activity->env;
  if (env == nullptr || activity->clazz == nullptr) return nullptr;
  jclass activityClass = env->GetObjectClass(activity->clazz);
  jmethodID method = env->GetMethodID(activityClass, name, signature);
  if (env->ExceptionCheck()) env->ExceptionClear();
  if (method == nullptr) engine::warning("the activity has no method %s %s", name, signature);
  return method;
}

// The system's screen pinning (startLockTask, API 21; the system asks the parent to confirm),
// through the activity, on the main thread where the game runs.
class ActivityScreenPin : public ScreenPin {
 public:
  explicit ActivityScreenPin(ANativeActivity* activity)
      : activity_(activity),
        pin_(activityMethod(activity, "pinToScreen", "(Z)V")),
        pinned_(activityMethod(activity, "isPinnedToScreen", "()Z")) {}
  bool usable() const { return pin_ != nullptr && pinned_ != nullptr; }
  bool pinned() const override {
    JNIEnv* env = activity_->env;
    const bool on = env->CallBooleanMethod(activity_->clazz, pinned_) != JNI_FALSE;
    if (env->ExceptionCheck()) env->ExceptionClear();
    return on;
  }
  void pin(bool on) override {
    JNIEnv* env = activity_->env;
    env->CallVoidMethod(activity_->clazz, pin_, on ? JNI_TRUE : JNI_FALSE);
    if (env->ExceptionCheck()) {
      env->ExceptionClear();
      engine::warning("the screen could not be %s", on ? "pinned" : "unpinned");
    }
  }

 private:
  ANativeActivity* activity_;
  jmethodID pin_;
  jmethodID pinned_;
};

EglSurface::Attributes wantedAttributes() {
  const GLContextAttrs a = getGLContextAttrs();
  return {a.redBits, a.greenBits, a.blueBits, a.alphaBits, a.depthBits, a.stencilBits};
}

class AndroidPlatform : public Platform {
 public:
  explicit AndroidPlatform(ANativeActivity* activity)
      : activity_(activity),
        data_(activity->internalDataPath != nullptr ? activity->internalDataPath : "."),
        content_(data_ + "/content"),
        store_(data_ + "/store"),
        renderer_(std::make_unique<gles2::Gles2Renderer>(&gles2::decodePicture)),
        egl_(deviceEgl(), wantedAttributes(), [this](bool first) { contextMade(first); }) {
    if (!extractAssets(activity->assetManager, content_, appVersion(activity))) {
      engine::warning("the content could not all be copied out of the package");
    }
    audio_.holdWork(true);
    // The focus is asked for only where the toy will sound: the activity hears the first level
    // and each change across 0 (the game sets the level on the main thread, the activity's).
    audio_.onSoundWanted([this](bool wanted) {
      if (wantFocus_ == nullptr) return;
      JNIEnv* env = activity_->env;
      env->CallVoidMethod(activity_->clazz, wantFocus_, wanted ? JNI_TRUE : JNI_FALSE);
      if (env->ExceptionCheck()) env->ExceptionClear();
    });
    // The screen's density in dots per inch; Android's point (its dp) is 1/160 inch.
    AConfiguration* configuration = AConfiguration_new();
    AConfiguration_fromAssetManager(configuration, activity->assetManager);
    const int32_t dpi = AConfiguration_getDensity(configuration);
    AConfiguration_delete(configuration);
    if (dpi > 0 && dpi < 0xfffe) setPixelsPerPoint(static_cast<float>(dpi) / 160.0f);
    engine_ = std::make_unique<Engine>(*this);
  }
  ~AndroidPlatform() override {
    engine_.reset();
    // The renderer's GL objects go while their context may still be current; then the
    // surface, and with egl_ the context and the display.
    renderer_.reset();
    egl_.close();
  }

  Size viewSize() const override { return view_; }
  std::string contentRoot() const override { return content_; }
  Renderer* renderer() override { return egl_.ready() ? renderer_.get() : nullptr; }
  AudioEngine& audio() override { return audio_; }
  KeyValueStore& store() override { return store_; }
  EngineObserver& observer() override { return logcat_; }
  // The app's activity loaded the library (System.loadLibrary in HomeToyActivity), whose
  // JNI_OnLoad kept the VM and created the application: the VM is the activity's.
  void loadGame() override { engine::jni::setJavaVM(activity_->vm); }
  // A device is what a parent hands to a child: its first run starts guarded.
  bool handsToChild() const override { return true; }
  // Past the parent gate, back on the main menu leaves as the system's own back does for a
  // root activity since Android 12: the task goes behind, and the toy comes back warm.
  void leave() override {
    JNIEnv* env = activity_->env;
    if (moveTaskToBack_ != nullptr) {
      env->CallBooleanMethod(activity_->clazz, moveTaskToBack_, JNI_TRUE);
      if (!env->ExceptionCheck()) return;
      env->ExceptionClear();
    }
    ANativeActivity_finish(activity_);
  }
  ScreenPin* screenPin() override { return pin_.usable() ? &pin_ : nullptr; }

  // Back, from the key (below API 33) or from the window's back callback (predictive back, API
  // 33 on, which sends no key): the play area's back button, the grown-ups' panels' way out
  // and, on the main menu while the parent gate is on, its question; with the gate on, every
  // other back is taken too and does nothing (the loading screen, a scene change). Only a back
  // that the game leaves to the system with the gate off makes the app leave.
  void back() {
    const GameKey key{GameKey::Kind::Back, 0};
    if (engine_->wantsKey(key)) {
      engine_->key(key);
    } else {
      leave();
    }
  }

  // The edges the system covers or cuts (a camera cutout, the bars while a swipe shows them),
  // in the window's pixels: the game is fitted inside, its background drawn out to the edges.
  // The user's languages, as the activity tells them; the game reads them anew.
  std::vector<std::string> languages() const override { return languages_; }
  void languagesChanged(std::vector<std::string> tags) {
    if (tags == languages_) return;
    languages_ = std::move(tags);
    if (engine_ != nullptr) engine_->languagesChanged();
  }
  void safeInsetsChanged(Insets insets) {
    if (insets == insets_) return;
    insets_ = insets;
    if (egl_.ready()) fit();
  }
  void audioFocusChanged(int change) { audio_.focusChanged(change); }

  // Every callback of the activity comes here, in whatever order the system sends them.
  void on(Lifecycle::Event event, ANativeWindow* window = nullptr) {
    lifecycle_.on(event);
    switch (event) {
      case Lifecycle::Event::WindowCreated:
        if (!egl_.open(reinterpret_cast<EGLNativeWindowType>(window), [window](EGLint visual) {
              ANativeWindow_setBuffersGeometry(window, 0, 0, visual);
            })) {
          break;
        }
        engine_->rendererChanged();
        fit();  // before the launch: the game lays itself out for this window
        if (!engine_->launched()) engine_->launch();
        break;
      case Lifecycle::Event::WindowDestroyed:
        egl_.close();
        engine_->rendererChanged();
        break;
      case Lifecycle::Event::Pause:
        engine_->background();
        break;
      case Lifecycle::Event::Resume:
        engine_->foreground();
        break;
      case Lifecycle::Event::FocusGained:
        // The window comes back to the front (a dialog or the notification shade was over it).
        engine_->redraw();
        break;
      default:
        break;
    }
    // Sound only while the app is in front; the game's own music request stays as it is.
    if (lifecycle_.soundWanted()) {
      audio_.resumeOutput();
    } else {
      audio_.suspendOutput();
    }
  }

  // A new size of the window (a resize, split screen, a rotation the activity handles itself):
  // the same layout, fitted anew, and touches mapped through the new fit.
  void resized() {
    if (egl_.ready()) fit();
  }

  // The engine wants frames: one choreographer callback at a time, while the app is in front
  // with a window. A chain that had ended starts its clock afresh.
  void requestFrames() override {
    if (frames_.pending() || !lifecycle_.framesWanted()) return;
    frameTime_.restart();
    postFrame();
  }
  // The sounds are decoded once the first frame is on screen: the decoder's libraries would
  // delay it.
  void afterFirstFrame() override { audio_.holdWork(false); }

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
  void contextMade(bool first) {
    std::string error;
    rendererReady_ = first ? renderer_->init(&error) : renderer_->contextRenewed(&error);
    if (!rendererReady_) engine::warning("%s", error.c_str());
    if (!first && engine_ != nullptr) engine_->redraw();
  }

  // The game lays itself out for the part of the screen inside the insets, at launch and
  // whenever that part takes another size (split screen, a free-form window on a tablet): the
  // screen is built anew for it, the old layout shown fitted in until then. New insets alone (a
  // rotation with the cutout on the other side) fit the same layout into them.
  void fit() {
    EGLint width = 0;
    EGLint height = 0;
    egl_.size(width, height);
    const Size pixels{static_cast<float>(width), static_cast<float>(height)};
    const bool surfaceResized =
        pixels.width != lastPixels_.width || pixels.height != lastPixels_.height;
    lastPixels_ = pixels;
    if (!engine_->launched() || view_.width <= 0) {
      view_ = insets_.inside(pixels);
      engine_->resized(pixels, insets_);
      return;
    }
    if (surfaceResized) view_ = insets_.inside(pixels);
    engine_->viewResized(pixels, insets_);  // laid out anew only where view_ changed
  }

  void postFrame() {
    FrameChain::Token* token = frames_.post();
    if (token == nullptr) return;  // one is on its way
    if (PostFrame64 post64 = postFrame64()) {
      post64(AChoreographer_getInstance(), &AndroidPlatform::onFrame64, token);
    } else {
      AChoreographer_postFrameCallback(AChoreographer_getInstance(), &AndroidPlatform::onFrame,
                                       token);
    }
  }
  static void onFrame(long frameTimeNanos, void* token) {
    arrived(token, frameTimeNanos, static_cast<int>(8 * sizeof(long)));
  }
  static void onFrame64(int64_t frameTimeNanos, void* token) { arrived(token, frameTimeNanos, 64); }
  static void arrived(void* token, std::int64_t nanos, int longBits) {
    FrameChain* chain = FrameChain::arrive(static_cast<FrameChain::Token*>(token));
    if (chain == nullptr) return;  // the platform is gone
    static_cast<AndroidPlatform*>(chain->owner())->frameAt(nanos, longBits);
  }
  // What a frame is, and whether another callback is wanted, is the engine's.
  void frameAt(std::int64_t nanos, int longBits) {
    if (!lifecycle_.framesWanted() || !egl_.ready()) return;
    // Where the device keeps the buffers' contents, only what changed is drawn.
    renderer_->setBufferAge(egl_.bufferAge());
    const Engine::FrameResult frame = engine_->displayFrame(frameTime_.seconds(nanos, longBits));
    if (frame.present && egl_.present()) engine_->presented();
    if (frame.callAgain) postFrame();
  }

  static int onInput(int /*fd*/, int /*events*/, void* self) {
    auto& platform = *static_cast<AndroidPlatform*>(self);
    AInputEvent* event = nullptr;
    while (platform.queue_ != nullptr && AInputQueue_getEvent(platform.queue_, &event) >= 0) {
      if (AInputQueue_preDispatchEvent(platform.queue_, event) != 0) continue;
      AInputQueue_finishEvent(platform.queue_, event, platform.handle(event) ? 1 : 0);
    }
    return 1;  // keep listening
  }

  bool handle(const AInputEvent* event) {
    if (AInputEvent_getType(event) == AINPUT_EVENT_TYPE_KEY) {
      if (AKeyEvent_getKeyCode(event) != AKEYCODE_BACK) return false;
      // Every back key is the game's (the system's own would finish the activity), acted on
      // as it is let go.
      if (AKeyEvent_getAction(event) == AKEY_EVENT_ACTION_UP) back();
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
         motionToTouches(fingers_, masked, index, pointers_, engine_->viewport())) {
      engine_->touch(touches.phase, touches.touches);
    }
    return true;
  }

  ANativeActivity* activity_;
  jmethodID moveTaskToBack_ = activityMethod(activity_, "moveTaskToBack", "(Z)Z");
  jmethodID wantFocus_ = activityMethod(activity_, "wantAudioFocus", "(Z)V");
  ActivityScreenPin pin_{activity_};
  Insets insets_;
  std::vector<std::string> languages_;
  std::string data_;
  std::string content_;
  LogcatObserver logcat_;
  AndroidAudio audio_;
  FileStore store_;
  std::unique_ptr<gles2::Gles2Renderer> renderer_;
  EglSurface egl_;
  std::unique_ptr<Engine> engine_;
  Size view_{0.0f, 0.0f};
  Size lastPixels_{0.0f, 0.0f};  // the surface's size at the last fit
  bool rendererReady_ = false;
  AInputQueue* queue_ = nullptr;
  TouchTracker fingers_;
  std::vector<MotionPointer> pointers_;
  Lifecycle lifecycle_;
  FrameChain frames_{this};
  FrameTime frameTime_;
};

AndroidPlatform* platformOf(ANativeActivity* activity) {
  return static_cast<AndroidPlatform*>(activity->instance);
}

// The activity in front, for what its Java side tells the library (on the main thread, as
// every callback of the native activity): null before it is made and after it goes.
AndroidPlatform* front = nullptr;

// HomeToyActivity's native methods: back from the window's back callback, the safe insets and
// the audio focus from their listeners, the user's languages from the configuration. Said before
// the platform is made, or after it went, they are dropped.
void JNICALL nativeBack(JNIEnv*, jclass) {
  if (front != nullptr) front->back();
}
void JNICALL nativeSafeInsets(JNIEnv*, jclass, jint left, jint top, jint right, jint bottom) {
  if (front == nullptr) return;
  front->safeInsetsChanged({static_cast<float>(left), static_cast<float>(top),
                            static_cast<float>(right), static_cast<float>(bottom)});
}
void JNICALL nativeAudioFocus(JNIEnv*, jclass, jint change) {
  if (front != nullptr) front->audioFocusChanged(change);
}
// The configuration's locales (LocaleList.toLanguageTags()), at the start and at each change.
void JNICALL nativeLanguages(JNIEnv* env, jclass, jstring tags) {
  if (front == nullptr || tags == nullptr) return;
  const char* text = env->GetStringUTFChars(tags, nullptr);
  if (text == nullptr) return;  // out of memory: an exception is pending for the caller
  const std::string list(text);
  env->ReleaseStringUTFChars(tags, text);
  front->languagesChanged(languageTags(list));
}

void registerNatives(ANativeActivity* activity) {
  JNIEnv* env = activity->env;
  if (env == nullptr || activity->clazz == nullptr) return;
  // Older jni.h headers (Debian's) declare the names as char*, the NDK's as const char*.
  const auto text = [](const char* name) { return const_cast<char*>(name); };
  const JNINativeMethod methods[] = {
      {text("nativeBack"), text("()V"), reinterpret_cast<void*>(&nativeBack)},
      {text("nativeSafeInsets"), text("(IIII)V"), reinterpret_cast<void*>(&nativeSafeInsets)},
      {text("nativeAudioFocus"), text("(I)V"), reinterpret_cast<void*>(&nativeAudioFocus)},
      {text("nativeLanguages"), text("(Ljava/lang/String;)V"),
       reinterpret_cast<void*>(&nativeLanguages)},
  };
  // The activity's own class, whichever class loader loaded it.
  jclass activityClass = env->GetObjectClass(activity->clazz);
  if (env->RegisterNatives(activityClass, methods, sizeof methods / sizeof methods[0]) != JNI_OK) {
    if (env->ExceptionCheck()) env->ExceptionClear();
    engine::warning("the activity's native methods could not be registered");
  }
}

}  // namespace

}  // namespace engine::android

// The native activity starts: the platform is made on the activity's main thread, and the
// activity's callbacks are routed to it.
extern "C" JNIEXPORT void ANativeActivity_onCreate(ANativeActivity* activity, void* /*state*/,
                                                   size_t /*stateSize*/) {
  using engine::android::AndroidPlatform;
  using engine::android::platformOf;
  engine::android::registerNatives(activity);
  activity->instance = new AndroidPlatform(activity);
  engine::android::front = platformOf(activity);
  ANativeActivityCallbacks* callbacks = activity->callbacks;
  using Event = engine::android::Lifecycle::Event;
  callbacks->onStart = [](ANativeActivity* a) { platformOf(a)->on(Event::Start); };
  callbacks->onResume = [](ANativeActivity* a) { platformOf(a)->on(Event::Resume); };
  callbacks->onPause = [](ANativeActivity* a) { platformOf(a)->on(Event::Pause); };
  callbacks->onStop = [](ANativeActivity* a) { platformOf(a)->on(Event::Stop); };
  callbacks->onNativeWindowCreated = [](ANativeActivity* a, ANativeWindow* window) {
    platformOf(a)->on(Event::WindowCreated, window);
  };
  callbacks->onNativeWindowDestroyed = [](ANativeActivity* a, ANativeWindow*) {
    platformOf(a)->on(Event::WindowDestroyed);
  };
  callbacks->onWindowFocusChanged = [](ANativeActivity* a, int focused) {
    platformOf(a)->on(focused != 0 ? Event::FocusGained : Event::FocusLost);
  };
  callbacks->onNativeWindowResized = [](ANativeActivity* a, ANativeWindow*) {
    platformOf(a)->resized();
  };
  callbacks->onContentRectChanged = [](ANativeActivity* a, const ARect*) {
    platformOf(a)->resized();
  };
  callbacks->onConfigurationChanged = [](ANativeActivity* a) { platformOf(a)->resized(); };
  callbacks->onInputQueueCreated = [](ANativeActivity* a, AInputQueue* queue) {
    platformOf(a)->queueCreated(queue);
  };
  callbacks->onInputQueueDestroyed = [](ANativeActivity* a, AInputQueue* queue) {
    platformOf(a)->queueDestroyed(queue);
  };
  // A frame callback still on its way finds the platform gone (FrameChain) and does nothing.
  callbacks->onDestroy = [](ANativeActivity* a) {
    if (engine::android::front == platformOf(a)) engine::android::front = nullptr;
    platformOf(a)->on(Event::Destroy);
    delete platformOf(a);
    a->instance = nullptr;
  };
}
