/*
 * Test support that turns engine callbacks into text lines, builds tiny picture headers and gives
 * each test a reset director with its own content folder. Tests compare the recorded lines as
 * whole lists, so both the wording here and the order of callbacks are part of what they check.
 * SetUp resets the director before installing the observer, and TearDown resets it again while the
 * observer is still installed.
 */
#include "CoreFixture.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>

namespace coretest {

using engine::formatString;

void RecordingObserver::onGLContextAttrs(const engine::GLContextAttrs& a) {
  lines.push_back(formatString("gl %d %d %d %d %d %d", a.redBits, a.greenBits, a.blueBits,
                               a.alphaBits, a.depthBits, a.stencilBits));
}
void RecordingObserver::onViewCreated(const std::string& title) {
  lines.push_back("view " + title);
}
void RecordingObserver::onDisplayStats(bool on) {
  lines.push_back(on ? "stats on" : "stats off");
}
void RecordingObserver::onAnimationInterval(float seconds) {
  lines.push_back(formatString("interval %.6f", static_cast<double>(seconds)));
}
void RecordingObserver::onStartAnimation() {
  lines.push_back("start");
}
void RecordingObserver::onStopAnimation() {
  lines.push_back("stop");
}
// The parentheses are needed: ?: binds more loosely than +, so without them the name would be
// joined to "replace " alone.
void RecordingObserver::onSceneRequested(engine::Scene* scene, bool first) {
  lines.push_back((first ? "run " : "replace ") + scene->getName());
}
// The running flag records whether the scene had already entered when it was shown.
void RecordingObserver::onSceneShown(engine::Scene* scene) {
  lines.push_back(
      formatString("shown %s running=%d", scene->getName().c_str(), scene->isRunning() ? 1 : 0));
}
void RecordingObserver::onTextureCacheRemoveAll() {
  lines.push_back("purge");
}
void RecordingObserver::onTouchListenerEnabled(engine::Node* owner, bool enabled) {
  lines.push_back(formatString("listener %s %s", owner ? owner->getName().c_str() : "-",
                               enabled ? "on" : "off"));
}
void RecordingObserver::onLog(const std::string& text) {
  lines.push_back("log: " + text);
}
void RecordingObserver::onWarning(const std::string& text) {
  lines.push_back("warning: " + text);
}

// Counts whole equal lines; a line that merely contains the text does not match.
std::size_t RecordingObserver::count(const std::string& line) const {
  return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), line));
}

namespace {
// Big-endian, as PNG stores its numbers: 20 becomes 00 00 00 14.
void put32(std::string& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<char>((v >> shift) & 0xff));
}
void put16(std::string& out, int v) {
  out.push_back(static_cast<char>((v >> 8) & 0xff));
  out.push_back(static_cast<char>(v & 0xff));
}
}  // namespace

// Gives 33 bytes: signature 8, length 4, type 4, data 13, CRC 4. No image data follows, so this
// serves for reading the size but not for decoding.
std::string pngHeader(std::uint32_t width, std::uint32_t height) {
  std::string out("\x89PNG\r\n\x1a\n", 8);
  put32(out, 13);
  out += "IHDR";
  put32(out, width);
  put32(out, height);
  // The explicit length keeps the zero bytes, at which a plain C string would end.
  out += std::string("\x08\x06\x00\x00\x00", 5);  // 8-bit RGBA, no interlace
  put32(out, 0);                                  // CRC: the size reader does not look at it
  return out;
}

std::string jpegHeader(int width, int height) {
  std::string out("\xff\xd8", 2);
  // An APP0 (JFIF) segment first, as cameras and encoders write it, to be walked over.
  out += std::string("\xff\xe0", 2);
  // A segment's length counts its own two bytes but not the marker: 2 + 14 = 16 here, and 2 + 6 +
  // 3 * 3 = 17 for the frame header below.
  put16(out, 16);
  out += std::string("JFIF\0\x01\x01\x00\x00\x01\x00\x01\x00\x00", 14);
  out += std::string("\xff\xc0", 2);  // baseline start of frame
  put16(out, 17);
  out.push_back(8);
  // JPEG stores height before width, the reverse of the parameter order.
  put16(out, height);
  put16(out, width);
  out.push_back(3);
  for (int c = 1; c <= 3; ++c) out += std::string{static_cast<char>(c), '\x11', '\x00'};
  out += std::string("\xff\xd9", 2);
  return out;
}

void CoreTest::SetUp() {
  director()->reset();
  engine::setObserver(&observer_);
  std::string pattern = (std::filesystem::temp_directory_path() / "core-test-XXXXXX").string();
  // mkdtemp replaces the X's in place, so it needs the string's own writable buffer. If it fails,
  // the assertion leaves SetUp before any file is written.
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  content_ = pattern;
  engine::setContentRoot(content_.string());
  writeFile("red.png", pngHeader(20, 10));
  writeFile("blue.jpg", jpegHeader(30, 40));
  writeFile("broken.png", "this is not a picture");
}

void CoreTest::TearDown() {
  // Scenes destroyed by this reset may still write into observer_.lines, so it runs while the
  // fixture's members are alive.
  director()->reset();
  engine::setObserver(nullptr);
  engine::setContentRoot("content");
  std::error_code ignored;
  std::filesystem::remove_all(content_, ignored);
}

void CoreTest::writeFile(const std::string& name, const std::string& bytes) const {
  // Binary mode keeps the \r and \n bytes in the picture signatures from being translated.
  std::ofstream out(content_ / name, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

engine::Layer* CoreTest::showScene() {
  engine::Scene* scene = engine::Scene::create();
  scene->setName("scene");
  engine::Layer* layer = engine::Layer::create();
  layer->setName("layer");
  scene->addChild(layer);
  // This only makes the scene pending; the frame after it makes it the running one.
  director()->runWithScene(scene);
  frames(1);
  return layer;
}

void CoreTest::frames(int count) {
  for (int i = 0; i < count; ++i) director()->runFrame(kFrame);
}

}  // namespace coretest
