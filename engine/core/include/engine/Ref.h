#pragma once

#include <cstddef>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

namespace engine {

// Intrusive reference count. An object starts with one reference, owned by whoever created it;
// autorelease() hands that reference to the pool, which gives it back at the end of the frame.
// A parent node retains its children, the director retains the running scene.
class Ref {
 public:
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;

  void retain() { ++refs_; }
  void release();  // deletes the object when the count reaches zero
  Ref* autorelease();
  int referenceCount() const { return refs_; }

 protected:
  Ref() = default;
  virtual ~Ref();

 private:
  int refs_ = 1;
};

// Objects handed over with autorelease(); the frame loop drains it once per frame.
class AutoreleasePool {
 public:
  static void add(Ref* object);
  static void drain();  // releases every object added so far (objects added meanwhile too)
  static std::size_t size();
};

// The factory convention of the game's layers: allocate without throwing, zero-fill, construct,
// run init(); on success hand the object to the autorelease pool, on failure destroy it and
// yield null. The arguments go to the constructor.
template <class T, class... Args>
T* createZeroFilled(Args&&... args) {
  void* memory = ::operator new(sizeof(T), std::nothrow);
  if (memory == nullptr) return nullptr;
  std::memset(memory, 0, sizeof(T));
  // The zeroes must reach the storage before the object is built on it. To an optimising
  // compiler a store to storage whose object's lifetime has not begun is dead (GCC's
  // lifetime dead-store elimination drops the memset on ARM): this empty asm may read the
  // storage as far as the compiler knows, so the stores stay, whatever it inlines.
  asm volatile("" : : "r"(memory) : "memory");
  T* object = new (memory) T(std::forward<Args>(args)...);
  if (!object->init()) {
    delete object;
    return nullptr;
  }
  object->autorelease();
  return object;
}

}  // namespace engine
