/*
 * Lays out a character's status panel from a cloned template, stacking only the blocks asked for,
 * and fills it from the roster record in the save data. Create comes first, as it makes the gauges
 * and parameter rows that the later calls write to. SetChara then shows one character and keeps a
 * copy of the record as baseStatus. UpdateParams shows either the live record or, for a
 * comparison, that copy recalculated and coloured against the live values.
 */
#include "ui/panels/ui_status_panel.h"

#include <algorithm>
#include <cstdint>

#include "core/debug/debug_print.h"
#include "core/ui/ui_circle.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_number.h"
#include "core/ui/ui_sprite.h"
#include "core/ui/ui_text.h"
#include "core/math/vrx_math.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/text/datatable_name.h"
#include "platform/vectormath/vectormath.h"
#include "savedata/savedata_manager.h"
#include "ui/panels/ui_gauge.h"
#include "ui/list/ui_item_access.h"
#include "ui/list/ui_item_size.h"

namespace tenvo::ui {
namespace {

constexpr uint32_t kPanelLayoutGroup = 4;
constexpr float kFirstBlockY = 77.0f;
constexpr float kBarBlockHeight = 34.0f;
constexpr float kExpBlockHeight = 70.0f;
constexpr float kSeparatorHeight = 20.0f;
constexpr float kPanelWindowMargin = 60.0f;
constexpr float kLabelHeight = 40.0f;
// The parameter block: two columns of four lines, SPD on a fifth, then four full lines.
constexpr float kRightColumnX = 155.0f;
constexpr float kColumnLinePitch = 35.0f;
// Directly below the four paired lines: 4 times the pitch of 35.
constexpr float kSpdLineY = 140.0f;
constexpr float kFullLineY[4] = {185.0f, 220.0f, 255.0f, 290.0f};
constexpr uint32_t kFirstFullLineRow = 9;
// This index and the first full line's index follow the value order in GetParamValue; a change
// there must be carried over here and to the label table.
constexpr uint32_t kSpdRow = 8;
constexpr float kSplitWidth = 260.0f;
constexpr float kSplitX = 25.0f;
constexpr float kNameX = 45.0f;
constexpr float kNumberX = 248.0f;
constexpr float kPercentX = 265.0f;
// The label row of each parameter row's "name" image.
constexpr int32_t kParamLabels[StatusPanel::kParamRowCount] = {0, 1, 2, 3, 5, 4, 6, 7, 8, 9, 10, 11, 12};

const vmath::Vector3 kPanelWhite(1.0f, 1.0f, 1.0f);
const vmath::Vector3 kPanelFullColor(255.0f / 255.0f, 235.0f / 255.0f, 59.0f / 255.0f);
const vmath::Vector3 kPanelIncreaseColor(0.0f, 254.0f / 255.0f, 136.0f / 255.0f);
const vmath::Vector3 kPanelDecreaseColor(226.0f / 255.0f, 67.0f / 255.0f, 67.0f / 255.0f);

vrx::ui::Number* FindPanelNumber(vrx::ui::Item* within, const char* name) {
  return FindNamedItemOfKind<vrx::ui::Number>(within, name, vrx::ui::kNumberTypeHash);
}

// A template may lack a number, in which case nothing is shown for it.
void ShowPanelNumber(vrx::ui::Number* number, int32_t value, const vmath::Vector3& color) {
  if (number == nullptr) return;
  number->SetValue(value);
  number->color.Set(color);
}

// Green when the shown value is above the one it is compared with, red below, else white.
vmath::Vector3 PanelCompareColor(int32_t current, int32_t shown) {
  // With 50 now and 60 shown the number turns green; with 40 shown it turns red.
  if (current < shown) return kPanelIncreaseColor;
  if (shown < current) return kPanelDecreaseColor;
  return kPanelWhite;
}

// Places an item at once at (x, y), keeping z.
void PlacePanelItem(vrx::ui::Item* item, float x, float y) {
  if (item == nullptr) return;
  item->translation.Set(vmath::Vector3(x, y, item->translation.current.z));
}

void PlacePanelItemAtY(vrx::ui::Item* item, float y) {
  // The test is needed here too, because the item's own x is read before PlacePanelItem gets to
  // check for null.
  if (item != nullptr) PlacePanelItem(item, item->translation.current.x, y);
}

void PlacePanelItemAtX(vrx::ui::Item* item, float x) {
  if (item != nullptr) PlacePanelItem(item, x, item->translation.current.y);
}

void HidePanelItem(vrx::ui::Item* item) {
  if (item != nullptr) item->SetHidden(true);
}

const battle::Status* FindPanelRoster(int32_t charaId) {
  savedata::Manager* save = savedata::Manager::GetInstance();
  return save != nullptr ? save->FindCharaRecord(static_cast<uint16_t>(charaId)) : nullptr;
}

// A bar block: current and maximum numbers and the gauge, shown at once.
void ShowBarBlock(vrx::ui::Item* blockRoot, HPGauge* gauge, int32_t value, int32_t max) {
  // A null gauge means that Create left this block out, so its hidden numbers are not touched
  // either.
  if (gauge == nullptr) return;
  // A full bar shows its current number in the full colour, as at 120 of 120. A value and maximum
  // of 0 also count as full.
  ShowPanelNumber(FindPanelNumber(blockRoot, "current_num"), value, value == max ? kPanelFullColor : kPanelWhite);
  ShowPanelNumber(FindPanelNumber(blockRoot, "max_num"), max, kPanelWhite);
  gauge->SetMax(static_cast<float>(max));
  gauge->SetValue(static_cast<float>(value), 0.0f);
}

}  // namespace

StatusPanel::~StatusPanel() {
  // The gauges are separate objects that point into the item tree without owning it, so they are
  // deleted here, before the tree they refer to.
  delete hpGauge;
  delete epGauge;
  delete cpGauge;
  // Once attached to a parent the tree is that parent's to destroy.
  if (root != nullptr && root->parent == nullptr) delete root;
  // The template's id goes with the panel, so that the page that made it can register it again.
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  // An id of 0 means that no layout was registered for this panel.
  if (layoutId != 0 && ui != nullptr) ui->UnregisterLayout(layoutId);
}

// The position in this array is the row number used throughout the panel: 0 to 7 are the paired
// columns, 8 the single line and 9 to 12 the percentages. A row past the end reads as 0.
int32_t StatusPanel::GetParamValue(const battle::Status& status, uint32_t row) {
  const int32_t values[kParamRowCount] = {status.str, status.def,      status.ats,      status.adf,
                                          status.dex, status.agl,      status.mov,      status.range,
                                          status.spd, status.accuracy, status.critical, status.evasion,
                                          status.magicEvasion};
  return row < kParamRowCount ? values[row] : 0;
}

bool StatusPanel::Create(int32_t flags) {
  panelFlags = flags;
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  vrx::ui::Layout* layout = ui != nullptr ? ui->CreateLayout(layoutId, kPanelLayoutGroup, false) : nullptr;
  // The panel works on its own copy of the tree, so the layout can be released straight away.
  vrx::ui::Item* copy = layout != nullptr && layout->root != nullptr ? ui->CloneItem(layout->root, true) : nullptr;
  if (layout != nullptr) ui->ReleaseLayout(layout);
  // Checked before anything old is deleted, so the earlier item tree and gauges survive a failed
  // call.
  if (copy == nullptr) {
    VRX_LOG(3, kMessageStatusPanelNoLayout, static_cast<int>(layoutId));
    return false;
  }
  // A panel built again starts afresh.
  if (root != nullptr && root->parent == nullptr) delete root;
  delete hpGauge;
  delete epGauge;
  delete cpGauge;
  // The pointers must be cleared because only the shown blocks get a new gauge below, and a
  // non-null gauge is what marks a bar block as shown later on.
  hpGauge = epGauge = nullptr;
  cpGauge = nullptr;
  // Reset with the tree, since the old rows were deleted with it and must not be written to if the
  // parameter block is now left out.
  paramRowCount = 0;
  root = copy;
  root->flags |= vrx::ui::kItemFlagAlphaFromParent;
  // A missing item is logged but does not stop the build; the placing and hiding helpers accept
  // the null it returns.
  auto need = [this](const char* name) {
    vrx::ui::Item* item = FindNamedItem(root, name);
    if (item == nullptr) VRX_LOG(3, kMessageStatusPanelMissingItem, static_cast<int>(layoutId), name);
    return item;
  };
  windowItem = need("window");
  levelRoot = need("level_root");
  vrx::ui::Item* hpRoot = need("hp_root");
  vrx::ui::Item* epRoot = need("ep_root");
  vrx::ui::Item* cpRoot = need("cp_root");
  vrx::ui::Item* expRoot = need("exp_root");
  vrx::ui::Item* param = need("param");

  // The level block has a fixed place, so it is only hidden and takes no part in the stacking.
  if ((flags & kBlockLevel) == 0) HidePanelItem(levelRoot);
  float y = kFirstBlockY;
  // Places a shown block at the running y and moves y past it, while a hidden block takes no
  // space. With only HP and CP, HP lands at 77, CP at 111 and the next block at 145.
  auto stack = [&y, flags](vrx::ui::Item* block, int32_t bit, float height) {
    if ((flags & bit) == 0) {
      HidePanelItem(block);
      return false;
    }
    PlacePanelItemAtY(block, y);
    y += height;
    return true;
  };
  auto makeGauge = [](HPGauge* gauge, vrx::ui::Item* blockRoot) {
    gauge->root = blockRoot;
    gauge->bar = FindNamedItemOfKind<vrx::ui::Sprite>(blockRoot, "gauge", vrx::ui::kSpriteTypeHash);
    return gauge;
  };
  // The result of stack decides whether a gauge exists at all, so a block that is switched off
  // leaves its pointer null.
  if (stack(hpRoot, kBlockHp, kBarBlockHeight)) hpGauge = makeGauge(new HPGauge(), hpRoot);
  if (stack(epRoot, kBlockEp, kBarBlockHeight)) epGauge = makeGauge(new HPGauge(), epRoot);
  if (stack(cpRoot, kBlockCp, kBarBlockHeight)) {
    cpGauge = new CPGauge();
    // The helper returns a plain HPGauge pointer, which cannot be assigned to cpGauge, so the
    // object is created first and the result ignored.
    makeGauge(cpGauge, cpRoot);
    cpGauge->upperBar = FindNamedItemOfKind<vrx::ui::Sprite>(cpRoot, "max_gauge", vrx::ui::kSpriteTypeHash);
  }
  // The experience block shows only numbers, so it needs no gauge.
  stack(expRoot, kBlockExp, kExpBlockHeight);

  float paramHeight = 0.0f;
  vrx::ui::Item* separator = FindNamedItem(root, "param_separator");
  if ((flags & kBlockParams) != 0) {
    // The separator divides the parameters from the blocks above them, so it is dropped when none
    // of those is shown. The level block does not count, as it is not part of the stack.
    if ((flags & (kBlockExp | kBlockHp | kBlockEp | kBlockCp)) != 0 && separator != nullptr) {
      separator->SetHidden(false);
      PlacePanelItemAtY(separator, y);
      y += kSeparatorHeight;
    } else {
      HidePanelItem(separator);
    }
    PlacePanelItemAtY(param, y);
    paramHeight = BuildParamRows(param);
  } else {
    HidePanelItem(separator);
    HidePanelItem(param);
  }
  // With every block shown, y reaches 77 + 3 * 34 + 70 + 20 = 269; the parameters add 290 and the
  // margin 60, for a height of 619. Without the parameters and their separator it is 309.
  ResizeItem(windowItem, -1.0f, paramHeight + y + kPanelWindowMargin);
  return true;
}

// Clones one row per parameter under the block and returns the y of the last line, which Create
// adds to the window's height. Without a UI manager or a row template it builds nothing and
// returns 0.
float StatusPanel::BuildParamRows(vrx::ui::Item* param) {
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  vrx::ui::Item* rowTemplate = FindNamedItem(param, "item_template");
  if (ui == nullptr || rowTemplate == nullptr) return 0.0f;
  const float templateX = rowTemplate->translation.current.x;
  for (uint32_t i = 0; i < kParamRowCount; ++i) {
    vrx::ui::Item* row = ui->CloneItem(rowTemplate, true);
    if (row == nullptr) return 0.0f;
    row->SetHidden(false);
    if (auto* label = FindNamedItemOfKind<vrx::ui::Sprite>(row, "name", vrx::ui::kSpriteTypeHash)) {
      // The labels are stacked in one texture, 40 apart, and each clone starts from the template's
      // own rectangle. Row 4 uses label 5 and so moves down by 200.
      label->textureRect.y += static_cast<float>(kParamLabels[i]) * kLabelHeight;
    }
    // As children of the block, the rows move and hide with it and are deleted with the panel's
    // tree.
    param->AddChild(row, nullptr);
    if (i < kSpdRow) {
      PlacePanelItem(row, i % 2 == 0 ? templateX : kRightColumnX, kColumnLinePitch * static_cast<float>(i / 2));
    } else if (i == kSpdRow) {
      PlacePanelItem(row, templateX, kSpdLineY);
    } else {
      // Row 9 takes the first entry, 185, and row 12 the last, 290.
      PlacePanelItem(row, templateX, kFullLineY[i - kFirstFullLineRow]);
      vrx::ui::Item* split = FindNamedItem(row, "split");
      // A full line spans both columns, so its divider is widened and its name, number and percent
      // sign are moved from their narrow-column places.
      ResizeItem(split, kSplitWidth, -1.0f);
      PlacePanelItemAtX(split, kSplitX);
      PlacePanelItemAtX(FindNamedItem(row, "name"), kNameX);
      PlacePanelItemAtX(FindNamedItem(row, "num"), kNumberX);
      PlacePanelItemAtX(FindNamedItem(row, "%"), kPercentX);
    }
    // Only the full lines are percentages.
    if (i < kFirstFullLineRow) HidePanelItem(FindNamedItem(row, "%"));
    paramRows[i].row = row;
    // Raised row by row, so that it counts only rows that exist; the loops that fill in values are
    // bounded by it.
    paramRowCount = i + 1;
  }
  return kFullLineY[3];
}

// Needs a panel already built by Create. A character without a roster record still gets its name,
// but the numbers and gauges are left as they were.
void StatusPanel::SetChara(int32_t newCharaId) {
  charaId = newCharaId;
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::NameTable* names = tables != nullptr ? tables->GetNameTable() : nullptr;
  const datatable::NameTableData* nameRow = names != nullptr ? names->FindData(static_cast<uint32_t>(charaId)) : nullptr;
  auto* name = FindNamedItemOfKind<vrx::ui::Text>(FindNamedItem(root, "name_root"), "name", vrx::ui::kTextTypeHash);
  if (name != nullptr && nameRow != nullptr && nameRow->name != nullptr) name->SetText(nameRow->name);

  const battle::Status* status = FindPanelRoster(charaId);
  if (status != nullptr) {
    if ((panelFlags & kBlockLevel) != 0) {
      ShowPanelNumber(FindPanelNumber(levelRoot, "level_num"), status->level, kPanelWhite);
      const int32_t levelStart = status->GetLevelExp(status->level);
      // Widened to 64 bits so that the subtraction cannot overflow. With a level starting at 1000,
      // the next at 1500 and 1200 earned, the span is 500 and the share 0.4.
      const int64_t span = int64_t{status->GetLevelExp(status->level + 1)} - levelStart;
      // At the level cap there is no next level: the ring is full.
      float share = span > 0 ? static_cast<float>(int64_t{status->exp} - levelStart) / static_cast<float>(span) : 1.0f;
      // Experience outside the level's span (a record edited by hand) draws an empty or full ring.
      share = std::clamp(share, 0.0f, 1.0f);
      if (auto* ring = FindNamedItemOfKind<vrx::ui::Circle>(levelRoot, "gauge", vrx::ui::kCircleTypeHash)) {
        // The ring is drawn by its begin angle in radians: a share of 0.4 gives 0.8 pi and a full
        // ring 2 pi. Only the first of the four values carries data.
        const float begin[4] = {2.0f * vrx::kPi * share, 0.0f, 0.0f, 0.0f};
        ring->SetAnimationValue(vrx::ui::kTargetCircleBeginAngle, begin);
      }
    }
    // These calls need no test of the panel flags, because a block left out has a null gauge.
    ShowBarBlock(FindNamedItem(root, "hp_root"), hpGauge, status->hp, status->maxHp);
    ShowBarBlock(FindNamedItem(root, "ep_root"), epGauge, status->ep, status->maxEp);
    ShowBarBlock(FindNamedItem(root, "cp_root"), cpGauge, status->cp, status->maxCp);
    if ((panelFlags & kBlockExp) != 0) {
      vrx::ui::Item* expRoot = FindNamedItem(root, "exp_root");
      ShowPanelNumber(FindPanelNumber(FindNamedItem(expRoot, "exp"), "num"), status->exp, kPanelWhite);
      ShowPanelNumber(FindPanelNumber(FindNamedItem(expRoot, "next"), "num"), status->GetNextLevelExp(), kPanelWhite);
    }
    // Without a comparison the last argument is ignored and the numbers are white.
    for (uint32_t i = 0; i < paramRowCount; ++i) SetParamValue(i, GetParamValue(*status, i), false, 0);
  }
  SaveBaseStatus();
}

// Takes a full copy, so later changes to the roster record do not reach it. Without a record the
// previous copy stays.
void StatusPanel::SaveBaseStatus() {
  if (const battle::Status* status = FindPanelRoster(charaId)) baseStatus = *status;
}

void StatusPanel::SetParamValue(uint32_t row, int32_t value, bool compare, int32_t other) {
  // Guards against rows past those that were built, including when the parameter block was left
  // out and the count is 0.
  if (row >= paramRowCount) return;
  ParamRow& entry = paramRows[row];
  // In a comparison the other value is displayed and `value` only decides its colour: 50 against
  // 60 shows a green 60.
  entry.shown = compare ? other : value;
  ShowPanelNumber(FindPanelNumber(entry.row, "num"), entry.shown, compare ? PanelCompareColor(value, other) : kPanelWhite);
  if (row >= kFirstFullLineRow) {
    if (vrx::ui::Item* percent = FindNamedItem(entry.row, "%")) percent->SetHidden(false);
  }
}

// Redraws the parameters and the HP and EP maxima only; current values, gauge bars, level and
// experience keep what SetChara showed.
void StatusPanel::UpdateParams(bool compare) {
  const battle::Status* status = FindPanelRoster(charaId);
  if (status == nullptr) return;
  // The recalculation runs on the panel's own copy, so a preview leaves the roster record
  // unchanged. It must come before the values are read below.
  if (compare) baseStatus.UpdateParams(0, true);
  const battle::Status& shown = compare ? baseStatus : *status;
  for (uint32_t i = 0; i < paramRowCount; ++i) {
    // The live value is passed as the reference in both cases; the value from the copy counts only
    // when comparing.
    SetParamValue(i, GetParamValue(*status, i), compare, GetParamValue(baseStatus, i));
  }
  const vmath::Vector3 hpColor = compare ? PanelCompareColor(status->maxHp, shown.maxHp) : kPanelWhite;
  const vmath::Vector3 epColor = compare ? PanelCompareColor(status->maxEp, shown.maxEp) : kPanelWhite;
  // The gauge pointer again tells whether the block is shown, so a hidden block's number is
  // skipped.
  if (hpGauge != nullptr) ShowPanelNumber(FindPanelNumber(FindNamedItem(root, "hp_root"), "max_num"), shown.maxHp, hpColor);
  if (epGauge != nullptr) ShowPanelNumber(FindPanelNumber(FindNamedItem(root, "ep_root"), "max_num"), shown.maxEp, epColor);
}

}  // namespace tenvo::ui
