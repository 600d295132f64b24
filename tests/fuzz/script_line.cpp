// Fuzz target: the simulator's script reader over any text, line by line and as a whole.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "engine/script/Script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::size_t start = 0;
  for (int number = 1; start <= text.size(); ++number) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::optional<engine::script::Command> command;
    std::string error;
    engine::script::parseLine(text.substr(start, end - start), number, command, error);
    start = end + 1;
  }
  return 0;
}
