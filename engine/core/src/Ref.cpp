#include "engine/Ref.h"

#include <vector>

namespace engine {

namespace {

// Never destroyed: objects still waiting in the pool at exit stay reachable instead of being
// released after the director and its managers are gone.
std::vector<Ref*>& pool() {
  static auto* objects = new std::vector<Ref*>();
  return *objects;
}

}  // namespace

Ref::~Ref() = default;

void Ref::release() {
  if (--refs_ == 0) delete this;
}

Ref* Ref::autorelease() {
  AutoreleasePool::add(this);
  return this;
}

void AutoreleasePool::add(Ref* object) {
  if (object != nullptr) pool().push_back(object);
}

void AutoreleasePool::drain() {
  // A destructor that drains again (a reset from inside one) must not release twice: the outer
  // loop below picks up everything.
  static bool draining = false;
  if (draining) return;
  draining = true;
  std::vector<Ref*>& objects = pool();
  // By index: a release may destroy an object whose destructor autoreleases more; those are
  // released in this same drain. The vector keeps its capacity, so a steady frame allocates
  // nothing here.
  for (std::size_t i = 0; i < objects.size(); ++i) objects[i]->release();
  objects.clear();
  draining = false;
}

std::size_t AutoreleasePool::size() {
  return pool().size();
}

}  // namespace engine
