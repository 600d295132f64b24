#pragma once

#include <initializer_list>

namespace hostcall {

// One request to the host: its static method `method`, "()V", on the activity class. The log
// lines are the bridge's own: `firstLine` before anything else, `linesAfterClassLookUp` once
// the class has been looked up. With a Java VM (HostCallJni.cpp) the method is looked up anew
// on every call; in a build without JNI (HostCallWithoutJni.cpp) there is no VM to call.
void callHostStatic(const char* method, const char* firstLine,
                    std::initializer_list<const char*> linesAfterClassLookUp);

}  // namespace hostcall
