/*
 * Draws a 32-bit seed from the standard library's random device on each call.
 */
#include "engine/Platform.h"

#include <random>

namespace engine {

std::uint32_t Platform::randomSeed() const {
  return std::random_device{}();
}

}  // namespace engine
