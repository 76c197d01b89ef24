// What the minimap reads of a scene file besides the field's own reading of it: the placed nodes
// (event boxes, look points, treasure boxes and healing devices) of a scene document and of the
// system sub-scenes its tree names, as records the markers and place names use. The map menu reads
// another map's file through these on the loading thread; the map load collects the field scene's
// map objects for the current map.
#pragma once

#include <cstdint>

#include "core/file/path/file_path_check.h"
#include "core/math/vrx_transform.h"
#include "core/text/vrx_string.h"
#include "platform/vectormath/vectormath.h"

namespace vrx {
struct JSON;
class JSONImpl;
}  // namespace vrx

namespace tenvo::minimap {

struct MapData;

struct SceneNodeRecord {
  // Cut to 127 characters.
  vrx::StaticString<128> name;
  // 0xFFFFFFFF for an empty name.
  uint32_t nameHash = 0xFFFFFFFFu;
  // The world matrix is the local one carried into the space of the file's parent.
  vrx::Transform placement;
  uint32_t place = 0;
  vmath::Vector3 GetPosition() const { return placement.worldMatrix.GetTranslation(); }
};

// The name hash of the "MapObject" actor type.
inline constexpr uint32_t kMapObjectTypeHash = 0xD8C17076u;
// "obj_type" of the map objects the minimap keeps.
inline constexpr int32_t kObjectTypeTreasureBox = 5;
inline constexpr int32_t kObjectTypeHealing = 3;

// Whether a tree node's "filename" names a system sub-scene: its first "_sys" ends the name.
bool IsSystemSubScene(const char* filename);
// "scene/" + name + ".json" into `out`; false when the path leaves the asset folders
// (vrx::CheckDataPath logs it) or does not fit (the append logs "StaticString length over!!\n"):
// a cut path would open another file than the one named.
template <uint32_t N>
bool MakeScenePath(const char* name, vrx::StaticString<N>& out) {
  out = "scene/";
  return name != nullptr && vrx::CheckDataPath(name) && out.Append(name) && out.Append(".json");
}

// Appends the "Actor" elements of `document` to the map's record arrays by their type ("EventBox",
// "LookPoint", "MapObject" with "obj_type" 5 or 3), each placed by `parent` (null: none); an
// element without "name" or "type" is skipped. Then each "SceneTree"/"Nodes" element
// (ReadSceneTreeNode). `depth` counts the sub-scenes above, which end at kMaxSubSceneDepth.
void ReadActors(const vrx::JSONImpl& document, const vmath::Matrix4* parent, MapData& map, int32_t depth = 0);
// A tree node naming a system sub-scene brings that file's actors in, placed by the node's local
// matrix only (the matrix of the scene that holds the node is not applied).
void ReadSceneTreeNode(const vrx::JSON& node, MapData& map, int32_t depth);
// The record of an actor element with its name (cut to 127 characters), hash, place and placement
// (world = parent x local, or local without a parent).
SceneNodeRecord MakeNodeRecord(const vrx::JSON& element, const char* name, const vmath::Matrix4* parent);
// Sub-scenes naming sub-scenes end here, so that a file naming itself cannot loop.
inline constexpr int32_t kMaxSubSceneDepth = 8;

}  // namespace tenvo::minimap
