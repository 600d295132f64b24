#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/Game.h"

namespace coretest {

constexpr float kFrame = 1.0f / 60.0f;

// What the engine told its observer, one line each, e.g. "warning: picture not found: x.png".
class RecordingObserver : public engine::EngineObserver {
 public:
  std::vector<std::string> lines;
  void onGLContextAttrs(const engine::GLContextAttrs& a) override;
  void onViewCreated(const std::string& title) override;
  void onDisplayStats(bool on) override;
  void onAnimationInterval(float seconds) override;
  void onStartAnimation() override;
  void onStopAnimation() override;
  void onSceneRequested(engine::Scene* scene, bool first) override;
  void onSceneShown(engine::Scene* scene) override;
  void onTextureCacheRemoveAll() override;
  void onTouchListenerEnabled(engine::Node* owner, bool enabled) override;
  void onLog(const std::string& text) override;
  void onWarning(const std::string& text) override;
  std::size_t count(const std::string& line) const;
};

// Bytes of picture files, made here rather than committed.
std::string pngHeader(std::uint32_t width, std::uint32_t height);
std::string jpegHeader(int width, int height);

// A fresh director, an observer that records, and a content root in a temporary folder that
// holds "red.png" (20 x 10), "blue.jpg" (30 x 40) and "broken.png" (not a picture).
class CoreTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  void writeFile(const std::string& name, const std::string& bytes) const;
  // A scene with one layer, run as the first scene and shown by one frame.
  engine::Layer* showScene();
  void frames(int count);
  engine::Director* director() const { return engine::Director::getInstance(); }

  RecordingObserver observer_;
  std::filesystem::path content_;
};

}  // namespace coretest
