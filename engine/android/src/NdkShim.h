#pragma once

// What the NDK's C library (bionic) defines for its headers and glibc does not: the API-level
// annotations of Android's own headers (Debian's copies), which only document here.
#include <sys/cdefs.h>
#ifndef __INTRODUCED_IN
#define __INTRODUCED_IN(api_level)
#endif
#ifndef __DEPRECATED_IN
#define __DEPRECATED_IN(api_level)
#endif
#ifndef __REMOVED_IN
#define __REMOVED_IN(api_level)
#endif
// The lowest Android version the app runs on (the NDK's compiler says it for a device build):
// 26, the first with AAudio (the choreographer's frame callbacks came with 24).
#ifndef __ANDROID_API__
#define __ANDROID_API__ 26
#endif
