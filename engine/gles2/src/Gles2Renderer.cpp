#include "engine/gles2/Gles2Renderer.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <string>

#include "engine/DrawingOrder.h"
#include "engine/Log.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"

namespace engine::gles2 {

namespace {

std::atomic<std::uint64_t> nextRendererId{1};

// Quads a draw call holds: indices are 16-bit, four corners a quad.
constexpr std::size_t kQuadsPerBatch = 4096;
constexpr std::size_t kFloatsPerVertex = 5;

constexpr const char* kVertexShader = R"(
attribute vec2 position;
attribute vec2 texCoord;
attribute float alpha;
varying vec2 vTexCoord;
varying float vAlpha;
void main() {
  vTexCoord = texCoord;
  vAlpha = alpha;
  gl_Position = vec4(position, 0.0, 1.0);
}
)";

constexpr const char* kFragmentShader = R"(
precision mediump float;
uniform sampler2D picture;
varying vec2 vTexCoord;
varying float vAlpha;
void main() {
  vec4 colour = texture2D(picture, vTexCoord);
  gl_FragColor = vec4(colour.rgb, colour.a * vAlpha);
}
)";

// A picture uploaded to one renderer's context; deleted with the engine's texture (when the
// texture cache is emptied), while that renderer is alive.
class UploadedTexture : public engine::TextureBackendData {
 public:
  UploadedTexture(GLuint name, std::uint64_t rendererId, std::weak_ptr<int> alive)
      : name_(name), rendererId_(rendererId), alive_(std::move(alive)) {}
  ~UploadedTexture() override {
    if (!alive_.expired()) glDeleteTextures(1, &name_);
  }
  GLuint name() const { return name_; }
  bool belongsTo(std::uint64_t rendererId) const {
    return rendererId_ == rendererId && !alive_.expired();
  }

 private:
  GLuint name_;
  std::uint64_t rendererId_;
  std::weak_ptr<int> alive_;
};

GLuint compile(GLenum kind, const char* source, std::string& log) {
  const GLuint shader = glCreateShader(kind);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok != GL_TRUE) {
    char text[512] = {};
    glGetShaderInfoLog(shader, sizeof text, nullptr, text);
    log = text;
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

}  // namespace

Gles2Renderer::Gles2Renderer(PictureSource source)
    : source_(std::move(source)), id_(nextRendererId++), alive_(std::make_shared<int>(0)) {
  vertices_.reserve(kQuadsPerBatch * 4 * kFloatsPerVertex);
}

Gles2Renderer::~Gles2Renderer() {
  alive_.reset();  // textures still held by the engine no longer delete themselves
  if (program_ != 0) glDeleteProgram(program_);
  if (vertexBuffer_ != 0) glDeleteBuffers(1, &vertexBuffer_);
  if (indexBuffer_ != 0) glDeleteBuffers(1, &indexBuffer_);
}

bool Gles2Renderer::contextRenewed(std::string* error) {
  // Nothing of the old context is deleted (it is gone with it) or used again: its pictures no
  // longer belong to this renderer and are uploaded again when next drawn.
  alive_ = std::make_shared<int>(0);
  id_ = nextRendererId++;
  program_ = 0;
  vertexBuffer_ = 0;
  indexBuffer_ = 0;
  batchTexture_ = 0;
  vertices_.clear();
  return init(error);
}

bool Gles2Renderer::init(std::string* error) {
  std::string log;
  const GLuint vertex = compile(GL_VERTEX_SHADER, kVertexShader, log);
  const GLuint fragment = vertex != 0 ? compile(GL_FRAGMENT_SHADER, kFragmentShader, log) : 0;
  if (vertex == 0 || fragment == 0) {
    if (vertex != 0) glDeleteShader(vertex);
    if (error != nullptr) *error = "the shaders do not compile: " + log;
    return false;
  }
  program_ = glCreateProgram();
  glAttachShader(program_, vertex);
  glAttachShader(program_, fragment);
  glLinkProgram(program_);
  glDeleteShader(vertex);
  glDeleteShader(fragment);
  GLint linked = GL_FALSE;
  glGetProgramiv(program_, GL_LINK_STATUS, &linked);
  if (linked != GL_TRUE) {
    if (error != nullptr) *error = "the shaders do not link";
    return false;
  }
  positionAttribute_ = glGetAttribLocation(program_, "position");
  texCoordAttribute_ = glGetAttribLocation(program_, "texCoord");
  alphaAttribute_ = glGetAttribLocation(program_, "alpha");
  samplerUniform_ = glGetUniformLocation(program_, "picture");

  // Every batch uses the same corners' order: two triangles a quad.
  std::vector<GLushort> indices;
  indices.reserve(kQuadsPerBatch * 6);
  for (std::size_t q = 0; q < kQuadsPerBatch; ++q) {
    const auto base = static_cast<GLushort>(q * 4);
    static constexpr GLushort kCorners[] = {0, 1, 2, 0, 2, 3};
    for (GLushort i : kCorners) indices.push_back(static_cast<GLushort>(base + i));
  }
  glGenBuffers(1, &indexBuffer_);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(GLushort)),
               indices.data(), GL_STATIC_DRAW);
  glGenBuffers(1, &vertexBuffer_);
  if (const GLenum fault = glGetError(); fault != GL_NO_ERROR) {
    if (error != nullptr) *error = "GL error " + std::to_string(fault) + " while setting up";
    return false;
  }
  return true;
}

void Gles2Renderer::setViewport(const Viewport& viewport, Size outputPixels) {
  viewport_ = viewport;
  output_ = outputPixels;
  invalidate();
}

// Puts a sprite into the batch; a new picture (or a full batch) sends the batch first.
void Gles2Renderer::addSprite(Sprite& sprite, const AffineTransform& world, float alpha) {
  Texture* texture = sprite.getTexture();
  if (texture == nullptr || !texture->valid() || alpha <= 0.0f) return;
  const GLuint name = textureFor(*texture);
  if (name == 0) return;
  if (name != batchTexture_ || vertices_.size() >= kQuadsPerBatch * 4 * kFloatsPerVertex) {
    flush();
    batchTexture_ = name;
  }
  const Size size = sprite.getContentSize();
  const Vec2 corners[4] = {{0, 0}, {size.width, 0}, {size.width, size.height}, {0, size.height}};
  static constexpr float kTexCoords[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
  for (int i = 0; i < 4; ++i) {
    const Vec2 pixel = viewport_.worldToPixel(world.apply(corners[i]));
    vertices_.push_back(2.0f * pixel.x / output_.width - 1.0f);
    vertices_.push_back(1.0f - 2.0f * pixel.y / output_.height);
    vertices_.push_back(kTexCoords[i][0]);
    vertices_.push_back(kTexCoords[i][1]);
    vertices_.push_back(alpha);
  }
  ++spritesDrawn_;
}

void Gles2Renderer::invalidate() {
  damage_.invalidate();
  frames_ = 0;
}

void Gles2Renderer::drawScene(Scene* scene) {
  drawCalls_ = 0;
  spritesDrawn_ = 0;
  glViewport(0, 0, static_cast<GLsizei>(output_.width), static_cast<GLsizei>(output_.height));
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  // What to draw: everything changed since the frame the buffer holds, when it holds one and
  // every frame since is known; else the whole output.
  // (A platform whose buffers never keep a frame, the page, tracks nothing.)
  Drawing now;
  now.whole = !(tracking_ && scene != nullptr && damage_.update(*scene, viewport_, output_));
  if (!now.whole) {
    for (const PixelRect& box : damage_.damage()) now.changed = now.changed.united(box);
  }
  bool partly = !now.whole && bufferAge_ >= 1 && bufferAge_ - 1 <= frames_;
  scissored_ = now.changed;
  for (int i = 0; partly && i < bufferAge_ - 1; ++i) {
    const Drawing& older = history_[static_cast<std::size_t>(i)];
    partly = !older.whole;
    scissored_ = scissored_.united(older.changed);
  }
  std::copy_backward(history_.begin(), history_.end() - 1, history_.end());
  history_.front() = now;
  frames_ = std::min(frames_ + 1, kHistory);
  drewWhole_ = !partly;
  if (!partly) scissored_ = {};
  if (partly && scissored_.empty()) return;  // nothing changed: the buffer holds the frame
  if (partly) {
    // One scissor around every changed box: GL clips the drawing to it.
    const PixelRect& box = scissored_;
    glEnable(GL_SCISSOR_TEST);
    glScissor(box.x, static_cast<GLint>(output_.height) - box.y - box.h, box.w, box.h);
  }
  glClear(GL_COLOR_BUFFER_BIT);
  if (scene == nullptr || program_ == 0) {
    glDisable(GL_SCISSOR_TEST);
    return;
  }
  glUseProgram(program_);
  glUniform1i(samplerUniform_, 0);
  glActiveTexture(GL_TEXTURE0);
  glEnable(GL_BLEND);
  // Straight alpha, as the pictures are: the colour blends by its alpha, the frame stays opaque.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
  const auto stride = static_cast<GLsizei>(kFloatsPerVertex * sizeof(float));
  glEnableVertexAttribArray(static_cast<GLuint>(positionAttribute_));
  glEnableVertexAttribArray(static_cast<GLuint>(texCoordAttribute_));
  glEnableVertexAttribArray(static_cast<GLuint>(alphaAttribute_));
  glVertexAttribPointer(static_cast<GLuint>(positionAttribute_), 2, GL_FLOAT, GL_FALSE, stride,
                        nullptr);
  glVertexAttribPointer(static_cast<GLuint>(texCoordAttribute_), 2, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<const void*>(2 * sizeof(float)));
  glVertexAttribPointer(static_cast<GLuint>(alphaAttribute_), 1, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<const void*>(4 * sizeof(float)));
  vertices_.clear();
  batchTexture_ = 0;
  forEachVisibleSprite(*scene, [this](Sprite& sprite, const AffineTransform& world, float opacity) {
    addSprite(sprite, world, opacity);
  });
  flush();
  glDisable(GL_SCISSOR_TEST);
}

void Gles2Renderer::flush() {
  if (vertices_.empty()) return;
  glBindTexture(GL_TEXTURE_2D, batchTexture_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices_.size() * sizeof(float)),
               vertices_.data(), GL_STREAM_DRAW);
  const auto quads = vertices_.size() / (4 * kFloatsPerVertex);
  glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(quads * 6), GL_UNSIGNED_SHORT, nullptr);
  ++drawCalls_;
  vertices_.clear();
}

unsigned Gles2Renderer::textureFor(Texture& texture) {
  if (auto* mine = dynamic_cast<UploadedTexture*>(texture.backend.get());
      mine != nullptr && mine->belongsTo(id_)) {
    return mine->name();
  }
  texture.backend.reset();
  Rgba picture;
  if (!source_ || !source_(texture.getPath(), picture) || picture.width <= 0 ||
      picture.height <= 0 ||
      picture.pixels.size() != static_cast<std::size_t>(picture.width) * picture.height * 4) {
    return 0;
  }
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, picture.width, picture.height, 0, GL_RGBA,
               GL_UNSIGNED_BYTE, picture.pixels.data());
  // Pictures of any size (ES 2.0 repeats and mipmaps only powers of two): clamped, no mipmaps.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  texture.backend = std::make_unique<UploadedTexture>(name, id_, alive_);
  ++uploads_;
  // The batch in progress may have bound another texture meanwhile.
  if (batchTexture_ != 0) glBindTexture(GL_TEXTURE_2D, batchTexture_);
  return name;
}

}  // namespace engine::gles2
