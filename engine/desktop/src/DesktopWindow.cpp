#include "engine/desktop/DesktopWindow.h"

#include <GLES2/gl2.h>

#include "engine/desktop/PictureCache.h"
#include "engine/gles2/Gles2Renderer.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "engine/Engine.h"

namespace engine::desktop {

namespace {

// Joins the caller's words to SDL's latest error text and yields false, so a failing path is a
// single return statement. A null error drops the message but not the result.
bool fail(std::string* error, const std::string& what) {
  if (error != nullptr) *error = what + ": " + SDL_GetError();
  return false;
}

// Adds a half and cuts off the fraction: 99.5 becomes 100 and 99.4 becomes 99. The cast cuts
// toward zero, so this rounds to nearest only from zero up.
int rounded(float value) {
  return static_cast<int>(value + 0.5f);
}

// True when the current GL context is drawn by the processor (Mesa's llvmpipe, softpipe,
// swrast): then it is no faster than SDL's software renderer, only heavier.
bool glIsEmulated() {
  // Without a current context, as with a renderer that doesn't use GL, there is nothing to ask and
  // the answer is false.
  if (SDL_GL_GetCurrentContext() == nullptr) return false;
  using GetString = const unsigned char* (*)(unsigned int);
  auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  if (getString == nullptr) return false;
  constexpr unsigned int kGlRenderer = 0x1F01;
  const unsigned char* name = getString(kGlRenderer);
  if (name == nullptr) return false;
  const std::string renderer(reinterpret_cast<const char*>(name));
  return renderer.find("llvmpipe") != std::string::npos ||
         renderer.find("softpipe") != std::string::npos ||
         renderer.find("swrast") != std::string::npos ||
         renderer.find("Software") != std::string::npos;
}

// A kernel graphics driver with a render node: the only case where a hardware renderer can be
// real.
bool hasGraphicsDevice() {
  std::error_code code;
  // With the error code overload a missing /dev/dri gives an empty loop instead of an exception,
  // so the answer is then false.
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", code)) {
    // rfind from position 0 is a prefix test: "renderD128" matches, "card0" does not.
    if (entry.path().filename().string().rfind("renderD", 0) == 0) return true;
  }
  return false;
}

}  // namespace

DesktopWindow::DesktopWindow() = default;

// Opening can stop halfway, so each handle is tested before it is released. What draws goes before
// what it draws on: scene renderer, SDL renderer, window, then the memory surface.
DesktopWindow::~DesktopWindow() {
  sceneRenderer_.reset();  // before the SDL renderer its textures belong to
  if (glContext_ != nullptr) {
    glRenderer_.reset();  // before the context its textures belong to
    SDL_GL_DeleteContext(glContext_);
  }
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  if (surface_ != nullptr) SDL_FreeSurface(surface_);
  if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// Works before any window is open. Video is started just for the question, and since SDL counts
// these starts, the matching quit leaves video running for anyone else who started it. Only
// display 0 is asked, and points stays untouched on failure.
bool DesktopWindow::desktopSizeInPoints(Size& points, std::string* error) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return fail(error, "no display");
  SDL_Rect bounds{};
  const bool ok = SDL_GetDisplayBounds(0, &bounds) == 0;
  if (ok) points = {static_cast<float>(bounds.w), static_cast<float>(bounds.h)};
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  return ok || fail(error, "cannot read the screen's size");
}

// On failure, whatever was already made stays in the members and is released by the destructor.
bool DesktopWindow::open(const std::string& title, const Options& options, std::string* error) {
  // The software renderer's window framebuffer made without GL starts several times faster
  // under a virtual X server, holds no emulated GL, and its pixels are the same.
  // SDL_FRAMEBUFFER_ACCELERATION in the environment wins.
  SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return fail(error, "no display");
  videoStarted_ = true;
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  if (options.gles2) {
    // SDL picks the window's pixel format from the GL attributes, so they have to be set before
    // the window is created.
    flags |= SDL_WINDOW_OPENGL;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  }
  window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             rounded(options.points.width), rounded(options.points.height), flags);
  if (window_ == nullptr) return fail(error, "cannot open the window");
  scenePoints_ = options.points;
  return options.gles2 ? makeGlRenderer(error) : makeRenderer(error);
}

// Needs no video subsystem, because the software renderer draws straight into memory. One point is
// one pixel here, apart from rounding.
bool DesktopWindow::openOffscreen(Size points, std::string* error) {
  surface_ = SDL_CreateRGBSurfaceWithFormat(0, rounded(points.width), rounded(points.height), 32,
                                            SDL_PIXELFORMAT_ARGB8888);
  if (surface_ == nullptr) return fail(error, "cannot make a drawing surface");
  // With no window to ask, windowPoints() answers with this size.
  scenePoints_ = points;
  return makeRenderer(error);
}

bool DesktopWindow::makeRenderer(std::string* error) {
  if (surface_ != nullptr) {
    renderer_ = SDL_CreateSoftwareRenderer(surface_);
  } else {
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool noScreen = driver != nullptr && (std::strcmp(driver, "offscreen") == 0 ||
                                                std::strcmp(driver, "dummy") == 0);
    const char* chosen = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    if (chosen != nullptr && chosen[0] != '\0') {
      // SDL_RENDER_DRIVER names the renderer: take it as it is.
      renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_PRESENTVSYNC);
    } else if (!noScreen && hasGraphicsDevice()) {
      // A GL emulated on the processor (a virtual X server, a machine without a driver) is no
      // faster than SDL's software renderer, starts several times slower and keeps ~80 MB of
      // compiler resident: only a real graphics card is worth it.
      renderer_ =
          SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
      if (renderer_ != nullptr && glIsEmulated()) {
        SDL_DestroyRenderer(renderer_);
        renderer_ = nullptr;
      }
    }
    if (renderer_ == nullptr) {
      renderer_ =
          SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_PRESENTVSYNC);
    }
    if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  }
  if (renderer_ == nullptr) return fail(error, "cannot make a renderer");
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer_, &info) == 0) {
    vsync_ = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
    software_ = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
  }
  sceneRenderer_ = std::make_unique<SceneRenderer>(renderer_, Viewport{});
  // A window larger than the renderer's largest texture would be drawn, picture by picture,
  // by scaling each anew: refused, and the window kept from growing past it.
  if (const int largest = sceneRenderer_->largestTexture(); largest > 0 && window_ != nullptr) {
    int w = 0;
    int h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    if (w > largest || h > largest) {
      return fail(error, "the window of " + std::to_string(w) + " x " + std::to_string(h) +
                             " pixels is larger than this renderer draws (" +
                             std::to_string(largest) + " pixels a side)");
    }
    int pointsW = 0;
    int pointsH = 0;
    SDL_GetWindowSize(window_, &pointsW, &pointsH);
    const double ratio = pointsW > 0 ? static_cast<double>(w) / pointsW : 1.0;
    const int most = static_cast<int>(largest / std::max(ratio, 1.0));
    SDL_SetWindowMaximumSize(window_, most, most);
  }
  // SDL's software renderer draws into a surface that keeps what was drawn (the window's
  // framebuffer, or the off-screen surface): each frame redraws only what changed.
  sceneRenderer_->setDamageDrawing(software_);
  return true;
}

bool DesktopWindow::makeGlRenderer(std::string* error) {
  glContext_ = SDL_GL_CreateContext(window_);
  if (glContext_ == nullptr) return fail(error, std::string("no OpenGL ES 2.0: ") + SDL_GetError());
  SDL_GL_MakeCurrent(window_, glContext_);
  SDL_GL_SetSwapInterval(0);  // the clock paces the frames
  // Pictures come from the process's picture cache, in the byte order GL takes.
  glRenderer_ =
      std::make_unique<gles2::Gles2Renderer>([](const std::string& path, gles2::Rgba& picture) {
        // The cached surface is not freed here; only the converted copy made from it is.
        SDL_Surface* pixels = PictureCache::instance().get(path);
        if (pixels == nullptr) return false;
        SDL_Surface* rgba = SDL_ConvertSurfaceFormat(pixels, SDL_PIXELFORMAT_RGBA32, 0);
        if (rgba == nullptr) return false;
        picture.width = rgba->w;
        picture.height = rgba->h;
        picture.pixels.resize(static_cast<std::size_t>(rgba->w) * rgba->h * 4);
        // A surface's rows may be padded to a pitch wider than width * 4, while the renderer's
        // picture is packed. Copying row by row leaves the padding out.
        for (int y = 0; y < rgba->h; ++y) {
          std::memcpy(picture.pixels.data() + static_cast<std::size_t>(y) * rgba->w * 4,
                      static_cast<const Uint8*>(rgba->pixels) +
                          static_cast<std::ptrdiff_t>(y) * rgba->pitch,
                      static_cast<std::size_t>(rgba->w) * 4);
        }
        SDL_FreeSurface(rgba);
        return true;
      });
  std::string why;
  if (!glRenderer_->init(&why)) return fail(error, "OpenGL ES 2.0: " + why);
  return true;
}

// Needs a successful opening: without a GL renderer the scene renderer is used unchecked.
engine::Renderer& DesktopWindow::drawing() {
  if (glRenderer_ != nullptr) return *glRenderer_;
  return *sceneRenderer_;
}

// True when waiting for the display already gives the wanted frame rate, within 5 percent. An
// interval of 1/60 s wants 60 Hz with a margin of 3, so a 59 Hz screen passes and a 75 Hz one does
// not. An unknown refresh rate counts as no match. Apart from the early return, a false answer
// also switches vsync off.
bool DesktopWindow::pacedByDisplay(float interval) {
  if (!vsync_ || window_ == nullptr || interval <= 0.0f) return false;
  SDL_DisplayMode mode{};
  const bool known = SDL_GetWindowDisplayMode(window_, &mode) == 0 && mode.refresh_rate > 0;
  const float wanted = 1.0f / interval;
  // A software renderer has nothing to wait for: its "vsync" does not pace.
  SDL_RendererInfo info{};
  const bool software =
      SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
  if (known && !software &&
      std::fabs(static_cast<float>(mode.refresh_rate) - wanted) < 0.05f * wanted) {
    return true;
  }
  // Waiting for a refresh at another rate would drop frames on top of the clock's pacing.
  stopWaitingForDisplay();
  return false;
}

void DesktopWindow::stopWaitingForDisplay() {
  if (renderer_ != nullptr && vsync_) SDL_RenderSetVSync(renderer_, 0);
  // Clearing the flag makes later pacedByDisplay() calls return false at once, so the switch to
  // the clock is lasting.
  vsync_ = false;
}

void DesktopWindow::setTitle(const std::string& title) {
  if (window_ != nullptr) SDL_SetWindowTitle(window_, title.c_str());
}

Size DesktopWindow::windowPoints() const {
  if (window_ == nullptr) return scenePoints_;
  int w = 0;
  int h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  return {static_cast<float>(w), static_cast<float>(h)};
}

// At most one of the two handles is set, so one query fills the size. With neither, the result is
// 0 x 0, which readFrame() reports as a window without pixels.
Size DesktopWindow::outputPixels() const {
  int w = 0;
  int h = 0;
  if (glContext_ != nullptr) SDL_GL_GetDrawableSize(window_, &w, &h);
  if (renderer_ != nullptr) SDL_GetRendererOutputSize(renderer_, &w, &h);
  return {static_cast<float>(w), static_cast<float>(h)};
}

std::string DesktopWindow::describe() const {
  SDL_RendererInfo info{};
  if (renderer_ != nullptr) SDL_GetRendererInfo(renderer_, &info);
  if (glContext_ != nullptr) {
    const auto* gl = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    // info.name only borrows the characters, so the string has to outlive this block; hence
    // static.
    static std::string name;
    name = std::string("OpenGL ES 2.0 (") + (gl != nullptr ? gl : "?") + ")";
    info.name = name.c_str();
  }
  const Size points = windowPoints();
  const Size pixels = outputPixels();
  const char* driver = window_ != nullptr ? SDL_GetCurrentVideoDriver() : "none (off-screen)";
  return std::string("video driver ") + (driver != nullptr ? driver : "?") + ", renderer " +
         (info.name != nullptr ? info.name : "?") + (vsync_ ? " with vsync" : " without vsync") +
         ", window " + std::to_string(rounded(points.width)) + "x" +
         std::to_string(rounded(points.height)) +
         " points = " + std::to_string(rounded(pixels.width)) + "x" +
         std::to_string(rounded(pixels.height)) + " pixels";
}

// The scale is taken anew on each call, so resizing needs no extra step. With 800 x 600 points on
// 1600 x 1200 pixels both factors are 2, and (100, 50) becomes (200, 100). A side of zero points
// keeps factor 1 rather than dividing by zero.
Vec2 DesktopWindow::windowToPixel(Vec2 windowPoint) const {
  const Size points = windowPoints();
  const Size pixels = outputPixels();
  const float sx = points.width > 0.0f ? pixels.width / points.width : 1.0f;
  const float sy = points.height > 0.0f ? pixels.height / points.height : 1.0f;
  return {windowPoint.x * sx, windowPoint.y * sy};
}

// Fills the frame with packed ARGB values, top row first, whichever renderer drew it.
bool DesktopWindow::readFrame(Frame& frame, std::string* error) {
  const Size pixels = outputPixels();
  frame.width = rounded(pixels.width);
  frame.height = rounded(pixels.height);
  frame.argb.assign(static_cast<std::size_t>(frame.width) * frame.height, 0);
  // The buffer is empty as soon as either side is zero, so this one test covers both.
  if (frame.argb.empty()) return fail(error, "the window has no pixels");
  if (glContext_ != nullptr) {
    // GL reads rows from the bottom, bytes R, G, B, A: they are put the right way up as ARGB.
    std::vector<Uint8> rows(frame.argb.size() * 4);
    // The loop below steps by width * 4 bytes, so rows must arrive without padding.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, frame.width, frame.height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    if (glGetError() != GL_NO_ERROR) return fail(error, "cannot read the frame");
    for (int y = 0; y < frame.height; ++y) {
      // Output row 0 takes the last GL row: with a height of 600, y = 0 reads row 599 and y = 599
      // reads row 0.
      const Uint8* row =
          rows.data() + static_cast<std::size_t>(frame.height - 1 - y) * frame.width * 4;
      for (int x = 0; x < frame.width; ++x) {
        const Uint8* p = row + static_cast<std::size_t>(x) * 4;
        // Bytes 11 22 33 FF (hex) become 0xFF112233. Alpha is widened to Uint32 first, since
        // shifting it by 24 as an int could run into the sign bit.
        frame.argb[static_cast<std::size_t>(y) * frame.width + x] =
            (Uint32{p[3]} << 24) | (Uint32{p[0]} << 16) | (Uint32{p[1]} << 8) | p[2];
      }
    }
    return true;
  }
  if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, frame.argb.data(),
                           frame.width * 4) != 0) {
    return fail(error, "cannot read the frame");
  }
  return true;
}

bool DesktopWindow::saveScreenshot(const std::string& path, std::string* error) {
  Frame frame;
  if (!readFrame(frame, error)) return false;
  // The surface borrows the frame's pixels instead of copying them, so frame must live until the
  // PNG is written. Freeing the surface leaves them alone.
  SDL_Surface* shot = SDL_CreateRGBSurfaceWithFormatFrom(
      frame.argb.data(), frame.width, frame.height, 32, frame.width * 4, SDL_PIXELFORMAT_ARGB8888);
  if (shot == nullptr) return fail(error, "cannot make the screenshot");
  const bool ok =
      IMG_SavePNG(shot, path.c_str()) == 0 || fail(error, "cannot write \"" + path + "\"");
  SDL_FreeSurface(shot);
  return ok;
}

void DesktopWindow::present() {
  if (glContext_ != nullptr) {
    SDL_GL_SwapWindow(window_);
  } else if (surface_ != nullptr) {
    // There is no screen to show this on, but SDL queues drawing commands; the flush carries them
    // out so the surface holds the finished frame.
    SDL_RenderFlush(renderer_);
  } else if (software_ && !sceneRenderer_->drewWhole()) {
    // Only the redrawn boxes go to the screen: the window's framebuffer holds the rest.
    SDL_RenderFlush(renderer_);
    const std::vector<PixelRect>& boxes = sceneRenderer_->redrawn();
    // The member list is refilled each time, which lets its storage be reused from frame to frame.
    rects_.clear();
    for (const PixelRect& box : boxes) rects_.push_back({box.x, box.y, box.w, box.h});
    // When nothing was redrawn, nothing is sent and the screen keeps the last frame.
    if (!rects_.empty()) {
      SDL_UpdateWindowSurfaceRects(window_, rects_.data(), static_cast<int>(rects_.size()));
    }
  } else {
    SDL_RenderPresent(renderer_);
  }
}

// --- touch input ---

bool TouchInput::handle(const SDL_Event& event, const DesktopWindow& window, Engine& engine) {
  // True means the event was of a mouse or touch kind, even if it was then ignored; false leaves
  // it to the caller.
  switch (event.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEMOTION: {
      // SDL also reports touch screen fingers as a mouse; those arrive as fingers below.
      const bool fromTouch = event.type == SDL_MOUSEMOTION
                                 ? event.motion.which == SDL_TOUCH_MOUSEID
                                 : event.button.which == SDL_TOUCH_MOUSEID;
      if (fromTouch) return true;
      if (event.type == SDL_MOUSEMOTION) {
        engine.mouse(Engine::MouseAction::Move,
                     window.windowToPixel(
                         {static_cast<float>(event.motion.x), static_cast<float>(event.motion.y)}));
        return true;
      }
      // Other buttons are swallowed: reported as handled, but never passed to the engine.
      if (event.button.button != SDL_BUTTON_LEFT) return true;
      engine.mouse(
          event.type == SDL_MOUSEBUTTONDOWN ? Engine::MouseAction::Down : Engine::MouseAction::Up,
          window.windowToPixel(
              {static_cast<float>(event.button.x), static_cast<float>(event.button.y)}));
      return true;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      // The reverse case: a touch SDL made up from the mouse, which has already arrived as a mouse
      // event.
      if (event.tfinger.touchId == SDL_MOUSE_TOUCHID) return true;
      const Size points = window.windowPoints();
      // Finger positions run from 0 to 1 across the window, so they become points first and pixels
      // second. At 800 points wide and scale 2, x = 0.5 gives 400 points, then 800 pixels.
      const Vec2 pixel =
          window.windowToPixel({event.tfinger.x * points.width, event.tfinger.y * points.height});
      const auto id = static_cast<long long>(event.tfinger.fingerId);
      if (event.type == SDL_FINGERDOWN) {
        engine.fingerDown(id, pixel);
      } else if (event.type == SDL_FINGERMOTION) {
        engine.fingersMoved({{id, pixel}});
      } else {
        engine.fingerUp(id, pixel);
      }
      return true;
    }
    default:
      return false;
  }
}

}  // namespace engine::desktop
