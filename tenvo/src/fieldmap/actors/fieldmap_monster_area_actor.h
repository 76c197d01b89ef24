// The monster area placed in a field scene ("MonsterArea"): the volume field monsters stroll in
// and a turn battle against them is fought in. It carries its sizes as size names resolved through
// the constant-value table, binds to the navigation path it names, tests positions against its
// volume grown by the stroll margin, and lays a turn battle's area over that path's mesh.
#pragma once

#include <cstdint>

#include "core/scene/scene_actor.h"
#include "core/scene/scene_navigation_path.h"
#include "core/templates/vrx_array.h"
#include "core/text/vrx_string.h"
#include "platform/vectormath/vectormath.h"

namespace vrx {
class Collider;
}
namespace tenvo::battle {
class Object;
struct TurnAreaInfo;
}
namespace tenvo::datatable {
struct MonsterSettingParam;
}
namespace tenvo::fieldmap::monster {
class Monster;
}

namespace tenvo::fieldmap {

class NavigationPathActor;

inline constexpr char kMessageAreaNoNaviName[] = "バトルエリアが使用するナビが見つかりません(%s)";
inline constexpr char kMessageAreaBindFailed[] = "モンスターエリアがナビゲーションエリアと紐づけできませんでした(%s)";
inline constexpr char kMessageBadBattleSize[] = "バトルサイズ文字列[%s]が不正です";
inline constexpr char kMessageBadStrollMargin[] = "徘徊マージンサイズ文字列[%s]が不正です";
inline constexpr char kMessageBattleRadiusOver[] = "バトル半径が上限を超えています(%s) 上限%.1f";
inline constexpr char kMessageBattleSizeOver[] = "バトルサイズが上限を超えています(%s) 上限%.1f";
inline constexpr char kMessageStrollMarginOut[] = "徘徊マージンサイズが下限上限を超えています(%s) 下限%.1f 上限%.1f";
inline constexpr char kMessageAreaBadShape[] = "fieldmap: monster area %s has shape %d; it stays inert";
inline constexpr char kMessageNoSpawnPoint[] = "モンスターの配置地点を見つけられません(%s)";
inline constexpr char kMessageScenarioFlagRange[] = "シナリオフラグ範囲外アクセス";

// Installs (or, with false, removes) the battle manager's link to the monster areas of the
// field map manager's scene.
void InstallMonsterAreaBattleLink(bool install);

class MonsterAreaActor : public vrx::Actor {
 public:
  static constexpr uint32_t kTypeHash = 0x8AD81D77u;  // name hash of "MonsterArea"
  static constexpr uint32_t kTypeId = 41;
  static constexpr int32_t kShapeCircle = 0;
  static constexpr int32_t kShapeBox = 1;
  // Bit of `flag`: `craftPos` is given.
  static constexpr int32_t kFlagCraftPos = 0x1;
  // Limits checked after loading (logged only).
  static constexpr float kMaxBattleRadius = 15.0f;
  static constexpr float kMaxBattleSize = 30.0f;
  static constexpr float kMaxStrollMargin = 50.0f;
  // TurnAreaInfo kinds.
  static constexpr int32_t kAreaKindCircle = 0;
  static constexpr int32_t kAreaKindBox = 2;

  static vrx::Actor* Create();

  // In editor mode the size names start as "M" and "L"; the values are those of "M" and "L".
  MonsterAreaActor();
  // Deletes the collider.
  ~MonsterAreaActor() override;
  MonsterAreaActor(const MonsterAreaActor&) = delete;
  MonsterAreaActor& operator=(const MonsterAreaActor&) = delete;

  const char* GetTypeName() const override { return "MonsterArea"; }
  uint32_t GetTypeHash() const override { return kTypeHash; }
  uint32_t GetTypeId() const override { return kTypeId; }
  // The frame's respawn step, skipped (and the hold cleared) while a monster of the area holds it.
  // The area's placement is not refreshed: it does not move at run time.
  void Update(float dt) override;
  // Never drawn.
  void Accumulate(vrx::SceneElementsAccumulator*) override {}
  // The placement, then "shape", "navi_name", "flag" (with "craft_pos_x/y/z" only under bit 0)
  // and the four size names; the sizes are resolved and checked, and the collider is built. A
  // key of the wrong type reads as missing. Always true.
  bool Load(const vrx::JSON& object, vrx::SceneDataStream* stream) override;
  // The keys Load reads; "navi_name" is the name of the path the area stands on now.
  bool Save(vrx::JSONImpl& writer) override;

  // Binds the scene's first navigation path named `naviName` (logged when none) and snaps
  // `naviPos` to its nearest node.
  void BindNavigationPath();
  // The navigation path whose volume holds the area's position and whose mesh has a node near
  // it, the nearest such; null when none.
  const NavigationPathActor* FindNavigationPath() const;

  // Size-name lookups: the value of the row the name stands for (0 for a missing row). `index`
  // (when given) gets the name's position in its list, -1 for an unknown name, which is logged
  // and answered with the value of "L" (battle sizes) or "M" (stroll margins).
  static float GetBattleSize(const char* name, int32_t* index);
  static float GetStrollMargin(const char* name, int32_t* index);

  // Builds the collider of the shape (a cylinder or a box; none for another shape, logged) and
  // sizes it.
  void CreateCollider();
  // Sizes the collider to the area grown by the stroll margin on each horizontal side; an axis of
  // length 0 leaves its parameter at 1.
  void UpdateColliderScale();
  // Whether the point lies in the area shrunk horizontally by `margin` (not below zero width). A
  // box reaches 10 below and 30 above (its height grown by 20 and the point lowered by 10), a
  // cylinder 20 below its foot. False without a collider.
  bool IsInsideArea(const vmath::Vector3& point, float margin) const;
  // `strollMargin`; in editor mode looked up again from its name on every call.
  float GetCurrentStrollMargin() const;

  // ---- Monster population (fieldmap_monster_area_population.cpp) ----
  // One monster row of the area with its counters.
  struct Entry {
    const datatable::MonsterSettingParam* row = nullptr;
    int32_t alive = 0;     // monsters counted as present
    int32_t defeated = 0;  // defeated since the last refill
    int32_t target = 0;    // monsters the row keeps
    bool active = false;   // the row applies to the current place
    bool pending = false;  // just became active: the next spawn step refills it in full
  };
  // Where a monster is put.
  struct Placement {
    vmath::Vector3 position{0.0f, 0.0f, 0.0f};
    vmath::Vector3 previousPosition{0.0f, 0.0f, 0.0f};
    vmath::Quat rotation = vmath::Quat::Identity();
  };
  static constexpr uint32_t kSpawnAttempts = 100;
  // A constant-value row's value as a float; 0 for a missing row.
  static float GetConstantValue(uint32_t row);
  // Constant-value row of the distance from the area beyond which defeated monsters come back.
  static constexpr uint32_t kRespawnDistanceRow = 107;

  // Appends an entry for the row keeping a number drawn between its two counts; a row of a story
  // event spawns at once.
  void AddMonsterEntry(const datatable::MonsterSettingParam* row);
  // The entries that apply to the place become active (those that were not become pending); the
  // others inactive with nothing alive (their monsters stay). Nothing during a turn battle, nor for
  // the place already applied unless forced.
  void OnPlaceChanged(int32_t place, bool force);
  // Creates the monsters the entry lacks (target less defeated less alive), each counted alive
  // before it is tried; nothing while the row's scenario flags do not hold or its defeat flag is
  // set.
  void SpawnEntryMonsters(Entry& entry);
  // The refill step: defeated counts clear beyond the respawn distance (or for pending entries)
  // and active entries spawn; special rows only while the area holds them, and once every special
  // monster of the area is defeated another area with special rows takes them.
  void UpdateRespawn();
  // The row's fixed or area-relative placement, else (unless `noRandom`) a free point of the
  // area's mesh with a random facing; false, logged, when no point is found.
  bool GetMonsterPlacement(const datatable::MonsterSettingParam* row, Placement* placement, bool noRandom);
  // A node of the area's mesh inside the area, kept clear of the area's monsters (`avoidMonsters`)
  // and of the field's kind-6 map objects; false without a bound path or after kSpawnAttempts.
  bool FindSpawnPoint(const vmath::Vector3& reference, float radius, bool avoidMonsters, vmath::Vector3* out);
  // Recreates a saved monster (FieldMonsterRecordLayout) of the entry or table row the record
  // names; null when it names none or no monster could be made.
  monster::Monster* RestoreMonster(const uint8_t* record);
  // A saved entry record (AreaEntryRecordLayout) of this area back into its entry: counters,
  // pending refill and the area's special monsters. False, nothing changed, when its index lies
  // outside the entries.
  bool RestoreEntryRecord(const uint8_t* record);
  // The entry at `index` as a saved entry record (AreaEntryRecordLayout::kSize bytes), the form
  // RestoreEntryRecord reads back; false, nothing written, past the entries.
  bool SaveEntryRecord(uint32_t index, uint8_t* record) const;
  // The first entry of the defeated chara's row counts one less alive and one more defeated.
  void OnMonsterDefeated(const battle::Object* object);
  // The area's entry of a row, or null.
  Entry* FindEntry(const datatable::MonsterSettingParam* row);

  vrx::Array<Entry> entries;

  // ---- Turn-battle area fitting (fieldmap_monster_area_fitting.cpp) ----
  // Moves `centre` so that `anchor` lies inside the area, optionally shifts it away from blocked
  // columns and rows of the mesh (`shift`) and pushes it off the field's battle obstacles
  // (`push`), then keeps the mesh nodes inside the area reachable from the anchor and blocks every
  // other node. A failed shifted fitting is tried once more without the shifts. False without a
  // bound path or when no node is kept (the mesh then left unblocked).
  bool ClipTurnBattleArea(const vmath::Vector3& centre, const vmath::Vector3& anchor,
                          vrx::SceneNavigationPath::Context& context, battle::TurnAreaInfo& info, bool shift,
                          bool push);
  // The flood fill from the node nearest the anchor: the number of nodes kept; 0 when none is
  // (every node's block bits are then clear again). With `fit` the shape is refitted to the kept
  // nodes (a box becomes axis-aligned).
  uint32_t ClipTurnBattleArea2(const vmath::Vector3& centre, const vmath::Vector3& anchor,
                               vrx::SceneNavigationPath::Context& context, battle::TurnAreaInfo& info,
                               float heightTolerance, bool fit);
  // The area's matrix, radius, cell ranges and kind around `centre`; false when the range
  // clamped to the grid is empty, a box has no width or depth, or the area has no bound path or
  // no known shape.
  bool SetupTurnAreaInfo(const vmath::Vector3& centre, battle::TurnAreaInfo& info) const;

  vmath::Vector3 naviPos{0.0f, 0.0f, 0.0f};
  vmath::Vector3 craftPos{0.0f, 0.0f, 0.0f};
  int32_t shape = kShapeCircle;
  int32_t flag = 0;
  const NavigationPathActor* naviPath = nullptr;
  vrx::StaticString<64> naviName;
  // Owned.
  vrx::Collider* collider = nullptr;
  // Set each frame by a monster of the area that waits to be released; the next Update clears it.
  bool holdRespawn = false;
  bool hasSpecial = false;
  int32_t placeId = 0;
  vrx::StaticString<8> strollMarginName;
  float strollMargin = 0.0f;
  vrx::StaticString<8> btlRadiusName;
  float btlRadius = 0.0f;
  vrx::StaticString<8> btlWidthName;
  // Full extents of a box battle area along the area's local x and z axes.
  float btlWidth = 0.0f;
  vrx::StaticString<8> btlHeightName;
  float btlHeight = 0.0f;

 private:
  // Resolves the four size names into their values (editor mode corrects unknown names first).
  void ResolveSizes(bool correctNames);
  // The scene the area's scene belongs to at the top.
  vrx::Scene* GetTopScene() const;
  // Obstacle push of the fitting: each battle obstacle of the scene whose box meets the path and
  // the heights hMin..hMax is marked in the context; one whose x axis crosses the inside of
  // `local`'s range moves the centre `c` (and the range) by the way from the obstacle along its
  // z axis, turned away from the anchor, to the nearest edge of the range.
  void PushOffObstacles(const vrx::SceneNavigationPath& mesh, const vmath::Vector3& anchor, float hMin, float hMax,
                        vrx::SceneNavigationPath::Context& context, battle::TurnAreaInfo& local,
                        vmath::Vector3& c) const;
  // The area's world position.
  vmath::Vector3 GetWorldPosition() const { return transform_.worldMatrix.GetTranslation(); }
};

}  // namespace tenvo::fieldmap
