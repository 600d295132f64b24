// The stand-in VM itself: the faults it must make visible for the bridge's tests to mean
// anything.
#include <android/log.h>
#include <gtest/gtest.h>

#include <stdexcept>

#include <string>

#include "engine/headless/StandInHost.h"
#include "engine/jni/JniSupport.h"
#include "engine/trace/Trace.h"

namespace {

using engine::headless::StandInHost;
using engine::trace::Trace;

// Gives each test its own trace and a host whose activity offers four static methods. Tests make
// plain JNI calls, then read faults from "warning" events and completed calls from "host" events.
class StandInVm : public ::testing::Test {
 protected:
  // Works without attaching because the test's own thread is the VM's main thread. The check is an
  // EXPECT because ASSERT cannot be used in a function that returns a value.
  JNIEnv* mainEnv() {
    JNIEnv* env = nullptr;
    EXPECT_EQ(host.javaVM()->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6), JNI_OK);
    return env;
  }
  std::size_t warnings(const std::string& text) const {
    return trace.count("warning", {{"text", text}});
  }

  // Declared before the host, which is built on it: members are destroyed in reverse order, so the
  // trace outlives the host.
  Trace trace;
  StandInHost host{trace,
                   {"com/brisklet/pocketmelodyparade/HomeToyActivity",
                    {"IntertialCall", "RateGame", "Share", "MoreGame"},
                    {}}};
};

TEST_F(StandInVm, FailedLookUpsLeaveAnExceptionPendingThatTheNextCallReports) {
  JNIEnv* env = mainEnv();
  EXPECT_EQ(env->FindClass("com/brisklet/pocketmelodyparade/Missing"), nullptr);
  EXPECT_TRUE(env->ExceptionCheck());
  EXPECT_NE(env->ExceptionOccurred(), nullptr);
  // ExceptionCheck and ExceptionOccurred are among the calls JNI permits while an exception is
  // pending, so they must not be reported.
  EXPECT_EQ(warnings("JNI call with a pending exception: ExceptionCheck"), 0u);
  jclass found = nullptr;
  // Made on purpose before the exception is cleared. The fault is reported under the name of the
  // offending call, yet the look-up still goes through, as the use of the class below shows.
  host.asLibraryLoad(
      [&] { found = env->FindClass("com/brisklet/pocketmelodyparade/HomeToyActivity"); });
  EXPECT_EQ(warnings("JNI call with a pending exception: FindClass"), 1u);
  env->ExceptionClear();
  EXPECT_FALSE(env->ExceptionCheck());

  EXPECT_EQ(env->GetStaticMethodID(found, "Share", "(I)V"), nullptr);  // wrong signature
  EXPECT_TRUE(env->ExceptionCheck());
  env->ExceptionClear();
  jmethodID share = env->GetStaticMethodID(found, "Share", "()V");
  ASSERT_NE(share, nullptr);
  env->CallStaticVoidMethod(found, share);
  EXPECT_EQ(trace.count("host", {{"method", "Share"}, {"thread", "main"}}), 1u);
  // Still the single warning from above: once the exception is cleared, the later calls add none.
  EXPECT_EQ(trace.count("warning"), 1u);
}

TEST_F(StandInVm, LackedMethodAndMissingClassFailTheirLookUps) {
  host.lackMethod("RateGame");
  JNIEnv* env = mainEnv();
  jclass activity = nullptr;
  host.asLibraryLoad(
      [&] { activity = env->FindClass("com/brisklet/pocketmelodyparade/HomeToyActivity"); });
  ASSERT_NE(activity, nullptr);
  EXPECT_EQ(env->GetStaticMethodID(activity, "RateGame", "()V"), nullptr);
  EXPECT_TRUE(env->ExceptionCheck());
  env->ExceptionClear();
  // Only the named method is withdrawn; its neighbours can still be found.
  EXPECT_NE(env->GetStaticMethodID(activity, "MoreGame", "()V"), nullptr);

  // Takes effect on the next look-up, even though the class was found a moment ago.
  host.lackClass();
  host.asLibraryLoad([&] {
    EXPECT_EQ(env->FindClass("com/brisklet/pocketmelodyparade/HomeToyActivity"), nullptr);
  });
  EXPECT_TRUE(env->ExceptionCheck());
  env->ExceptionClear();
  // A failed look-up is no fault in itself. Each exception was cleared before the next ordinary
  // call, so nothing is reported.
  EXPECT_EQ(trace.count("warning"), 0u);
}

// As on Android: outside JNI_OnLoad the system's class loader is in force, which knows none of
// the app's classes; what the library kept from JNI_OnLoad (a global reference) works anywhere.
TEST_F(StandInVm, AnAppClassIsFoundOnlyWhileTheLibraryLoads) {
  JNIEnv* env = mainEnv();
  const char* name = "com/brisklet/pocketmelodyparade/HomeToyActivity";
  EXPECT_EQ(env->FindClass(name), nullptr);
  EXPECT_TRUE(env->ExceptionCheck());
  env->ExceptionClear();
  jobject kept = nullptr;
  host.asLibraryLoad([&] {
    jclass local = env->FindClass(name);
    ASSERT_NE(local, nullptr);
    // A local reference belongs to its thread and native call, so using the class later and on
    // another thread takes a global one.
    kept = env->NewGlobalRef(local);
  });
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(host.globalReferences(), 1);
  host.callFromForeignThread([&] {
    JNIEnv* other = nullptr;
    ASSERT_EQ(host.javaVM()->AttachCurrentThread(engine::jni::EnvOut{&other}, nullptr), JNI_OK);
    EXPECT_EQ(other->FindClass(name), nullptr);  // a thread of the game's own: no app classes
    EXPECT_TRUE(other->ExceptionCheck());
    // Without this the method look-up below would run with an exception pending and add a warning,
    // and the test expects none.
    other->ExceptionClear();
    jmethodID share = other->GetStaticMethodID(static_cast<jclass>(kept), "Share", "()V");
    ASSERT_NE(share, nullptr);
    other->CallStaticVoidMethod(static_cast<jclass>(kept), share);
    host.javaVM()->DetachCurrentThread();
  });
  EXPECT_EQ(trace.count("host", {{"method", "Share"}, {"thread", "other"}}), 1u);
  // Global references live until they are deleted, and the host's count must fall back from 1 to
  // 0.
  env->DeleteGlobalRef(kept);
  EXPECT_EQ(host.globalReferences(), 0);
  EXPECT_EQ(trace.count("warning"), 0u);
}

// "Rate" and "Shares" only resemble real methods. Each gives a warning, so a misspelt name in a
// test cannot quietly set up no fault at all.
TEST_F(StandInVm, UnknownNamesAreWarnedAbout) {
  host.lackMethod("Rate");
  host.throwFrom("Shares");
  EXPECT_EQ(trace.count("warning"), 2u);
}

TEST_F(StandInVm, CallsOutsideTheBridgesNeedsAreReportedAndAnsweredWithNull) {
  JNIEnv* env = mainEnv();
  EXPECT_EQ(env->NewStringUTF("x"), nullptr);
  EXPECT_EQ(env->GetObjectClass(nullptr), nullptr);
  ASSERT_EQ(trace.count("warning"), 2u);
  // rfind with start position 0 can match only at the beginning, so this is a starts-with check
  // that leaves the slot number open.
  EXPECT_EQ(trace.events()[0].str("text").rfind("unexpected JNI call: native interface slot ", 0),
            0u);
  // The two calls use different slots of the interface, and the messages must tell them apart.
  EXPECT_NE(trace.events()[0].str("text"), trace.events()[1].str("text"));
  // Answered with 0, which is JNI_OK, but still reported: it is the third warning counted below.
  EXPECT_EQ(host.javaVM()->DestroyJavaVM(), 0);
  EXPECT_EQ(trace.count("warning"), 3u);
}

TEST_F(StandInVm, ThreadsAreUnknownUntilTheyAttachAndTheMainThreadStays) {
  JavaVM* vm = host.javaVM();
  // Each starts at a value other than the one expected, so a callback that never ran would fail
  // the checks below.
  jint before = JNI_OK, attached = JNI_ERR, whileAttached = JNI_ERR, detached = JNI_ERR;
  std::size_t countWhileAttached = 0;
  JNIEnv* foreignEnv = nullptr;
  host.callFromForeignThread([&] {
    JNIEnv* env = nullptr;
    before = vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6);
    attached = vm->AttachCurrentThread(engine::jni::EnvOut{&foreignEnv}, nullptr);
    whileAttached = vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6);
    countWhileAttached = host.attachedThreadCount();
    detached = vm->DetachCurrentThread();
  });
  EXPECT_EQ(before, JNI_EDETACHED);
  EXPECT_EQ(attached, JNI_OK);
  EXPECT_EQ(whileAttached, JNI_OK);
  // The main thread and the foreign one; after the detach only the main thread is left.
  EXPECT_EQ(countWhileAttached, 2u);
  EXPECT_EQ(detached, JNI_OK);
  EXPECT_EQ(host.attachedThreadCount(), 1u);

  // A stale env of a detached thread is caught, not followed.
  ASSERT_NE(foreignEnv, nullptr);
  EXPECT_EQ(foreignEnv->FindClass("com/brisklet/pocketmelodyparade/HomeToyActivity"), nullptr);
  EXPECT_EQ(
      trace.count("warning", {{"text", "JNIEnv used after its thread was detached: FindClass"}}),
      1u);

  EXPECT_EQ(vm->DetachCurrentThread(), JNI_ERR);  // the main thread runs the host's Java code
  EXPECT_EQ(host.attachedThreadCount(), 1u);
  JNIEnv* env = nullptr;
  // A version the VM does not support is refused even on an attached thread.
  EXPECT_EQ(vm->GetEnv(reinterpret_cast<void**>(&env), 0x7fff0000), JNI_EVERSION);
}

TEST_F(StandInVm, DetachingWithAnExceptionPendingIsReported) {
  JavaVM* vm = host.javaVM();
  host.callFromForeignThread([&] {
    JNIEnv* env = nullptr;
    ASSERT_EQ(vm->AttachCurrentThread(engine::jni::EnvOut{&env}, nullptr), JNI_OK);
    // The failed look-up leaves an exception pending, and it is deliberately not cleared before
    // the detach.
    env->FindClass("java/lang/Missing");
    vm->DetachCurrentThread();
  });
  EXPECT_EQ(warnings("DetachCurrentThread with a pending exception"), 1u);
  // The detach is reported but still carried out, so only the main thread remains.
  EXPECT_EQ(host.attachedThreadCount(), 1u);
}

// An exception that escapes a std::thread ends the process, so the failure has to be carried over
// and thrown again in the calling thread, with its type kept.
TEST_F(StandInVm, ForeignThreadFailureComesBackToTheCaller) {
  EXPECT_THROW(host.callFromForeignThread([] { throw std::runtime_error("boom"); }),
               std::runtime_error);
}

// The log calls name no host: while the fixture's host exists, their lines land in its trace, in
// order, with the priority given by name and the text already formatted.
TEST_F(StandInVm, AndroidLogLinesBecomeTraceEvents) {
  __android_log_print(ANDROID_LOG_INFO, "music", "note %d of %s", 3, "piano");
  __android_log_write(ANDROID_LOG_ERROR, "main", "fault");
  const auto lines = trace.find("android-log");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(lines[0]->matches(
      "android-log", {{"priority", "info"}, {"tag", "music"}, {"text", "note 3 of piano"}}));
  EXPECT_TRUE(lines[1]->matches("android-log",
                                {{"priority", "error"}, {"tag", "main"}, {"text", "fault"}}));
}

}  // namespace
