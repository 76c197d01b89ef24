// The notebook's monster page: the recorded monsters of one category at a time behind category
// tabs, and for the monster under the cursor its record (name, numbers computed as a battle sets
// the monster up, weaknesses, ailment resistances, drops and memo; notemenu_battle_record.cpp)
// and its live model (notemenu_battle_model.cpp): a menu chara loaded on the loading thread,
// drawn alone into an off-screen screen shown through a soft-edged picture, faded out and in on
// every selection, turned, tilted, zoomed and reset by the player.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/math/vrx_tween.h"
#include "core/templates/vrx_array.h"
#include "core/templates/vrx_state_machine.h"
#include "notemenu/notemenu_note_page.h"
#include "platform/vectormath/vectormath.h"

namespace vrx::ui {
class Item;
class VertexSprite;
}  // namespace vrx::ui

namespace tenvo::chara {
class Actor;
}
namespace tenvo::datatable {
struct StatusParam;
}

namespace tenvo::notemenu {

class BattleNote : public NotePage {
 public:
  static constexpr int32_t kMenuId = NoteMenu::kPageBattle;
  static constexpr int32_t kLayoutId = 55;
  static constexpr char kLayoutPath[] = "layout/note_battle.lay";
  // The placeholder name of a monster not recorded yet.
  static constexpr uint32_t kUnrecordedNameKey = 0xD1EE01DD;
  static constexpr int32_t kWeakElements = 4;
  static constexpr int32_t kBadStatusRows = 12;
  static constexpr int32_t kSepithRows = 8;
  static constexpr int32_t kItemDropRows = 2;

  BattleNote(NoteMenu* notebook, int32_t selection);
  ~BattleNote() override;

  void Update(float dt) override;
  // Registers the page's layout (on the loading thread).
  void LoadResources() override;

  // ---- Setup's steps ----
  // The page's layout instance (group 4, shown) and its items the page keeps.
  bool CreatePageLayout();
  // The record panel's repeated items: ruled lines, weakness, ailment and drop rows.
  void BuildRecordPanel();

  // ---- Record panel (notemenu_battle_record.cpp) ----
  // The record of the monster of that status name: recorded, every block; unrecorded, the
  // placeholder name only, the blocks hidden. A monster without a status row changes nothing.
  void FillRecord(const char* name, bool recorded);
  void LayRuledLines();
  void BuildWeakElementItems();
  void BuildBadStatusItems();
  void BuildDropItems();
  void SetRecordVisible(bool recorded);
  void FillNumbers(const char* name);
  void FillWeakElements(const datatable::StatusParam& row);
  void FillBadStatus(const datatable::StatusParam& row);
  void FillDrops(const datatable::StatusParam& row);

  // The gauge fill of a weakness percentage: half at 100, full at 300 (more overfills).
  static float WeakGaugeFill(int32_t percent);
  // The icon cell of a resistance value, and whether it is shown in the strong colour.
  static uint32_t ResistanceIcon(int32_t resistance, bool* strong);

  // ---- Model view (notemenu_battle_model.cpp) ----
  enum ModelState : int32_t { kModelIdle = 0, kModelLoad = 1, kModelFadeIn = 2, kModelView = 3, kModelFadeOut = 4 };
  static constexpr int kModelStateCount = 5;
  enum CharaLoadState : int32_t { kCharaNew = 0, kCharaLoading = 1, kCharaLoaded = 2, kCharaReleased = 3 };
  // The chr ids of the monsters' menu charas: two may be in flight at once.
  static constexpr uint32_t kModelChrId = 502;
  static constexpr uint32_t kSecondModelChrId = 503;
  static constexpr int32_t kMeshSide = 11;
  static constexpr uint32_t kMeshVertices = 121;
  static constexpr uint32_t kMeshIndices = 600;

  // A monster's menu chara. The loading thread's jobs read only their own entry; the state and
  // the job id change only by atomic stores and exchanges.
  struct CharaEntry {
    chara::Actor* actor = nullptr;  // owned
    const char* name = nullptr;     // the status table's string
    uint32_t chrId = kModelChrId;   // chosen at the request, on the update thread
    std::atomic<uint32_t> jobId{0};
    std::atomic<int32_t> state{kCharaNew};
    // Set by the first load job; a later load reloads.
    std::atomic<bool> setUp{false};
    // A reload found the actor still drawn: the upkeep queues it again next frame.
    std::atomic<bool> retry{false};
  };

  // The entry of the name, made (and its load queued) when absent or loaded; its actor. An entry
  // loading or released keeps its job.
  chara::Actor* CreateChara(const char* name);
  chara::Actor* FindChara(const char* name) const;
  CharaEntry* FindEntry(const char* name) const;
  // Pauses and releases a held screen; every entry's job cancelled, the entry released and deleted
  // with its actor by a job of the loading thread.
  void ReleaseAllCharas();
  // Each frame: loaded entries stepped, unwanted ones deleted (or their loads put back).
  void UpdateCharaEntries(float dt);
  // The model part of a selection: a recorded monster's chara requested, an unrecorded one's
  // picture cleared; the view fades out first when a monster was shown before.
  void SelectModel(const char* name, bool recorded);
  void UpdateModelView(float dt);
  // The width of the model's screen for a game screen: at most 16:9 of the height, even.
  static int32_t ModelScreenWidth(int32_t width, int32_t height);
  // The picture's 11 x 11 grid: positions (3 floats), uvs (2) and colours (4) a vertex, 600 indices.
  static void BuildPictureMesh(float* positions, float* uvs, float* colors, uint16_t* indices);

  vrx::ui::Item* GetInfos() const { return infos_; }
  int32_t GetScreen() const { return screen_; }
  const char* GetSelectedName() const { return selectedName_; }
  const vrx::Array<CharaEntry*>& GetCharaEntries() const { return charaEntries_; }
  int32_t GetModelState() const { return modelMachine.GetCurrentState(); }
  const vrx::Tween<vmath::Quat>& GetRotation() const { return rotation_; }
  float GetDefaultDistance() const { return defaultDistance_; }
  float GetMinDistance() const { return minDistance_; }
  float GetMaxDistance() const { return maxDistance_; }

 protected:
  bool IsBuilt() const override { return built_; }

 private:
  // The child (or, anywhere, the descendant) of that name; null with "BattleNote: layout item
  // missing (%s)" logged once per name, or quietly below a parent that is missing itself.
  vrx::ui::Item* Need(vrx::ui::Item* parent, const char* name, bool anywhere = false);

  void QueueCharaLoad(CharaEntry* entry);
  void ApplyPictureMesh();
  static void StateLoadModel(BattleNote* self, float dt);
  static void StateFadeIn(BattleNote* self, float dt);
  static void StateView(BattleNote* self, float dt);
  static void StateFadeOut(BattleNote* self, float dt);

  vrx::ui::Item* infos_ = nullptr;
  vrx::ui::VertexSprite* vertexSprite_ = nullptr;
  // ---- Model view ----
  vrx::Array<CharaEntry*> charaEntries_;
  vrx::StateMachine<BattleNote, kModelStateCount> modelMachine;
  const char* selectedName_ = nullptr;
  int32_t screen_ = -1;
  float defaultDistance_ = 0.0f;
  float minDistance_ = 0.0f;
  float maxDistance_ = 0.0f;
  vrx::Tween<vmath::Quat> rotation_;
  // The screen could not be made: logged once until one is.
  bool screenRefusedLogged_ = false;
  int32_t selection_;
  bool built_ = false;
  // The names of the missing layout items already logged.
  vrx::Array<const char*> missingLogged_;
};

inline constexpr char kMessageLayoutItemMissing[] = "BattleNote: layout item missing (%s)";
inline constexpr char kMessageNoModelScreen[] = "BattleNote: no off-screen screen for the model (%d x %d)";

}  // namespace tenvo::notemenu
