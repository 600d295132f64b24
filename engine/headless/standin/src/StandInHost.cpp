#include "engine/headless/StandInHost.h"

#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <exception>
#include <mutex>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/Application.h"
#include "engine/jni/AndroidLog.h"
#include "engine/jni/JniSupport.h"

namespace engine::headless {

namespace {

// The function tables by what they are, whoever's jni.h declared them: the JDK's names them
// NativeTable and InvokeTable, Android's JNINativeInterface and
// JNIInvokeInterface.
using NativeTable = std::remove_cv_t<std::remove_pointer_t<decltype(JNIEnv::functions)>>;
using InvokeTable = std::remove_cv_t<std::remove_pointer_t<decltype(JavaVM::functions)>>;

// The environment out-parameter of AttachCurrentThread: void** in the JDK's jni.h, JNIEnv** in
// Android's.
template <class Fn>
struct EnvOutOf;
template <class R, class Vm, class Out, class Args>
struct EnvOutOf<R (*)(Vm, Out, Args)> {
  using type = Out;
};
using AttachEnvOut = typename EnvOutOf<decltype(InvokeTable::AttachCurrentThread)>::type;

enum class Pending {
  None,
  NoClassDefFoundError,
  NoSuchMethodError,
  RuntimeException,
  ClassNotFoundException
};

}  // namespace

class StandInVm {
 public:
  // One JNIEnv a thread; it stays allocated after the thread detaches, so a stale pointer is
  // caught and reported instead of touching freed memory.
  struct ThreadEnv {
    JNIEnv env;  // first: the JNIEnv* handed out is the address of this object
    StandInVm* vm;
    std::thread::id thread;
    bool isMain;
    bool attached;
    Pending pending;
  };
  struct VmHandle {
    JavaVM vm;  // first, as above
    StandInVm* owner;
  };
  struct HostMethod {
    std::string name;
    bool lacking = false;
    bool throws = false;
  };

  StandInVm(Trace& trace, const HostActivity& activity)
      : activityClassName_(activity.className), onCall_(activity.onCall), trace_(trace) {
    handle_.vm.functions = &invokeTable();
    handle_.owner = this;
    for (const std::string& name : activity.staticMethods) methods_.push_back(HostMethod{name});
    attach(std::this_thread::get_id(), true);
  }

  Trace& trace() { return trace_; }
  JavaVM* javaVM() { return &handle_.vm; }

  void warn(const std::string& text) { trace_.emit("warning", {{"text", JsonValue::of(text)}}); }

  HostMethod* method(const std::string& name) {
    for (HostMethod& m : methods_) {
      if (name == m.name) return &m;
    }
    return nullptr;
  }

  void lackClass() { classMissing_ = true; }
  void refuseAttach() { refuseAttach_ = true; }

  std::size_t attachedCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::size_t count = 0;
    for (const auto& t : threads_) count += t->attached ? 1 : 0;
    return count;
  }

  // --- the thread model -------------------------------------------------------------------

  ThreadEnv* current() {
    std::lock_guard<std::mutex> lock(mutex_);
    return find(std::this_thread::get_id());
  }

  ThreadEnv* attach(std::thread::id id, bool isMain) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (ThreadEnv* existing = find(id)) return existing;
    for (auto& t : threads_) {
      if (t->thread == id) {  // attached before, detached since: attach again
        t->attached = true;
        t->pending = Pending::None;
        return t.get();
      }
    }
    auto env = std::make_unique<ThreadEnv>();
    env->env.functions = &nativeTable();
    env->vm = this;
    env->thread = id;
    env->isMain = isMain;
    env->attached = true;
    env->pending = Pending::None;
    threads_.push_back(std::move(env));
    return threads_.back().get();
  }

  // Checks the env of a JNI call: it belongs to the calling thread and that thread is
  // attached. Reports the call if an exception is pending (allowed only for the exception
  // functions); returns false when the call cannot go on.
  bool enter(ThreadEnv& t, const char* function, bool allowedWithPending = false) {
    if (!t.attached) {
      warn(std::string("JNIEnv used after its thread was detached: ") + function);
      return false;
    }
    if (t.thread != std::this_thread::get_id()) {
      warn(std::string("JNIEnv used on another thread: ") + function);
      return false;
    }
    if (!allowedWithPending && t.pending != Pending::None) {
      warn(std::string("JNI call with a pending exception: ") + function);
    }
    return true;
  }

  jclass activityClass() { return &activityClass_; }
  jthrowable throwable(Pending p) {
    return p == Pending::None ? nullptr : &throwables_[static_cast<std::size_t>(p)];
  }

  bool classMissing_ = false;
  std::thread::id loadingOn_;  // the thread running JNI_OnLoad, while it runs
  int globalRefs_ = 0;
  bool refuseAttach_ = false;
  bool libraryLoaded_ = false;
  // The application the glue made when this host loaded the library: the host's process ends
  // with the host, and so does the application.
  engine::Application* application_ = nullptr;
  std::string activityClassName_;
  std::function<void(const std::string&)> onCall_;
  // Never resized after construction: method identifiers are addresses of its elements.
  std::vector<HostMethod> methods_;

  static const InvokeTable& invokeTable();
  static const NativeTable& nativeTable();

  static ThreadEnv& of(JNIEnv* env) { return *reinterpret_cast<ThreadEnv*>(env); }
  static StandInVm& of(JavaVM* vm) { return *reinterpret_cast<VmHandle*>(vm)->owner; }

  bool isOwnMethod(jmethodID id) const {
    for (const HostMethod& m : methods_) {
      if (reinterpret_cast<const HostMethod*>(id) == &m) return true;
    }
    return false;
  }

  void detachCurrent(ThreadEnv& t) {
    std::lock_guard<std::mutex> lock(mutex_);
    t.attached = false;
  }

 private:
  ThreadEnv* find(std::thread::id id) {
    for (auto& t : threads_) {
      if (t->thread == id && t->attached) return t.get();
    }
    return nullptr;
  }

  Trace& trace_;
  VmHandle handle_{};
  mutable std::mutex mutex_;
  std::vector<std::unique_ptr<ThreadEnv>> threads_;
  _jclass activityClass_;
  std::array<_jthrowable, 5> throwables_{};
};

static_assert(std::is_standard_layout_v<StandInVm::ThreadEnv>);
static_assert(std::is_standard_layout_v<StandInVm::VmHandle>);

namespace {

using Vm = StandInVm;
using ThreadEnv = StandInVm::ThreadEnv;

// The versions a JVM accepts from JNI_OnLoad, spelt out: Android's jni.h names only those up
// to 1.6.
bool supportedVersion(jint version) {
  constexpr jint kVersions[] = {0x00010001, 0x00010002, 0x00010004, 0x00010006,
                                0x00010008, 0x00090000, 0x000a0000};
  for (jint known : kVersions) {
    if (version == known) return true;
  }
  return false;
}

// --- the invocation interface ---------------------------------------------------------------

jint JNICALL getEnv(JavaVM* javaVm, void** penv, jint version) {
  Vm& vm = Vm::of(javaVm);
  if (penv == nullptr) return JNI_ERR;
  *penv = nullptr;
  if (!supportedVersion(version)) return JNI_EVERSION;
  ThreadEnv* t = vm.current();
  if (t == nullptr) return JNI_EDETACHED;
  *penv = &t->env;
  return JNI_OK;
}

jint JNICALL attachCurrentThread(JavaVM* javaVm, AttachEnvOut out, void* /*args*/) {
  Vm& vm = Vm::of(javaVm);
  if (out == nullptr) return JNI_ERR;
  auto* penv = reinterpret_cast<JNIEnv**>(out);
  *penv = nullptr;
  if (vm.refuseAttach_) return JNI_ERR;
  *penv = &vm.attach(std::this_thread::get_id(), false)->env;
  return JNI_OK;
}

jint JNICALL detachCurrentThread(JavaVM* javaVm) {
  Vm& vm = Vm::of(javaVm);
  ThreadEnv* t = vm.current();
  if (t == nullptr) return JNI_OK;  // as the JVM: detaching an unknown thread is no error
  if (t->isMain) {
    // The main thread is running Java code (the host's frames are on its stack).
    vm.warn("DetachCurrentThread on the VM's main thread");
    return JNI_ERR;
  }
  // The thread's Java side ends here: an exception still pending would be lost unseen.
  if (t->pending != Pending::None) vm.warn("DetachCurrentThread with a pending exception");
  vm.detachCurrent(*t);
  return JNI_OK;
}

// --- the native interface: what the host bridge uses ----------------------------------------

jint JNICALL getVersion(JNIEnv* env) {
  ThreadEnv& t = Vm::of(env);
  if (!t.vm->enter(t, "GetVersion")) return 0;
  return JNI_VERSION_1_6;
}

// As Android's: the app's classes are known to the app's class loader, which is the one in force
// only while JNI_OnLoad runs (on the thread that loads the library). Anywhere else, a callback of
// the native activity or of a thread the game attached, FindClass asks the system's class
// loader, which answers ClassNotFoundException.
jclass JNICALL findClass(JNIEnv* env, const char* name) {
  ThreadEnv& t = Vm::of(env);
  if (!t.vm->enter(t, "FindClass")) return nullptr;
  if (name != nullptr && !t.vm->classMissing_ && name == t.vm->activityClassName_) {
    if (t.vm->loadingOn_ == std::this_thread::get_id()) return t.vm->activityClass();
    t.pending = Pending::ClassNotFoundException;
    return nullptr;
  }
  t.pending = Pending::NoClassDefFoundError;
  return nullptr;
}

// References outlive the call that made them only as global ones; the stand-in's objects live
// as long as the VM, so a global reference is the object itself, counted.
jobject JNICALL newGlobalRef(JNIEnv* env, jobject object) {
  ThreadEnv& t = Vm::of(env);
  if (!t.vm->enter(t, "NewGlobalRef")) return nullptr;
  if (object == nullptr) return nullptr;
  if (object != t.vm->activityClass()) {
    t.vm->warn("NewGlobalRef of an object this VM never handed out");
    return nullptr;
  }
  ++t.vm->globalRefs_;
  return object;
}

void JNICALL deleteGlobalRef(JNIEnv* env, jobject object) {
  ThreadEnv& t = Vm::of(env);
  if (!t.vm->enter(t, "DeleteGlobalRef", true)) return;
  if (object != nullptr && t.vm->globalRefs_ > 0) --t.vm->globalRefs_;
}

jmethodID JNICALL getStaticMethodID(JNIEnv* env, jclass clazz, const char* name, const char* sig) {
  ThreadEnv& t = Vm::of(env);
  if (!t.vm->enter(t, "GetStaticMethodID")) return nullptr;
  if (clazz != t.vm->activityClass()) {
    t.vm->warn("GetStaticMethodID on a class this VM never handed out");
    return nullptr;
  }
  Vm::HostMethod* m = name != nullptr ? t.vm->method(name) : nullptr;
  if (m == nullptr || m->lacking || sig == nullptr || std::strcmp(sig, "()V") != 0) {
    t.pending = Pending::NoSuchMethodError;
    return nullptr;
  }
  return reinterpret_cast<jmethodID>(m);
}

// The three forms of the call; the C++ JNIEnv wrappers go through the va_list one.
void runStaticVoidMethod(JNIEnv* env, jclass clazz, jmethodID methodID, const char* function) {
  ThreadEnv& t = Vm::of(env);
  if (!t.vm->enter(t, function)) return;
  if (clazz != t.vm->activityClass() || !t.vm->isOwnMethod(methodID)) {
    t.vm->warn(std::string(function) + " with a class or method this VM never handed out");
    return;
  }
  const auto* m = reinterpret_cast<const Vm::HostMethod*>(methodID);
  t.vm->trace().emit("host", {{"method", JsonValue::of(m->name)},
                              {"thread", JsonValue::of(t.isMain ? "main" : "other")}});
  if (t.vm->onCall_) t.vm->onCall_(m->name);
  if (m->throws) t.pending = Pending::RuntimeException;
}

void JNICALL callStaticVoidMethod(JNIEnv* env, jclass clazz, jmethodID methodID, ...) {
  runStaticVoidMethod(env, clazz, methodID, "CallStaticVoidMethod");
}

void JNICALL callStaticVoidMethodV(JNIEnv* env, jclass clazz, jmethodID methodID,
                                   va_list /*args*/) {
  runStaticVoidMethod(env, clazz, methodID, "CallStaticVoidMethodV");
}

void JNICALL callStaticVoidMethodA(JNIEnv* env, jclass clazz, jmethodID methodID,
                                   const jvalue* /*args*/) {
  runStaticVoidMethod(env, clazz, methodID, "CallStaticVoidMethodA");
}

jboolean JNICALL exceptionCheck(JNIEnv* env) {
  ThreadEnv& t = Vm::of(env);
  if (!t.vm->enter(t, "ExceptionCheck", true)) return JNI_FALSE;
  return t.pending != Pending::None ? JNI_TRUE : JNI_FALSE;
}

jthrowable JNICALL exceptionOccurred(JNIEnv* env) {
  ThreadEnv& t = Vm::of(env);
  if (!t.vm->enter(t, "ExceptionOccurred", true)) return nullptr;
  return t.vm->throwable(t.pending);
}

void JNICALL exceptionClear(JNIEnv* env) {
  ThreadEnv& t = Vm::of(env);
  if (!t.vm->enter(t, "ExceptionClear", true)) return;
  t.pending = Pending::None;
}

const char* exceptionName(Pending p) {
  switch (p) {
    case Pending::NoClassDefFoundError:
      return "java.lang.NoClassDefFoundError";
    case Pending::NoSuchMethodError:
      return "java.lang.NoSuchMethodError";
    case Pending::RuntimeException:
      return "java.lang.RuntimeException";
    case Pending::ClassNotFoundException:
      return "java.lang.ClassNotFoundException";
    case Pending::None:
      break;
  }
  return "";
}

// As the JVM: prints the pending exception to standard error and clears it.
void JNICALL exceptionDescribe(JNIEnv* env) {
  ThreadEnv& t = Vm::of(env);
  if (!t.vm->enter(t, "ExceptionDescribe", true)) return;
  if (t.pending != Pending::None) std::fprintf(stderr, "%s\n", exceptionName(t.pending));
  t.pending = Pending::None;
}

void JNICALL deleteLocalRef(JNIEnv* env, jobject /*ref*/) {
  ThreadEnv& t = Vm::of(env);
  t.vm->enter(t, "DeleteLocalRef", true);
}

// --- everything else: reported, and answered with zero ---------------------------------------

// Each slot of a table gets its own function, so the warning can say which one was called.
// The unused arguments are never read; the caller's zero/null result is the safe answer.
template <std::size_t Slot>
void* JNICALL unexpectedNative(JNIEnv* env) {
  if (env != nullptr) {
    Vm::of(env).vm->warn("unexpected JNI call: native interface slot " + std::to_string(Slot));
  }
  return nullptr;
}

template <std::size_t Slot>
void* JNICALL unexpectedInvoke(JavaVM* vm) {
  if (vm != nullptr) {
    Vm::of(vm).warn("unexpected JNI call: invocation interface slot " + std::to_string(Slot));
  }
  return nullptr;
}

// Fills every slot of a function table (a struct of pointers only) with its reporting stub.
template <typename Table, template <std::size_t> class Stub, std::size_t... Slots>
Table filledTable(std::index_sequence<Slots...>) {
  static_assert(sizeof(Table) == sizeof...(Slots) * sizeof(void*));
  using Fn = void (*)();  // the generic function pointer type, convertible from any
  const std::array<Fn, sizeof...(Slots)> stubs = {reinterpret_cast<Fn>(Stub<Slots>::fn)...};
  Table table;
  std::memcpy(static_cast<void*>(&table), stubs.data(), sizeof(table));
  return table;
}

template <std::size_t Slot>
struct NativeStub {
  static constexpr auto fn = &unexpectedNative<Slot>;
};
template <std::size_t Slot>
struct InvokeStub {
  static constexpr auto fn = &unexpectedInvoke<Slot>;
};

}  // namespace

const InvokeTable& StandInVm::invokeTable() {
  static const InvokeTable table = [] {
    auto t = filledTable<InvokeTable, InvokeStub>(
        std::make_index_sequence<sizeof(InvokeTable) / sizeof(void*)>());
    t.reserved0 = t.reserved1 = t.reserved2 = nullptr;
    t.GetEnv = &getEnv;
    t.AttachCurrentThread = &attachCurrentThread;
    t.DetachCurrentThread = &detachCurrentThread;
    return t;
  }();
  return table;
}

const NativeTable& StandInVm::nativeTable() {
  static const NativeTable table = [] {
    auto t = filledTable<NativeTable, NativeStub>(
        std::make_index_sequence<sizeof(NativeTable) / sizeof(void*)>());
    t.reserved0 = t.reserved1 = t.reserved2 = t.reserved3 = nullptr;
    t.GetVersion = &getVersion;
    t.FindClass = &findClass;
    t.GetStaticMethodID = &getStaticMethodID;
    t.CallStaticVoidMethod = &callStaticVoidMethod;
    t.CallStaticVoidMethodV = &callStaticVoidMethodV;
    t.CallStaticVoidMethodA = &callStaticVoidMethodA;
    t.ExceptionCheck = &exceptionCheck;
    t.ExceptionOccurred = &exceptionOccurred;
    t.ExceptionClear = &exceptionClear;
    t.ExceptionDescribe = &exceptionDescribe;
    t.DeleteLocalRef = &deleteLocalRef;
    t.NewGlobalRef = &newGlobalRef;
    t.DeleteGlobalRef = &deleteGlobalRef;
    return t;
  }();
  return table;
}

StandInHost::StandInHost(Trace& trace, const HostActivity& activity)
    : vm_(std::make_unique<StandInVm>(trace, activity)) {
  engine::jni::setAndroidLogSink([&trace](int priority, const char* tag, const char* text) {
    trace.emit("android-log", {{"priority", JsonValue::of(jni::androidLogPriorityName(priority))},
                               {"tag", JsonValue::of(tag)},
                               {"text", JsonValue::of(text)}});
  });
}

StandInHost::~StandInHost() {
  // The bridge must not reach a VM that is gone: later host calls find none.
  if (engine::jni::getJavaVM() == vm_->javaVM()) engine::jni::setJavaVM(nullptr);
  engine::jni::setAndroidLogSink({});
  delete vm_->application_;
}

void StandInHost::lackMethod(const std::string& method) {
  if (StandInVm::HostMethod* m = vm_->method(method)) {
    m->lacking = true;
  } else {
    vm_->warn("host-lacks: the host activity has no method " + method + " to take away");
  }
}

void StandInHost::lackClass() {
  vm_->lackClass();
}

void StandInHost::throwFrom(const std::string& method) {
  if (StandInVm::HostMethod* m = vm_->method(method)) {
    m->throws = true;
  } else {
    vm_->warn("the host activity has no method " + method + " to throw from");
  }
}

void StandInHost::refuseAttach() {
  vm_->refuseAttach();
}

void StandInHost::loadLibrary() {
  if (vm_->libraryLoaded_) return;
  engine::Application* before = engine::Application::getInstance();
  vm_->loadingOn_ = std::this_thread::get_id();
  const jint version = JNI_OnLoad(vm_->javaVM(), nullptr);
  vm_->loadingOn_ = std::thread::id();
  engine::Application* after = engine::Application::getInstance();
  if (after != before) vm_->application_ = after;
  if (supportedVersion(version)) {
    vm_->libraryLoaded_ = true;
  } else {
    // As System.load: the load fails (UnsatisfiedLinkError) and may be tried again.
    vm_->warn("JNI_OnLoad failed: " + std::to_string(version));
  }
}

void StandInHost::asLibraryLoad(const std::function<void()>& fn) {
  vm_->loadingOn_ = std::this_thread::get_id();
  fn();
  vm_->loadingOn_ = std::thread::id();
}

int StandInHost::globalReferences() const {
  return vm_->globalRefs_;
}

void StandInHost::callFromForeignThread(const std::function<void()>& fn) {
  std::exception_ptr failure;
  std::thread thread([&] {
    try {
      fn();
    } catch (...) {
      failure = std::current_exception();
    }
  });
  thread.join();
  if (failure) std::rethrow_exception(failure);
}

JavaVM* StandInHost::javaVM() {
  return vm_->javaVM();
}

std::size_t StandInHost::attachedThreadCount() const {
  return vm_->attachedCount();
}

}  // namespace engine::headless
