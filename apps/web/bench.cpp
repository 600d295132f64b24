// The renderer in the browser beside its floor: 10,000 sprites of one picture drawn by the
// engine (its drawing walk, transforms and batching, uploaded every frame), and the same quads
// drawn by a plain WebGL program from one buffer made once. Each frame ends with a one-pixel
// read, so that what is timed includes the GPU's work (here Chromium's software rasteriser).
// The figures go to window.benchResult for the browser test to print.
#include <GLES2/gl2.h>
#include <emscripten.h>
#include <emscripten/html5.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/DrawingOrder.h"
#include "engine/Game.h"
#include "engine/gles2/Gles2Renderer.h"
#include "engine/gles2/Pictures.h"

// clang-format off
EM_JS(void, pmp_bench_result, (int sprites, int calls, double engineMs, double plainMs), {
  window.benchResult = { sprites: sprites, drawCalls: calls, engineMs: engineMs, plainMs: plainMs };
});
// clang-format on

namespace {

constexpr int kFrames = 40;

// Returns the mean milliseconds a frame over kFrames draws. The read after the warm-up draw makes
// the GPU finish it before the clock starts, so its one-time costs stay out of the mean.
double timedFrames(void (*draw)(void*), void* data) {
  unsigned char pixel[4];
  draw(data);  // warm up: uploads, shader compilation
  glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
  const double start = emscripten_get_now();
  for (int i = 0; i < kFrames; ++i) {
    draw(data);
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
  }
  return (emscripten_get_now() - start) / kFrames;
}

// The floor: the same quads in one buffer made once, one draw call a frame.
struct Plain {
  GLuint program = 0;
  GLuint vertices = 0;
  GLuint indices = 0;
  GLuint texture = 0;
  GLsizei count = 0;
};

GLuint shader(GLenum kind, const char* source) {
  const GLuint s = glCreateShader(kind);
  glShaderSource(s, 1, &source, nullptr);
  glCompileShader(s);
  return s;
}

// Sets its program, buffers, attributes, texture and blending again on each frame, because the
// engine's renderer has drawn in the same context before it. `data` must point to a Plain whose
// objects are already made.
void drawPlain(void* data) {
  auto& p = *static_cast<Plain*>(data);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glUseProgram(p.program);
  glBindBuffer(GL_ARRAY_BUFFER, p.vertices);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, p.indices);
  // A vertex is four floats, x, y, u and v: 16 bytes from one to the next, with u and v starting
  // at byte 8. The pointers are offsets into the array buffer bound at this moment, so the binding
  // has to come first.
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float), nullptr);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float),
                        reinterpret_cast<const void*>(2 * sizeof(float)));
  glEnableVertexAttribArray(0);
  glEnableVertexAttribArray(1);
  glBindTexture(GL_TEXTURE_2D, p.texture);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDrawElements(GL_TRIANGLES, p.count, GL_UNSIGNED_SHORT, nullptr);
}

// Borrowed pointers handed through timedFrames as its `data`; both must outlive the timing.
struct Engine {
  engine::gles2::Gles2Renderer* renderer;
  engine::Scene* scene;
};

void drawEngine(void* data) {
  auto& e = *static_cast<Engine*>(data);
  e.renderer->drawScene(e.scene);
}

}  // namespace

int main() {
  const int count = 10000;
  EmscriptenWebGLContextAttributes attributes;
  emscripten_webgl_init_context_attributes(&attributes);
  attributes.alpha = EM_FALSE;
  attributes.antialias = EM_FALSE;
  const auto context = emscripten_webgl_create_context("#canvas", &attributes);
  emscripten_webgl_make_context_current(context);
  emscripten_set_canvas_element_size("#canvas", 1136, 640);

  engine::Director* director = engine::Director::getInstance();
  director->setWinSize({1136, 640});
  engine::setContentRoot("/content");
  engine::Scene* scene = engine::Scene::create();
  scene->retain();
  engine::Layer* layer = engine::Layer::create();
  scene->addChild(layer);
  for (int i = 0; i < count; ++i) {
    engine::Sprite* star = engine::Sprite::create("Star_2.png");
    // A grid of 100 columns and 100 rows. The last sprite, 9999, is in column 99 and row 99, at x
    // = 99 * 11.36 + 5 = 1129.64 and y = 99 * 6.4 + 3 = 636.6, so every position is inside 1136 x
    // 640.
    star->setPosition(static_cast<float>(i % 100) * 11.36f + 5.0f,
                      static_cast<float>(i / 100) * 6.4f + 3.0f);
    layer->addChild(star);
  }
  director->runWithScene(scene);
  director->runFrame(0.0);

  engine::gles2::Gles2Renderer renderer(&engine::gles2::decodePicture);
  std::string error;
  renderer.init(&error);
  const engine::Size pixels{1136, 640};
  renderer.setViewport(engine::Viewport::fit(pixels, pixels), pixels);
  Engine drawn{&renderer, scene};
  const double engineMs = timedFrames(&drawEngine, &drawn);
  const auto calls = static_cast<int>(renderer.drawCalls());

  // The same quads, from the same transforms, into one buffer, once.
  Plain plain;
  const char* vs =
      "attribute vec2 p; attribute vec2 t; varying vec2 v;"
      "void main() { v = t; gl_Position = vec4(p, 0.0, 1.0); }";
  const char* fs =
      "precision mediump float; uniform sampler2D s; varying vec2 v;"
      "void main() { gl_FragColor = texture2D(s, v); }";
  plain.program = glCreateProgram();
  glAttachShader(plain.program, shader(GL_VERTEX_SHADER, vs));
  glAttachShader(plain.program, shader(GL_FRAGMENT_SHADER, fs));
  // Bound locations take effect only when the program is linked, so this comes before the link;
  // drawPlain counts on p being 0 and t being 1.
  glBindAttribLocation(plain.program, 0, "p");
  glBindAttribLocation(plain.program, 1, "t");
  glLinkProgram(plain.program);
  std::vector<float> quads;
  std::vector<GLushort> indices;
  const engine::Viewport viewport = engine::Viewport::fit(pixels, pixels);
  // The indices are 16-bit and a quad takes four vertices, so 16384 quads, with vertices 0 to
  // 65535, are the most they can reach. With 10000 quads the last vertex is 39999.
  for (int i = 0; i < count && i < 16384; ++i) {
    engine::Node* star = layer->getChildren()[static_cast<std::size_t>(i)];
    const engine::AffineTransform world = star->getNodeToWorldTransform();
    const engine::Size size = star->getContentSize();
    const engine::Vec2 corners[4] = {
        {0, 0}, {size.width, 0}, {size.width, size.height}, {0, size.height}};
    // In the order of the corners: those at y = 0 take v = 1 and those at full height v = 0, which
    // puts the first uploaded row of the picture along the edge at size.height.
    const float uv[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    for (int c = 0; c < 4; ++c) {
      const engine::Vec2 px = viewport.worldToPixel(world.apply(corners[c]));
      // Pixels become clip coordinates with y turned over: pixel (0, 0) gives (-1, 1), (568, 320)
      // gives (0, 0) and (1136, 640) gives (1, -1).
      quads.insert(quads.end(),
                   {2 * px.x / pixels.width - 1, 1 - 2 * px.y / pixels.height, uv[c][0], uv[c][1]});
    }
    const auto base = static_cast<GLushort>(i * 4);
    // Two triangles sharing the diagonal from corner 0 to corner 2. Quad 1 has base 4, which gives
    // 4, 5, 6 and 4, 6, 7.
    for (GLushort k : {0, 1, 2, 0, 2, 3}) indices.push_back(static_cast<GLushort>(base + k));
  }
  glGenBuffers(1, &plain.vertices);
  glBindBuffer(GL_ARRAY_BUFFER, plain.vertices);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(quads.size() * sizeof(float)), quads.data(),
               GL_STATIC_DRAW);
  glGenBuffers(1, &plain.indices);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, plain.indices);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(GLushort)),
               indices.data(), GL_STATIC_DRAW);
  plain.count = static_cast<GLsizei>(indices.size());
  engine::gles2::Rgba star;
  engine::gles2::decodePicture("/content/Star_2.png", star);
  glGenTextures(1, &plain.texture);
  glBindTexture(GL_TEXTURE_2D, plain.texture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, star.width, star.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
               star.pixels.data());
  // Only level 0 is uploaded and the default minifying filter reads mipmaps, so without this the
  // texture would be incomplete and sample as black. The clamping below is needed as well when a
  // side of the picture is not a power of two.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  const double plainMs = timedFrames(&drawPlain, &plain);

  pmp_bench_result(count, calls, engineMs, plainMs);
  return 0;
}
