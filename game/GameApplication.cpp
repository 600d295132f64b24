#include "GameApplication.h"

#include "LoadingScreen.h"

GameApplication::~GameApplication() = default;

bool GameApplication::applicationDidFinishLaunching() {
  engine::Director* director = engine::Director::getInstance();
  if (director->getOpenGLView() == nullptr) {
    director->setOpenGLView(engine::GLView::create("My Game"));
  }
  director->setDisplayStats(false);
  director->setAnimationInterval(1.0f / 60);
  director->runWithScene(LoadingScreen::createScene());

  // Every launch starts with the music on, whatever the previous run left in the store.
  engine::KeyValueStore* store = engine::KeyValueStore::getInstance();
  store->setBoolForKey("SoundOn", true);
  store->flush();
  engine::AudioEngine::getInstance()->playBackgroundMusic("MainSound.mp3", true);
  return true;
}

// Only drawing and scheduled work pause: the music request, the stored preference and the
// running scene are left as they are.
void GameApplication::applicationDidEnterBackground() {
  engine::Director::getInstance()->stopAnimation();
}

void GameApplication::applicationWillEnterForeground() {
  engine::Director::getInstance()->startAnimation();
}

void GameApplication::initGLContextAttrs() {
  engine::GLContextAttrs attrs;
  attrs.redBits = 8;
  attrs.greenBits = 8;
  attrs.blueBits = 8;
  attrs.alphaBits = 8;
  attrs.depthBits = 24;
  attrs.stencilBits = 8;
  engine::GLView::setGLContextAttrs(attrs);
}
