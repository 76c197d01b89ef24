// One active party member's plate on the camp top page: the portrait on a card mesh that bulges a
// little in the middle, the name, the level with its experience circle, the HP, EP and CP gauges
// and the low-HP cover, in the four looks the top page and the party formation give it.
#pragma once

#include <cstdint>

#include "campmenu/hub/campmenu_top_menu.h"
#include "ui/panels/ui_gauge.h"

namespace vrx {
class Texture;
}
namespace vrx::ui {
class Item;
class VertexSprite;
}  // namespace vrx::ui
namespace tenvo::battle {
struct Status;
}

namespace tenvo::campmenu {

class TopMenu::PartyPlate {
 public:
  // The card: 7 x 7 vertices, two triangles for each of the 6 x 6 cells.
  static constexpr uint32_t kMeshSide = 7;
  static constexpr uint32_t kVertexCount = kMeshSide * kMeshSide;
  static constexpr uint32_t kIndexCount = (kMeshSide - 1) * (kMeshSide - 1) * 6;
  // SetPriority offsets of the looks.
  static constexpr float kPriorityFocused = 500.0f;
  static constexpr float kPrioritySelected = 200.0f;

  explicit PartyPlate(int32_t newChrId);
  PartyPlate(const PartyPlate&) = delete;
  PartyPlate& operator=(const PartyPlate&) = delete;

  // Takes the plate's copy of the template and finds its elements; the y of "status" as the layout
  // placed it is the base the looks raise it from.
  void AttachRoot(vrx::ui::Item* newRoot);
  // The plate's x for index i of n plates on the 1920-wide screen.
  static float PlateX(int32_t index, int32_t count);
  // Slides the plate in from 40 units to the left of its place.
  void SetPosition(int32_t index, int32_t count);
  // The portrait on "image", "specular" and the picked frame, placed by the chara's portrait row;
  // nothing without a portrait texture.
  void SetupPortrait();
  // Name, level, experience circle, gauges and cover from the tables and the roster record; what
  // the chara has no row or record for keeps the layout's values.
  void Refresh();
  void SetNormal();
  void SetFocused();
  void SetFocusedSelected();
  void SetSelectedUnfocused();
  // Draw order of the portrait elements: the chara's draw order plus `offset` (0 without a row).
  void SetPriority(float offset);
  // Gauge animations and the highlight's pulse.
  void Update(float dt);

  // Positions (3 floats a vertex), texture coordinates (2), colours (4, white) and indices of the
  // card.
  static void BuildPortraitMesh(float* positions, float* uvs, float* colors, uint16_t* indices);
  // The share of the way from the level's experience to the next level's, in 0..1: a level whose
  // next needs no more experience (the cap) is full, experience below the level's start empty.
  static float LevelProgress(const battle::Status& status);

  int32_t chrId = 0;
  vrx::Texture* portrait = nullptr;  // one resource-cache reference, released by the top page
  vrx::ui::Item* root = nullptr;
  vrx::ui::Item* status = nullptr;
  ui::HPGauge hpGauge;
  ui::HPGauge epGauge;
  ui::CPGauge cpGauge;
  float statusBaseY = 0.0f;
  bool highlighted = false;
  vrx::ui::VertexSprite* image = nullptr;
  vrx::ui::VertexSprite* specular = nullptr;
  vrx::ui::Item* select = nullptr;

 private:
  void SetLook(bool highlight, float priority, bool showSelect, float dy);
};

}  // namespace tenvo::campmenu
