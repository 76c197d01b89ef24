// The notebook's monster page: the recorded monsters of one category at a time behind category
// tabs, and for the monster under the cursor its record (name, numbers computed as a battle sets
// the monster up, weaknesses, ailment resistances, drops and memo; notemenu_battle_record.cpp)
// and its live model (notemenu_battle_model.cpp): a menu chara loaded on the loading thread,
// drawn alone into an off-screen screen shown through a soft-edged picture, faded out and in on
// every selection, turned, tilted, zoomed and reset by the player.
#pragma once

#include <atomic>
#include <cstdint>

#include <functional>

#include "core/math/vrx_tween.h"
#include "core/templates/vrx_array.h"
#include "core/templates/vrx_state_machine.h"
#include "notemenu/notemenu_note_page.h"
#include "platform/vectormath/vectormath.h"
#include "ui/list/ui_list_menu.h"

namespace vrx::ui {
class Item;
class VertexSprite;
}  // namespace vrx::ui

namespace tenvo::chara {
class Actor;
}
namespace tenvo::datatable {
struct NoteMonsRecordData;
struct StatusParam;
}

namespace tenvo::notemenu {

// The monster page's remembered selection: page record 1 of the play data.
struct MonsterNoteMemory {
  static constexpr uint32_t kRecord = 1;
  uint8_t valid;  // written 1, not read
  uint8_t category;
  uint8_t reserved[2];
  int32_t row;
};
static_assert(sizeof(MonsterNoteMemory) == 8);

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

  static constexpr uint32_t kBossStrip = 0x200;
  static constexpr int32_t kVisibleRows = 14;
  static constexpr float kRowPitch = 55.0f;
  static constexpr float kScrollBarLength = 825.0f;
  static constexpr float kScrollThumbMin = 10.0f;

  // A category tab: its item (a copy of the strip's template) and the category id.
  class TabItem : public NoteTabItem {
   public:
    TabItem(vrx::ui::Item* tabItem, uint8_t id, const char* name, const char* ruby);
    uint8_t categoryId;
  };

  // A monster row: its item, the monster, its place in the sorted list and its picture.
  class ListItem : public NoteListRow {
   public:
    enum ImageState : int32_t { kImageIdle = 0, kImageLoad = 1 };
    ListItem(vrx::ui::Item* rowItem, const char* name, int32_t recordNumber, bool unrecorded);
    void OnFocus() override;
    void OnUnfocus() override;
    // The row picture's machine, run every frame by the list.
    void UpdateImage(float dt);

    const char* name;
    bool bossStrip = false;
    int32_t index = 0;
    int32_t recordNumber;
    vrx::StateMachine<ListItem, 2> imageMachine;
    NoteImageLoader image;
    vrx::ui::Item* atIcon = nullptr;
    bool unrecorded;

   private:
    static void StateLoadImage(ListItem* self, float dt);
  };

  // The monster list on "list_root" with its category strip.
  class ListMenu : public ui::ListMenuBase {
   public:
    using Callback = std::function<void()>;
    // Binds the list to `listRoot`, builds the tabs and the rows of the remembered selection.
    ListMenu(vrx::ui::Item* listRoot, const MonsterNoteMemory& memory, Callback onChanged);
    void Update(float dt) override;
    void OnNotify(int32_t kind) override;
    // The tabs of the categories with a listed, recorded monster; the tab of `categoryId` (else the
    // first) current.
    void BuildTabs(int32_t categoryId);
    // The category's listed monsters in record-number order; the row of `rowIndex` (else the
    // first) under the cursor.
    void BuildList(int32_t categoryId, int32_t rowIndex);
    TabItem* GetCurrentTab() const;
    ListItem* GetCursorRow() const { return static_cast<ListItem*>(GetCursorItem()); }
    void ShowScrollArrow();

    vrx::ui::Item* cursor = nullptr;
    vrx::ui::Item* scrollArrow = nullptr;
    vrx::ui::Item* buttonLeft = nullptr;
    vrx::ui::Item* buttonRight = nullptr;
    Callback callback;

   private:
    vrx::ui::Item* tabRoot_ = nullptr;
    vrx::ui::Item* rowTemplate_ = nullptr;
    vrx::ui::Item* scrollBar_ = nullptr;
  };

  BattleNote(NoteMenu* notebook, int32_t selection);
  ~BattleNote() override;

  void Update(float dt) override;
  // Registers the page's layout (on the loading thread).
  void LoadResources() override;
  // The record and model of the row under the cursor, and a page turn on a change of category.
  void ShowRecord();
  ListMenu* GetList() const { return list_; }
  // Whether a monster's row is shown as recorded: its notebook entry has the recorded bit.
  static bool IsRecorded(const datatable::NoteMonsRecordData& record);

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

  static void StateSetup(NotePage* page, float dt);
  static void StateIn(NotePage* page, float dt);
  static void StateMain(NotePage* page, float dt);
  static void StateOut(NotePage* page, float dt);
  void QueueCharaLoad(CharaEntry* entry);
  void ApplyPictureMesh();
  static void StateLoadModel(BattleNote* self, float dt);
  static void StateFadeIn(BattleNote* self, float dt);
  static void StateView(BattleNote* self, float dt);
  static void StateFadeOut(BattleNote* self, float dt);

  vrx::ui::Item* infos_ = nullptr;
  vrx::ui::VertexSprite* vertexSprite_ = nullptr;
  ListMenu* list_ = nullptr;  // owned
  int32_t lastRow_ = 0;
  int32_t lastCategory_ = 0;
  bool lastTurnBack_ = false;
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
