#pragma once

#include <initializer_list>

namespace hostcall {

// One request to the host: its static method `method`, "()V", on the activity class. The log
// lines are the bridge's own: `firstLine` before anything else, `linesAfterClassLookUp` once
// the class has been looked up. With a Java VM (HostCallJni.cpp) the class and method kept
// from JNI_OnLoad are called; in a build without JNI (HostCallWithoutJni.cpp) there is no VM
// to call.
void callHostStatic(const char* method, const char* firstLine,
                    std::initializer_list<const char*> linesAfterClassLookUp);

// Keeps the host activity's class (a global reference) and its methods' identifiers, looked up
// by the library's entry point: on Android only JNI_OnLoad runs with the app's class loader,
// so a FindClass from a callback of the native activity, its input or its frames would find
// nothing there. `jniEnv` is that JNIEnv*; a build without JNI keeps nothing.
void keepHostClass(void* jniEnv);

}  // namespace hostcall
