#pragma once

// The NDK's <android/rect.h>, which Debian's Android headers use but do not have: a rectangle
// of a window, in pixels, as documented.
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct ARect {
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
} ARect;

#ifdef __cplusplus
}
#endif
