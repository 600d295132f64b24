#pragma once

#include <type_traits>
#include <vector>

#include "engine/Node.h"
#include "engine/Sprite.h"
#include "engine/Types.h"

namespace engine {

// The one walk of the scene graph in drawing order, shared by touch dispatch and every
// renderer: children below z-order 0, then the node itself, then its other children. Each node
// comes with its node-to-world transform, made from its parent's as the walk goes down, so no
// parent chain is walked twice.
//
// The visitor has three hooks:
//   bool enter(Node& node, const AffineTransform& world)  before the node's subtree; false
//                                                         skips the node and everything below
//   void visit(Node& node, const AffineTransform& world)  at the node's place in the order
//   void leave(Node& node)                                after the subtree
// A visitor that needs only the order (touch dispatch) says so with
// `static constexpr bool kWorldTransforms = false;`, and the walk computes no transform.
template <class Visitor>
void walkDrawingOrder(Node& node, const AffineTransform& parentWorld, Visitor& visitor) {
  constexpr bool kTransforms = [] {
    if constexpr (requires { Visitor::kWorldTransforms; }) {
      return Visitor::kWorldTransforms;
    } else {
      return true;
    }
  }();
  const AffineTransform world =
      kTransforms ? parentWorld.after(node.getNodeToParentTransform()) : parentWorld;
  if (!visitor.enter(node, world)) return;
  const auto& children = node.getChildren();
  std::size_t i = 0;
  for (; i < children.size() && children[i]->getLocalZOrder() < 0; ++i)
    walkDrawingOrder(*children[i], world, visitor);
  visitor.visit(node, world);
  for (; i < children.size(); ++i) walkDrawingOrder(*children[i], world, visitor);
  visitor.leave(node);
}

template <class Visitor>
void walkDrawingOrder(Node& root, Visitor& visitor) {
  walkDrawingOrder(root, AffineTransform{}, visitor);
}

namespace detail {
template <bool kWithTransforms, class Draw>
struct VisibleSpriteWalk {
  static constexpr bool kWorldTransforms = kWithTransforms;
  Draw& draw;
  std::vector<float> opacity{1.0f};
  bool enter(Node& node, const AffineTransform&) {
    if (!node.isVisible()) return false;
    opacity.push_back(opacity.back() * static_cast<float>(node.getOpacity()) / 255.0f);
    return true;
  }
  void visit(Node& node, const AffineTransform& world) {
    if (auto* sprite = dynamic_cast<Sprite*>(&node)) draw(*sprite, world, opacity.back());
  }
  void leave(Node&) { opacity.pop_back(); }
};
}  // namespace detail

// What a renderer draws: every visible sprite in drawing order, with its opacity multiplied
// down the tree (0 to 1) and, unless kWithTransforms is false, its node-to-world transform.
// draw(Sprite&, const AffineTransform& world, float opacity).
template <bool kWithTransforms = true, class Draw>
void forEachVisibleSprite(Node& root, Draw&& draw) {
  detail::VisibleSpriteWalk<kWithTransforms, std::remove_reference_t<Draw>> walk{draw};
  walkDrawingOrder(root, walk);
}

}  // namespace engine
