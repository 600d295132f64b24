#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <utility>

namespace engine::mixer {

// A fixed ring of Capacity slots between one producing thread and one consuming thread, without
// a lock and without an allocation after its construction: the mixing thread can take from it
// or hand back through it in its callback. A slot's value is moved in and moved out, so what
// the consumer takes leaves behind an empty value (a null pointer), never one to destroy.
template <typename T, std::size_t Capacity>
class SpscQueue {
 public:
  // The producer's: false, and `value` untouched, when the ring is full.
  bool push(T&& value) {
    const std::size_t tail = tail_.load(std::memory_order_relaxed);
    if (tail - head_.load(std::memory_order_acquire) == Capacity) return false;
    slots_[tail % Capacity] = std::move(value);
    tail_.store(tail + 1, std::memory_order_release);
    return true;
  }

  // The consumer's: false when the ring is empty.
  bool pop(T& value) {
    const std::size_t head = head_.load(std::memory_order_relaxed);
    if (head == tail_.load(std::memory_order_acquire)) return false;
    value = std::move(slots_[head % Capacity]);
    head_.store(head + 1, std::memory_order_release);
    return true;
  }

 private:
  std::array<T, Capacity> slots_{};
  std::atomic<std::size_t> head_{0};
  std::atomic<std::size_t> tail_{0};
};

}  // namespace engine::mixer
