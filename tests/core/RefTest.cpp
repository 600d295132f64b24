#include "CoreFixture.h"

namespace coretest {
namespace {

using namespace engine;

int destroyed = 0;

// A node that counts its destruction and can be told to fail its initialisation.
class Probe : public Node {
 public:
  static bool failInit;
  int untouched;  // deliberately without initialiser: the zero-fill must show through
  bool init() override { return !failInit; }
  Probe() {}  // user-provided: members without initialisers are left as the memory holds them
  ~Probe() override { ++destroyed; }
};
bool Probe::failInit = false;

class RefTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    destroyed = 0;
    Probe::failInit = false;
  }
};

TEST_F(RefTest, ReleaseOfTheLastReferenceDestroys) {
  Probe* probe = createZeroFilled<Probe>();
  ASSERT_NE(probe, nullptr);
  probe->retain();
  EXPECT_EQ(probe->referenceCount(), 2);
  AutoreleasePool::drain();
  EXPECT_EQ(probe->referenceCount(), 1);
  EXPECT_EQ(destroyed, 0);
  probe->release();
  EXPECT_EQ(destroyed, 1);
}

TEST_F(RefTest, FrameDrainsThePoolOnceAtItsEnd) {
  Node* node = Node::create();
  node->retain();
  EXPECT_EQ(AutoreleasePool::size(), 1u);
  frames(1);
  EXPECT_EQ(AutoreleasePool::size(), 0u);
  EXPECT_EQ(node->referenceCount(), 1);
  node->release();
}

TEST_F(RefTest, ZeroFilledFactoryHandsSuccessToThePool) {
  Probe* probe = createZeroFilled<Probe>();
  ASSERT_NE(probe, nullptr);
  EXPECT_EQ(probe->untouched, 0);
  EXPECT_EQ(probe->referenceCount(), 1);
  EXPECT_EQ(AutoreleasePool::size(), 1u);
  frames(1);
  EXPECT_EQ(destroyed, 1);
}

TEST_F(RefTest, ZeroFilledFactoryDestroysOnFailedInit) {
  Probe::failInit = true;
  EXPECT_EQ(createZeroFilled<Probe>(), nullptr);
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(AutoreleasePool::size(), 0u);
}

TEST_F(RefTest, FailedLayerInitMakesTheFactoryYieldNull) {
  Layer::failNextInitsForTesting(2);
  EXPECT_EQ(Layer::create(), nullptr);
  EXPECT_EQ(Layer::create(), nullptr);
  EXPECT_NE(Layer::create(), nullptr);
}

TEST_F(RefTest, ResetDrainsThePool) {
  createZeroFilled<Probe>();
  createZeroFilled<Probe>();
  director()->reset();
  EXPECT_EQ(destroyed, 2);
  EXPECT_EQ(AutoreleasePool::size(), 0u);
}

TEST_F(RefTest, ObjectsAutoreleasedWhileDrainingGoInTheSameDrain) {
  // A node whose destruction hands another one to the pool (LeakSanitizer sees it if kept).
  struct Chain : Probe {
    ~Chain() override { createZeroFilled<Probe>(); }
  };
  (new Chain())->autorelease();
  AutoreleasePool::drain();
  EXPECT_EQ(AutoreleasePool::size(), 0u);
  EXPECT_EQ(destroyed, 2);
}

TEST_F(RefTest, DrainFromADestructorReleasesNothingTwice) {
  struct Draining : Probe {
    ~Draining() override { AutoreleasePool::drain(); }
  };
  createZeroFilled<Probe>();  // released before the draining one: must not be released again
  (new Draining())->autorelease();
  AutoreleasePool::drain();
  EXPECT_EQ(destroyed, 2);
  EXPECT_EQ(AutoreleasePool::size(), 0u);
}

}  // namespace
}  // namespace coretest
