/*
 * Turns frame callback times into seconds, lets a pending frame callback outlive its chain, and
 * folds lifecycle events into a few flags. A token from post() travels with the callback and comes
 * back through arrive(), which frees it.
 */
#include "engine/android/Lifecycle.h"

namespace engine::android {

double FrameTime::seconds(std::int64_t nanos, int longBits) {
  if (longBits >= 64) return static_cast<double>(nanos) / 1e9;
  const auto low = static_cast<std::uint32_t>(static_cast<std::uint64_t>(nanos));
  if (!started_) {
    started_ = true;
    unwrapped_ = low;
  } else {
    // The time since the last callback, modulo 2^32 ns: right across a wrap.
    unwrapped_ += static_cast<std::uint32_t>(low - last_);
  }
  last_ = low;
  return static_cast<double>(unwrapped_) / 1e9;
}

FrameChain::~FrameChain() {
  // The callback still to come finds no chain, and frees its token.
  if (pending_ != nullptr) pending_->chain = nullptr;
}

FrameChain::Token* FrameChain::post() {
  // One callback at a time: null means one is already on its way.
  if (pending_ != nullptr) return nullptr;
  pending_ = new Token{this};
  return pending_;
}

FrameChain* FrameChain::arrive(Token* token) {
  if (token == nullptr) return nullptr;
  FrameChain* chain = token->chain;
  // Cleared so that the chain can post() again.
  if (chain != nullptr) chain->pending_ = nullptr;
  delete token;
  return chain;
}

void Lifecycle::on(Event event) {
  // Destroy is final: later events change nothing.
  if (destroyed_) return;
  switch (event) {
    case Event::Start:
      started_ = true;
      break;
    case Event::Resume:
      resumed_ = true;
      break;
    case Event::Pause:
      resumed_ = false;
      break;
    case Event::Stop:
      started_ = false;
      resumed_ = false;
      break;
    case Event::WindowCreated:
      window_ = true;
      break;
    case Event::WindowDestroyed:
      window_ = false;
      break;
    case Event::FocusGained:
      focused_ = true;
      break;
    case Event::FocusLost:
      focused_ = false;
      break;
    case Event::Destroy:
      destroyed_ = true;
      break;
  }
}

}  // namespace engine::android
