/*
 * Finds the pixel size of PNG and JPEG files from their headers, without decoding them, and builds
 * textures and sprites on that. A texture settles which file stands for a name, the plain picture
 * or its double-size version, and is created even when neither can be used. The cache holds one
 * reference to each texture by name and reports each fault once until it is reset. A sprite holds
 * its own reference, so its texture outlives a cache that is emptied, and takes its content size
 * from the texture in points.
 */
#include "engine/Sprite.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>

#include "engine/Content.h"
#include "engine/Director.h"
#include "engine/Log.h"

namespace engine {

namespace {

std::uint32_t bigEndian32(const unsigned char* p) {
  // Widened before shifting: a top byte of 0x80 or more shifted by 24 would not fit a signed int.
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         std::uint32_t{p[3]};
}

int bigEndian16(const unsigned char* p) {
  return (p[0] << 8) | p[1];
}

// PNG: the signature, then the IHDR chunk, which the format requires to come first.
bool readPngSize(std::istream& in, int& width, int& height) {
  static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  // Eight bytes of signature, four of chunk length, four of chunk type, then four each for width
  // and height.
  std::array<unsigned char, 24> header{};
  if (!in.read(reinterpret_cast<char*>(header.data()), header.size())) return false;
  for (int i = 0; i < 8; ++i)
    if (header[i] != signature[i]) return false;
  // An IHDR chunk has exactly 13 bytes of data.
  if (bigEndian32(&header[8]) != 13 || header[12] != 'I' || header[13] != 'H' ||
      header[14] != 'D' || header[15] != 'R')
    return false;
  const std::uint32_t w = bigEndian32(&header[16]);
  const std::uint32_t h = bigEndian32(&header[20]);
  // The format caps both at 2^31 - 1.
  if (w == 0 || h == 0 || w > 0x7fffffffu || h > 0x7fffffffu) return false;
  width = static_cast<int>(w);
  height = static_cast<int>(h);
  return true;
}

// JPEG: walk the marker segments up to the first start-of-frame, which carries the size.
bool readJpegSize(std::istream& in, int& width, int& height) {
  unsigned char soi[2];
  if (!in.read(reinterpret_cast<char*>(soi), 2) || soi[0] != 0xff || soi[1] != 0xd8) return false;
  for (;;) {
    int byte = in.get();
    // The end of the file also ends up here, as get() then returns a value other than 0xff.
    if (byte != 0xff) return false;
    int marker;
    do {
      marker = in.get();
    } while (marker == 0xff);  // fill bytes
    if (marker == std::char_traits<char>::eof()) return false;
    // These markers stand alone, with no length after them; reading one would throw the walk out
    // of step.
    if (marker == 0xd8 || marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7)) continue;
    if (marker == 0xd9 || marker == 0xda) return false;  // end of image or scan before a frame
    unsigned char lengthBytes[2];
    if (!in.read(reinterpret_cast<char*>(lengthBytes), 2)) return false;
    const int length = bigEndian16(lengthBytes);
    // The length counts its own two bytes, so less than 2 is malformed and the skip below is
    // length - 2.
    if (length < 2) return false;
    // 0xc4, 0xc8 and 0xcc lie in the same range but are not frames: Huffman tables, a reserved
    // code and arithmetic coding conditions.
    const bool startOfFrame =
        marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
    if (startOfFrame) {
      unsigned char frame[5];
      // Seven is the length field, one byte of sample precision, and two bytes each of height and
      // width, height first. Bytes 08 01 e0 02 80 give 640 x 480.
      if (length < 7 || !in.read(reinterpret_cast<char*>(frame), 5)) return false;
      height = bigEndian16(&frame[1]);
      width = bigEndian16(&frame[3]);
      // A height of 0 defers to a later DNL segment; no picture of the game does that.
      return width > 0 && height > 0;
    }
    if (!in.seekg(length - 2, std::ios::cur)) return false;
  }
}

// Lets getPictureFile return a reference when there is no texture to take it from.
const std::string& noFile() {
  static const std::string empty;
  return empty;
}

}  // namespace

bool readPictureSize(const std::string& path, int& width, int& height) {
  // Opening a FIFO would block until someone writes to it: only regular files are pictures.
  if (!isRegularFile(path)) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  // The first byte picks the reader, whatever the file's extension; peek leaves it in the stream
  // for the signature check. An empty file matches neither.
  const int first = in.peek();
  int w = 0, h = 0;
  bool ok = false;
  if (first == 0x89)
    ok = readPngSize(in, w, h);
  else if (first == 0xff)
    ok = readJpegSize(in, w, h);
  if (!ok) return false;
  width = w;
  height = h;
  return true;
}

Texture* Texture::create(const std::string& file) {
  return create(file, nullptr);
}

// Does not return null: a picture that cannot be used gives a texture of size 0 x 0.
// doubleSizeFault may be null and is written only when a double-size file exists but is refused.
Texture* Texture::create(const std::string& file, std::string* doubleSizeFault) {
  Texture* texture = new Texture();
  texture->file_ = file;
  texture->path_ = contentPath(file);
  int width = 0, height = 0;
  const bool single = isContentFile(file) && readPictureSize(texture->path_, width, height);
  const std::string doubled = kDoubleSizeFolder + file;
  if (pictureDensity() == 2 && isContentFile(doubled)) {
    // The double-size picture stands in only for exactly twice its picture: any other size
    // would change the layout, and an empty or foreign file would show nothing.
    int doubleWidth = 0, doubleHeight = 0;
    const bool readable = readPictureSize(contentPath(doubled), doubleWidth, doubleHeight);
    // With a plain picture of 100 x 50 only 200 x 100 will do. Without one, even sides are enough;
    // 201 x 100 is refused because 201 pixels are not a whole number of points.
    const bool twice = single ? doubleWidth == 2 * width && doubleHeight == 2 * height
                              : doubleWidth % 2 == 0 && doubleHeight % 2 == 0;
    // An unreadable file leaves both sizes at 0, which can pass the even test, so readable has to
    // be checked too.
    if (readable && twice) {
      texture->path_ = contentPath(doubled);
      texture->density_ = 2;
      width = doubleWidth;
      height = doubleHeight;
    } else if (doubleSizeFault != nullptr && !readable) {
      *doubleSizeFault = "double-size picture unreadable: " + doubled;
    } else if (doubleSizeFault != nullptr) {
      *doubleSizeFault = "double-size picture " + doubled + " is " + std::to_string(doubleWidth) +
                         " x " + std::to_string(doubleHeight) + " pixels, ";
      *doubleSizeFault += single ? "not twice " + file + "'s " + std::to_string(width) + " x " +
                                       std::to_string(height) + "; " + file + " is drawn"
                                 : std::string("not a whole size in points");
    }
  }
  if (texture->density_ == 1 && !single) width = height = 0;
  texture->width_ = width;
  texture->height_ = height;
  texture->autorelease();
  return texture;
}

Texture* TextureCache::addImage(const std::string& file) {
  auto found = textures_.find(file);
  if (found != textures_.end()) return found->second;
  std::string doubleSizeFault;
  Texture* texture = Texture::create(file, &doubleSizeFault);
  // The cache's own reference, which keeps the texture past the next drain of the pool. Failed
  // pictures are kept too, so a bad file is not read again on every request.
  texture->retain();
  textures_.emplace(file, texture);
  // The folder prefix keeps this entry apart from the plain file's, so both faults can be
  // reported.
  if (!doubleSizeFault.empty() && warned_.insert(kDoubleSizeFolder + file).second) {
    warning("%s", doubleSizeFault.c_str());
  }
  if (!texture->valid() && warned_.insert(file).second) {
    if (isContentFile(file))
      warning("picture unreadable: %s", file.c_str());
    else
      warning("picture not found: %s", file.c_str());
  }
  return texture;
}

void TextureCache::removeAllTextures() {
  std::map<std::string, Texture*> textures;
  // The map is emptied before the releases, so nothing they set off can find a texture that is
  // going away.
  textures.swap(textures_);
  for (auto& [file, texture] : textures) texture->release();
}

// Forgetting the warnings as well means a picture that is still bad is reported again.
void TextureCache::reset() {
  removeAllTextures();
  warned_.clear();
}

TextureCache::~TextureCache() {
  removeAllTextures();
}

Sprite* Sprite::create(const std::string& file) {
  Sprite* sprite = new Sprite();
  // The result is ignored on purpose of keeping the sprite: a bad picture gives one without a
  // usable image, not null.
  sprite->initWithFile(file);
  sprite->autorelease();
  return sprite;
}

bool Sprite::initWithFile(const std::string& file) {
  setTexture(file);
  return texture_ != nullptr && texture_->valid();
}

void Sprite::setTexture(const std::string& file) {
  // An empty name is a sprite without a picture, not a missing file.
  setTexture(file.empty() ? nullptr : Director::getInstance()->getTextureCache()->addImage(file));
}

void Sprite::setTexture(Texture* texture) {
  // Retained before the old one is released: if both are the same texture, releasing first could
  // delete it.
  if (texture != nullptr) texture->retain();
  if (texture_ != nullptr) texture_->release();
  texture_ = texture;
  // The content size follows the picture on each change, replacing any size set by hand; with no
  // texture it goes back to the default.
  if (texture_ != nullptr)
    setContentSize({texture_->getPointsWide(), texture_->getPointsHigh()});
  else
    setContentSize({});
}

const std::string& Sprite::getPictureFile() const {
  return texture_ != nullptr ? texture_->getFile() : noFile();
}

Sprite::~Sprite() {
  if (texture_ != nullptr) texture_->release();
}

}  // namespace engine
