// The HUD layout the AT bar finds its items in: the bar's arc, gears and icon template (a
// sprite face), with or without the bar's clip.
#pragma once

#include <string>

#include "tenvo/support/game_fixture.h"

namespace battleflow_test {

// Builds the layout as JSON text: AtBarNode writes one item, and AtBarLayout nests its calls from
// the innermost child outward, then wraps the result in the root item. The tests save that text as
// a layout file and register it under this id before creating the layout a bar is built on.
inline constexpr int32_t kHudLayoutId = 14;
inline constexpr const char* kNumberType = "1858332061";  // the type hash of "Number"

// The pieces are pasted in unescaped: type as a bare JSON number, extra as ready members such as a
// "pos" entry, and children as objects already joined by commas. Empty extra or children add no
// key.
inline std::string AtBarNode(const char* type, const std::string& name, const std::string& extra = "",
                             const std::string& children = "") {
  std::string node = std::string(R"({"type": )") + type + R"(, "name": ")" + name + R"(", "flag": 654, "alpha": 1)";
  if (!extra.empty()) node += ", " + extra;
  if (!children.empty()) node += R"(, "children": [)" + children + "]";
  return node + "}";
}

inline std::string AtBarLayout(bool withClip) {
  using game_test::kNullType;
  using game_test::kSpriteType;
  // A function pointer carries no default arguments, so each call below spells out all four.
  const auto node = &AtBarNode;
  const std::string icon =
      node(kNullType, "icon_template", "",
           node(kSpriteType, "face", "", "") + ", " + node(kNullType, "base", "", "") + ", " +
               node(kNullType, "aria", "", "") + ", " +
               node(kNullType, "delay_arrow", "",
                    node(kNullType, "pivot", "", "") + ", " + node(kNullType, "in", "", "") + ", " +
                        node(kNullType, "out", "", "")) +
               ", " + node(kNullType, "delay", "", node(kNumberType, "num", "", "")));
  const std::string atbar =
      node(kNullType, "atbar", "",
           node(kNullType, "bar_root", R"("pos": {"x": 100, "y": 0, "z": 0})", "") + ", " +
               node(kNullType, "gear", "", node(kNullType, "pivot", R"("pos": {"x": 0, "y": 50, "z": 0})", "")) +
               ", " + node(kNullType, "gear_sub", "", "") + ", " +
               node(kNullType, "active", "", node(kNullType, "gear", "", "") + ", " + node(kNullType, "gear_sub", "", "")) +
               ", " + icon);
  // Brings its own leading comma, so the empty string still leaves valid JSON.
  const std::string clips = withClip ? R"(, "AnimationClips": [{"name": "atbar_in", "end_time": 0.5}])" : "";
  return R"({"Layout": {"width": 1920, "height": 1080}, "Root": {"name": "root", "flag": 0, "alpha": 1, "children": [)" +
         atbar + "]}" + clips + "}";
}

}  // namespace battleflow_test
