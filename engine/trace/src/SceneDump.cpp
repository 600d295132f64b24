/*
 * Writes a scene's nodes to the trace as a flat series of events from which the tree can be
 * rebuilt. dumpScene starts dumpNode on each child of the scene, and dumpNode emits its node
 * before going down into the children, so a parent comes before its descendants. One counter is
 * passed by reference through the whole walk and ends up in the closing event.
 */
#include "engine/trace/SceneDump.h"

#include "engine/Sprite.h"

namespace engine::trace {

namespace {

std::string boxJson(const Rect& r) {
  // Appended piece by piece: g++ 12's optimiser misreads a chain of operator+ here as an
  // overlapping copy (-Wrestrict) in Release builds.
  std::string json = "[";
  for (float edge : {r.minX, r.minY, r.maxX, r.maxY}) {
    // Anything longer than the opening bracket means an edge was already written, so a comma is
    // due.
    if (json.size() > 1) json += ',';
    json += JsonValue::of(edge).text;
  }
  json += ']';
  return json;
}

void dumpNode(Trace& trace_, Node* node, const std::string& parentPath, std::size_t order,
              std::size_t& count) {
  const auto* sprite = dynamic_cast<const Sprite*>(node);
  const std::string picture = sprite != nullptr ? sprite->getPictureFile() : std::string();
  std::string segment = node->getName();
  // A node without a name is shown by its picture, and without either as "?". An unnamed sprite
  // with picture a.png under "menu" gets the path "menu/a.png". Siblings can share a path;
  // "order", the index among the children, tells them apart.
  if (segment.empty()) segment = picture.empty() ? "?" : picture;
  const std::string path = parentPath.empty() ? segment : parentPath + "/" + segment;
  const Size size = node->getContentSize();
  // The node's content in its own coordinates, with its origin at 0,0. The node-to-world transform
  // turns it into "world_box" below.
  const Rect content{0.0f, 0.0f, size.width, size.height};

  trace_.emit(
      "node",
      {{"path", JsonValue::of(path)},
       {"name", JsonValue::of(node->getName())},
       {"picture", picture.empty() ? JsonValue::null() : JsonValue::of(picture)},
       {"x", JsonValue::of(node->getPositionX())},
       {"y", JsonValue::of(node->getPositionY())},
       {"scale_x", JsonValue::of(node->getScaleX())},
       {"scale_y", JsonValue::of(node->getScaleY())},
       {"rotation", JsonValue::of(node->getRotation())},
       {"visible", JsonValue::of(node->isVisible())},
       {"opacity", JsonValue::of(static_cast<int>(node->getOpacity()))},
       {"z", JsonValue::of(node->getLocalZOrder())},
       {"order", JsonValue::of(static_cast<long long>(order))},
       {"width", JsonValue::of(size.width)},
       {"height", JsonValue::of(size.height)},
       {"box", JsonValue::raw(boxJson(node->getBoundingBox()))},
       {"world_box", JsonValue::raw(boxJson(node->getNodeToWorldTransform().apply(content)))},
       {"actions", JsonValue::of(static_cast<long long>(node->getNumberOfRunningActions()))}});
  ++count;
  const auto& children = node->getChildren();
  for (std::size_t i = 0; i < children.size(); ++i) dumpNode(trace_, children[i], path, i, count);
}

}  // namespace

// The scene itself gets no event and is not counted; its children start with an empty parent path.
// Without a scene only "dump-end" is written, with 0 nodes, so a reader waiting for it still gets
// an end.
void dumpScene(Trace& trace, Scene* scene) {
  std::size_t count = 0;
  if (scene != nullptr) {
    const auto& children = scene->getChildren();
    for (std::size_t i = 0; i < children.size(); ++i) dumpNode(trace, children[i], "", i, count);
  }
  trace.emit("dump-end", {{"nodes", JsonValue::of(static_cast<long long>(count))}});
}

}  // namespace engine::trace
