/*
 * Compiles stb_image's implementation into the program, which may happen in one source file only,
 * and wraps it in a single decoding function. The library's own file access is switched off, so
 * the function reads the whole file into memory and passes on the bytes.
 */
#include "engine/gles2/Pictures.h"

#include <cstring>

#include "engine/Content.h"
#include "engine/Log.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wconversion"
#pragma GCC diagnostic ignored "-Wsign-conversion"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wdouble-promotion"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#endif
#include <stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

#include <fstream>
#include <iterator>
#include <vector>

namespace engine::gles2 {

// The caller's picture is written only after a successful decode; every false return leaves it as
// it was.
bool decodePicture(const std::string& path, Rgba& picture) {
  // A FIFO or a folder would block or fail the read: only regular files are pictures.
  if (!isRegularFile(path)) {
    engine::warning("picture not found: %s", path.c_str());
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());
  int width = 0;
  int height = 0;
  int channels = 0;
  // The final 4 forces RGBA output whatever the file holds; channels receives the file's own count
  // and is not used.
  unsigned char* pixels = bytes.empty()
                              ? nullptr
                              : stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()),
                                                      &width, &height, &channels, 4);
  if (pixels == nullptr) {
    engine::warning("cannot decode picture \"%s\": %s", path.c_str(),
                    bytes.empty() ? "empty" : stbi_failure_reason());
    return false;
  }
  picture.width = width;
  picture.height = height;
  // Widening width first makes the product a size_t: 2 x 3 pixels copy 24 bytes, the exact size
  // textureFor demands.
  picture.pixels.assign(pixels, pixels + static_cast<std::size_t>(width) * height * 4);
  stbi_image_free(pixels);
  return true;
}

}  // namespace engine::gles2
