#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>

#include "engine/Node.h"

namespace engine {

// What a renderer keeps of a picture (uploaded texture, decoded pixels); the core never looks
// inside.
class TextureBackendData {
 public:
  virtual ~TextureBackendData() = default;
};

// A picture file known by its bare name. Its size is the file's pixel size, read from the
// PNG or JPEG header; a missing or unreadable file gives a texture of size 0 (valid() false).
// On a screen of 1.5 pixels a point or more the file is the double-size one of the content's
// 2x/ folder where there is one of exactly twice the picture's size: then its size in points is
// half its pixels. A double-size picture of another size, or one that cannot be read, is passed
// over for the picture itself; `doubleSizeFault` then says why.
class Texture : public Ref {
 public:
  static Texture* create(const std::string& file);  // autoreleased
  static Texture* create(const std::string& file, std::string* doubleSizeFault);
  const std::string& getFile() const { return file_; }
  const std::string& getPath() const { return path_; }  // resolved under the content root
  int getPixelsWide() const { return width_; }
  int getPixelsHigh() const { return height_; }
  int getDensity() const { return density_; }  // pixels a point: 1, or 2 for a 2x/ picture
  float getPointsWide() const { return static_cast<float>(width_) / static_cast<float>(density_); }
  float getPointsHigh() const { return static_cast<float>(height_) / static_cast<float>(density_); }
  bool valid() const { return width_ > 0 && height_ > 0; }
  std::unique_ptr<TextureBackendData> backend;  // filled by the renderer on first use

 private:
  Texture() = default;
  std::string file_;
  std::string path_;
  int width_ = 0;
  int height_ = 0;
  int density_ = 1;
};

// Pixel size of a PNG or JPEG file from its header; false when missing, truncated or foreign.
bool readPictureSize(const std::string& path, int& width, int& height);

// Textures by file name. removeAllTextures() drops the cache's references: sprites keep the
// textures they show alive; the next request loads the file again. A file that cannot be read
// warns once per process, however often it is asked for, and so does a double-size picture
// that is passed over.
class TextureCache {
 public:
  Texture* addImage(const std::string& file);  // never null
  void removeAllTextures();
  // removeAllTextures() and forgets which files were warned about (a fresh process).
  void reset();
  std::size_t size() const { return textures_.size(); }
  ~TextureCache();

 private:
  std::map<std::string, Texture*> textures_;
  std::set<std::string> warned_;
};

// A node that shows a picture. Its content size is the picture's size in points (its pixels,
// halved for a double-size picture); the default anchor is the centre.
class Sprite : public Node {
 public:
  static Sprite* create(const std::string& file);  // autoreleased, never null
  bool initWithFile(const std::string& file);
  // Re-picture: the content size becomes the new picture's size.
  void setTexture(const std::string& file);
  void setTexture(Texture* texture);
  Texture* getTexture() const { return texture_; }
  const std::string& getPictureFile() const;  // "" when the sprite has no picture

 protected:
  Sprite() = default;
  ~Sprite() override;

 private:
  Texture* texture_ = nullptr;
};

}  // namespace engine
