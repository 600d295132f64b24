// The damage between two drawings of a scene: every change of a sprite damages the boxes it
// covered and covers, whichever place it has in the drawing order, and nothing else.

#include <functional>
#include <string>
#include <vector>

#include "CoreFixture.h"
#include "engine/Damage.h"

namespace coretest {
namespace {

using namespace engine;

constexpr Size kOutput{1136.0f, 640.0f};

// Whether the damage covers every pixel of the box.
bool Covered(const std::vector<PixelRect>& damage, const PixelRect& box) {
  for (int y = box.y; y < box.y + box.h; ++y) {
    for (int x = box.x; x < box.x + box.w; ++x) {
      bool in = false;
      for (const PixelRect& rect : damage) {
        in = in || (x >= rect.x && x < rect.x + rect.w && y >= rect.y && y < rect.y + rect.h);
      }
      if (!in) return false;
    }
  }
  return true;
}

bool Touched(const std::vector<PixelRect>& damage, const PixelRect& box) {
  for (const PixelRect& rect : damage) {
    if (rect.intersects(box)) return true;
  }
  return false;
}

PixelRect BoxOf(const DamageTracker& tracker, const Sprite* sprite) {
  for (const DamageTracker::Drawn& drawn : tracker.drawn()) {
    if (drawn.sprite == sprite) return drawn.box;
  }
  return {};
}

// Three sprites far apart along the window, drawn in order 0, 1, 2, and the tracker after
// their first (whole) drawing.
class DamageTrackerTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    layer_ = showScene();
    Build();
  }
  // The three sprites anew, and a tracker that has drawn them once.
  void Build() {
    layer_->removeAllChildren();
    sprites_.clear();
    tracker_ = DamageTracker();
    for (int i = 0; i < 3; ++i) {
      Sprite* sprite = Sprite::create("red.png");
      sprite->setPosition(150.0f + 400.0f * static_cast<float>(i), 320.0f);
      layer_->addChild(sprite, i);
      sprites_.push_back(sprite);
    }
    ASSERT_FALSE(Update()) << "the first drawing is whole";
  }
  bool Update() { return tracker_.update(*director()->getRunningScene(), Viewport{}, kOutput); }

  Layer* layer_ = nullptr;
  std::vector<Sprite*> sprites_;
  DamageTracker tracker_;
};

struct Change {
  const char* name;
  std::function<void(Layer&, Sprite&)> apply;
  bool gone;  // the sprite is not drawn after it
};

const Change kChanges[] = {
    {"moves", [](Layer&, Sprite& s) { s.setPosition(s.getPosition().x + 30, 300); }, false},
    {"goes", [](Layer&, Sprite& s) { s.removeFromParent(); }, true},
    {"hidden", [](Layer&, Sprite& s) { s.setVisible(false); }, true},
    {"picture", [](Layer&, Sprite& s) { s.setTexture("blue.jpg"); }, false},
    {"opacity", [](Layer&, Sprite& s) { s.setOpacity(128); }, false},
    {"scaled", [](Layer&, Sprite& s) { s.setScale(1.5f); }, false},
    {"turned", [](Layer&, Sprite& s) { s.setRotation(30.0f); }, false},
    // The last drawn goes first, any other last.
    {"order", [](Layer&, Sprite& s) { s.setLocalZOrder(s.getLocalZOrder() == 2 ? -1 : 9); }, false},
};

TEST_F(DamageTrackerTest, EveryChangeOfTheFirstMiddleOrLastSpriteDamagesItsBoxesOnly) {
  for (int which = 0; which < 3; ++which) {
    for (const Change& change : kChanges) {
      SCOPED_TRACE(std::string(change.name) + ", sprite " + std::to_string(which));
      Build();
      Sprite& sprite = *sprites_[which];
      sprite.retain();  // a sprite that goes stays readable here
      const PixelRect before = BoxOf(tracker_, &sprite);
      change.apply(*layer_, sprite);
      ASSERT_TRUE(Update()) << "a small change is redrawn in part";
      const PixelRect after = BoxOf(tracker_, &sprite);
      EXPECT_TRUE(Covered(tracker_.damage(), before));
      if (!change.gone) {
        EXPECT_TRUE(Covered(tracker_.damage(), after));
      }
      // A change in the order, or a sprite going, redraws what now follows another sprite
      // too; nothing else is.
      const bool reordered = std::string(change.name) == "order";
      const int follower = change.gone ? which + 1 : -1;
      for (int other = 0; other < 3 && !reordered; ++other) {
        if (other != which && other != follower) {
          EXPECT_FALSE(Touched(tracker_.damage(), BoxOf(tracker_, sprites_[other]))) << other;
        }
      }
      sprite.release();
    }
  }
}

TEST_F(DamageTrackerTest, ASpriteThatAppearsFirstOrLastIsDamaged) {
  for (const int z : {-1, 9}) {
    SCOPED_TRACE(z);
    Sprite* sprite = Sprite::create("blue.jpg");
    sprite->setPosition(950.0f, 100.0f);
    layer_->addChild(sprite, z);
    ASSERT_TRUE(Update());
    EXPECT_TRUE(Covered(tracker_.damage(), BoxOf(tracker_, sprite)));
    sprite->removeFromParent();
    ASSERT_TRUE(Update());
  }
}

TEST_F(DamageTrackerTest, NothingChangedDamagesNothingAndMostOfTheOutputIsDrawnWhole) {
  EXPECT_TRUE(Update());
  EXPECT_TRUE(tracker_.damage().empty());

  sprites_.back()->setScale(60.0f);  // over most of the window
  EXPECT_FALSE(Update());

  EXPECT_TRUE(Update());
  tracker_.invalidate();
  EXPECT_FALSE(Update());
  EXPECT_FALSE(tracker_.update(*director()->getRunningScene(), Viewport{}, {800.0f, 600.0f}))
      << "another output";
}

}  // namespace
}  // namespace coretest
