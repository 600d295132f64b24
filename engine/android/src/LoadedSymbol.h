#pragma once

#include <dlfcn.h>

namespace engine::android {

// A function of a library the device may not have, loaded at run time into its slot of a
// table (null where the library or the function is missing).
template <class F>
void loadSymbol(void* library, F& slot, const char* name) {
  slot = library != nullptr ? reinterpret_cast<F>(::dlsym(library, name)) : nullptr;
}

}  // namespace engine::android
