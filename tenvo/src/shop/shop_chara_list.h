// The shop's party list beside the goods: a column of faces that marks who wears the focused piece,
// greys out who cannot use it and shows, per member, how fifteen parameters would change with it
// (ExpectStatus, on a copy of the member's roster status: a preview never touches the saved
// record). While the screen lets the player pick who receives a bought piece, the list takes the
// decision and the cancel and hands them back as its result.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "battlestatus/battlestatus_record.h"
#include "ui/list/ui_list_menu.h"

namespace vrx {
class Texture;
}
namespace vrx::ui {
class Item;
}
namespace tenvo::datatable {
struct ItemTableData;
}
namespace tenvo::ui {
class CharaResourceHolder;
namespace plugin {
class BlinkColor;
}
}  // namespace tenvo::ui

namespace tenvo::shop {

// Whether chara `chrId` may wear or set the item: its restriction, name and status rows, and the
// status row's attribute bits the item asks for (the item manager's wear test).
bool CanCharaEquip(uint32_t chrId, const datatable::ItemTableData* item);
// The accessory slot (3 or 4) a piece goes to on a chara wearing e3 and e4 there: the slot beside
// the one that already holds the piece, else the first empty one, else slot 3.
uint32_t ChooseAccessorySlot(uint32_t e3, uint32_t e4, uint32_t item);
// The width of a row's frame for the number of comparison lines it shows.
float ExpectFrameWidth(int32_t lines);

// A member's comparison block ("expect_status"): six lines of a parameter label, the current and
// the expected value.
class ExpectStatus {
 public:
  static constexpr uint32_t kParamCount = 15;
  static constexpr uint32_t kLineCount = 6;
  // The first parameter shown with a percent sign.
  static constexpr uint32_t kFirstPercentParam = 11;

  ExpectStatus(vrx::ui::Item* blockRoot, int32_t chara);

  // The fifteen parameters of a status: max HP, max EP, STR, DEF, ATS, ADF, SPD, MOV, DEX, AGL,
  // range, then accuracy, evasion, magic evasion and critical as the combat entity reports them.
  static void ReadParams(const battle::Status& status, int32_t out[kParamCount]);
  // The item's bonus field for parameter `param`; 0 for the range, which has none.
  static int32_t GetItemBonus(const datatable::ItemTableData& item, uint32_t param);
  // The text key of parameter `param`'s label.
  static const char* GetLabelKey(uint32_t param);

  // The current values from the roster record (kept when the chara has none).
  void ReadCurrent();
  // The work copy becomes the roster record (kept when the chara has none).
  void ResetWork();
  // Equips (or sets) the item in the work copy at `slot`, recomputes it and fills the lines that
  // differ or that the item raises, in parameter order, six at most; returns how many it used. An
  // equipment slot of 10 or more changes nothing; a quartz slot outside 0-5 is refused with a log
  // and shows nothing.
  int32_t Compare(const datatable::ItemTableData& item, int32_t slot);
  void HideLines();

  vrx::ui::Item* root = nullptr;
  vrx::ui::Item* lines[kLineCount] = {};
  int32_t chrId = 0;
  battle::Status work;
  int32_t current[kParamCount] = {};
  int32_t expected[kParamCount] = {};
  // The parameter each used line shows, and how many lines the last comparison used.
  uint32_t shownParams[kLineCount] = {};
  int32_t shownCount = 0;
};

class CharaList {
 public:
  static constexpr int32_t kVisibleRows = 4;
  static constexpr float kRowPitch = 140.0f;
  enum Result : uint32_t { kResultNone = 0, kResultCancelled = 1, kResultDecided = 2 };
  // The pad codes that scroll the list while it compares.
  static constexpr int32_t kScrollUpCode = 285;
  static constexpr int32_t kScrollDownCode = 287;

  // One member's row: face, worn mark and comparison block.
  class ListMenuItem : public ui::ListMenuItem {
   public:
    // Takes the row root.
    ListMenuItem(vrx::ui::Item* rowRoot, int32_t chara, vrx::Texture* faceTexture);
    ~ListMenuItem() override;
    ListMenuItem(const ListMenuItem&) = delete;
    ListMenuItem& operator=(const ListMenuItem&) = delete;

    vrx::ui::Item* GetItem() override { return root; }
    void OnFocus() override;
    void OnUnfocus() override;

    // Marks, usability and comparison of the item at `slot` (-1: the row chooses); none or an
    // item the chara neither wears nor sets turns the row grey.
    void SetPreviewItem(const datatable::ItemTableData* item, int32_t slot);
    // Back to neutral: usable, no block, the narrow frame, no mark.
    void ClearPreview();
    bool IsGreyed() const { return (flags & kFlagGreyed) != 0; }

    vrx::ui::Item* root = nullptr;
    int32_t chrId = 0;
    vrx::Texture* face = nullptr;
    std::unique_ptr<ExpectStatus> expect;
    vrx::ui::Item* frameWindow = nullptr;
    vrx::ui::Item* charaFace = nullptr;
    vrx::ui::Item* equiped = nullptr;
    ui::plugin::BlinkColor* blink = nullptr;  // owned by charaFace
    // What the last preview showed: the marks and the number of comparison lines.
    bool worn = false;
    int32_t shownLines = 0;

   private:
    void SetFrameWidth(float width);
  };

  class ListMenu : public ui::ListMenuBase {
   public:
    // One row per listed member of the current party.
    void SetupParty(ui::CharaResourceHolder* faces);
    // One row for chara `chrId` (0xFFFF: the first party member).
    void SetupSingle(ui::CharaResourceHolder* faces, uint32_t chrId);
    void ClearPreview();
    void OnNotify(int32_t kind) override;
    ListMenuItem* GetRow(int32_t index) const;
    ListMenuItem* GetCursorRow() const { return GetRow(cursorIndex); }

    std::function<void()> onCursorMoved;

   private:
    void AddRow(ui::CharaResourceHolder* faces, uint32_t chrId);
  };

  CharaList(vrx::ui::Item* listRoot, std::function<void()> cursorCallback);
  CharaList(const CharaList&) = delete;
  CharaList& operator=(const CharaList&) = delete;

  // Binds the list, fills it with the party and opens it without input; false without a root.
  bool Create(ui::CharaResourceHolder* images);
  void Update(float dt);
  // The cursor to the first member who may wear the item; nothing when none may.
  void FocusFirstEquippable(const datatable::ItemTableData* item);
  // Party mode: rebuilt whenever it is entered.
  void ShowParty();
  // Single mode for one chara: rebuilt only when the mode or the chara changes.
  void ShowSingle(uint32_t chrId);
  // Every row compares worn equipment and quartz at `slot`; any other item clears the rows.
  void ComparePreview(const datatable::ItemTableData* item, int32_t slot);
  // Input on or off; on focuses the cursor row and clears a result left over.
  void SetInput(bool on);
  // The chr id of the cursor row; 0xFFFF without rows.
  uint32_t GetCursorChara() const;

  vrx::ui::Item* root = nullptr;
  vrx::ui::Item* scrollArrow = nullptr;
  ListMenu list;
  bool inputOn = false;
  bool compareMode = false;
  uint32_t result = kResultNone;
  uint32_t singleMode = 0;
  uint32_t singleChara = 0xFFFF;
  ui::CharaResourceHolder* faces = nullptr;
  std::function<void()> onCursorMoved;
};

inline constexpr char kMessageBadQuartzSlot[] = "shop: quartz slot %d is outside 0-5; no preview";

}  // namespace tenvo::shop
