#pragma once

#include <string>

#include "engine/Ref.h"

namespace engine {

// The colour, depth and stencil bits the game asks of the drawing surface.
struct GLContextAttrs {
  int redBits = 8;
  int greenBits = 8;
  int blueBits = 8;
  int alphaBits = 8;
  int depthBits = 24;
  int stencilBits = 8;
};
void setGLContextAttrs(const GLContextAttrs& attrs);  // reported to the observer
GLContextAttrs getGLContextAttrs();

// The window the game asks for, which is only its title: the platform owns the real window
// (the desktop shows the title; the device and the page have none).
class WindowTitle : public Ref {
 public:
  static WindowTitle* create(const std::string& title);  // autoreleased; reported
  const std::string& getTitle() const { return title_; }

 private:
  WindowTitle() = default;
  std::string title_;
};

}  // namespace engine
