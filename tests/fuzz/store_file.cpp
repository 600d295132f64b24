// Fuzz target: the store file's reader over any text, and a file it reads written back and
// read again to the same values.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/FileStore.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  engine::StoreValues values;
  std::string error;
  std::string leftOut;
  if (!engine::parseStoreFile(text, values, error, leftOut)) return 0;
  engine::StoreValues again;
  if (!engine::parseStoreFile(engine::formatStoreFile(values), again, error, leftOut) ||
      again != values) {
    std::abort();  // what the store writes, it must read back
  }
  return 0;
}
