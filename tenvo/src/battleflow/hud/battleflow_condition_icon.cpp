// The condition icon row's presentation (declared with the HUD slot records in battle/): its
// layout instance and slots, the two rows with their scrolling and cross-fade, and its placement.
#include <algorithm>
#include <cstdint>

#include "battle/combat/battle_condition.h"
#include "battle/manager/battle_hud_slot.h"
#include "battle/combat/battle_object.h"
#include "chara/actor/chara_actor.h"
#include "core/debug/debug_print.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_number.h"
#include "core/ui/ui_sprite.h"
#include "datatable/chara/datatable_battle.h"
#include "datatable/manager/datatable_manager.h"
#include "platform/vectormath/vectormath.h"

namespace tenvo::battle {

namespace {

constexpr uint32_t kCondIconRootFlags = 0x1010;
// The condition group whose types the widget modes show, in the order in which the table lists
// them.
constexpr uint32_t kCondIconGroupListed = 5;
// Level marks are icon ids counted from here by level, with the shift below added for upper-letter
// conditions.
constexpr uint32_t kCondIconLevelBase = 302;
constexpr uint32_t kCondIconUpperLevelShift = 3;
// Condition types 15 to 18, both ends included, are drawn dimmed while they are not effective.
constexpr uint32_t kCondIconFadingFirst = 15;
constexpr uint32_t kCondIconFadingLast = 18;
// Vertical distance of the row from its gauge; the larger one below applies while the sub gauge is
// visible.
constexpr float kCondIconGaugeOffset = 20.0f;
constexpr float kCondIconGaugeSubOffset = 35.0f;
constexpr uint32_t kCondIconHiddenCharaFlags = 0x3;

// The type hash is compared before the cast, so an item of that name but another type gives null,
// just as a missing one does. The users of the slot parts test for null.
template <typename T>
T* CondIconChild(vrx::ui::Item* parent, const char* name, uint32_t typeHash) {
  vrx::ui::Item* item = parent != nullptr ? parent->Find(name, vrx::ui::kFindWholeTree, false) : nullptr;
  return item != nullptr && item->GetTypeHash() == typeHash ? static_cast<T*>(item) : nullptr;
}

// Points into the owner's battle object and is fetched anew on each Update rather than stored.
const ConditionList* CondIconConditions(const chara::Actor* owner) {
  return owner != nullptr && owner->battleObject != nullptr ? &owner->battleObject->conditions : nullptr;
}

}  // namespace

ConditionIconList::~ConditionIconList() { Destroy(); }

// Clones one template icon into each slot under a root of its own. That root hangs under the given
// parent, or under the layout's root without one. On failure the row has no root, and Update then
// does nothing.
bool ConditionIconList::Create(chara::Actor* newOwner, int32_t newMode, vrx::ui::Item* parent) {
  // Frees the items of an earlier Create, so the row can be created again.
  Destroy();
  owner = newOwner;
  mode = newMode;
  refresh = 1;
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  layout = ui != nullptr ? ui->CreateLayout(kLayoutId, kGroups, true) : nullptr;
  vrx::ui::Item* source =
      layout != nullptr && layout->root != nullptr ? layout->root->Find("condition_icon", vrx::ui::kFindWholeTree, false)
                                                   : nullptr;
  if (source == nullptr) {
    VRX_LOG(2, "condition icons: layout %d has no \"condition_icon\"; the row stays empty", kLayoutId);
    // Releases a layout that was created but lacks the template.
    Destroy();
    return false;
  }
  root = new vrx::ui::NullItem();
  root->name = "ConditionIconRendererRoot";
  root->flags |= kCondIconRootFlags;
  (parent != nullptr ? parent : layout->root)->AddChild(root, nullptr);
  for (Slot& slot : slots) {
    slot.root = ui->CloneItem(source, true);
    if (slot.root == nullptr) continue;
    slot.root->name = "ConditionIconRoot";
    slot.root->StartScale(vmath::Vector3(kSlotScale, kSlotScale, kSlotScale), 0.0f, vrx::kEasingLinear);
    // A slot stays hidden until SetIcon gives it a condition.
    slot.root->SetHidden(true);
    root->AddChild(slot.root, nullptr);
    slot.icon = CondIconChild<vrx::ui::Sprite>(slot.root, "icon", vrx::ui::kSpriteTypeHash);
    slot.levelMark = CondIconChild<vrx::ui::Sprite>(slot.root, "level_mark", vrx::ui::kSpriteTypeHash);
    slot.count = CondIconChild<vrx::ui::Number>(slot.root, "count", vrx::ui::kNumberTypeHash);
    if (slot.levelMark != nullptr) slot.levelMark->SetHidden(true);
  }
  // Update turns this on once the owner has conditions.
  layout->visible = 0;
  return true;
}

void ConditionIconList::Destroy() {
  // The slots are the root's children and go with it.
  delete root;
  root = nullptr;
  // The item pointers went with the root, and the rows point at slots, so both are emptied. The
  // root is deleted before the layout is released, since it may be a child of the layout's root.
  for (Slot& slot : slots) slot = Slot{};
  for (Row& row : rows) row.count = 0;
  if (layout != nullptr) {
    if (vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance()) ui->ReleaseLayout(layout);
    layout = nullptr;
  }
}

void ConditionIconList::SetOwner(chara::Actor* newOwner) {
  scrollTime = 0.0f;
  rowStart[0] = rowStart[1] = 0;
  // Clearing also resets each slot's shown type; otherwise a new owner with the same condition
  // would keep the old owner's count and level.
  for (uint32_t i = 0; i < kIconCount; ++i) SetIcon(i, nullptr, 0);
  for (Row& row : rows) row.count = 0;
  owner = newOwner;
  // The icons are not filled here but on the next Update.
  refresh = 1;
  // Update returns early without an owner, so the layout has to be hidden now.
  if (owner == nullptr && layout != nullptr) layout->visible = 0;
}

// A null entry empties the slot. An index out of range or a slot without a root is ignored.
void ConditionIconList::SetIcon(uint32_t index, const ConditionEntry* entry, uint32_t hideFlags) {
  if (index >= kIconCount || slots[index].root == nullptr) return;
  Slot& slot = slots[index];
  if (entry == nullptr) {
    slot.root->SetHidden(true);
    slot.shownType = 0;
    return;
  }
  // A slot that already shows this type is left as it is, count and level included. New values get
  // through because Update empties the slots before it fills them.
  if (entry->type == slot.shownType) return;
  slot.shownType = entry->type;
  slot.root->SetHidden(false);
  if (slot.icon != nullptr) slot.icon->SetIcon(entry->iconId, slot.icon->width, slot.icon->height);
  if (slot.count != nullptr) {
    // A condition with keep set shows no turn count.
    slot.count->SetHidden(entry->keep != 0);
    if (entry->keep == 0) {
      slot.count->SetValue(entry->turns);
      if (entry->turns > 9) VRX_LOG(2, "状態異常のターン数が２桁は対応していません(%d)(id:%d)", entry->turns, entry->type);
    }
  }
  if (slot.levelMark != nullptr) {
    const bool leveled = entry->maxLevel >= 2;
    slot.levelMark->SetHidden(!leveled);
    if (leveled) {
      const uint32_t shift = (entry->infoFlags & kLetterUpper) != 0 ? kCondIconUpperLevelShift : 0;
      // A negative level counts as 0. Level 2 gives icon 302 + 2 = 304, or 307 with the
      // upper-letter shift of 3.
      const uint32_t mark = kCondIconLevelBase + static_cast<uint32_t>(std::max(entry->level, 0)) + shift;
      slot.levelMark->SetIcon(mark, slot.levelMark->width, slot.levelMark->height);
    }
  }
  // Applied last, so the hide flags win over what the entry itself would show.
  if ((hideFlags & kHideCount) != 0 && slot.count != nullptr) slot.count->SetHidden(true);
  if ((hideFlags & kHideLevel) != 0 && slot.levelMark != nullptr) slot.levelMark->SetHidden(true);
}

// Refills the slots when a refresh is pending, then places and fades the icons of both rows,
// advances the scroll and finally places the root according to the mode.
void ConditionIconList::Update(float dt) {
  const ConditionList* conditions = CondIconConditions(owner);
  if (owner == nullptr || root == nullptr) return;
  const Slot& first = slots[0];
  const float h = first.icon != nullptr ? first.icon->height * kSlotScale : 0.0f;
  const bool widget = mode == kModeWidget || mode == kModeWidgetShifted;
  if (refresh != 0) {
    refresh = 0;
    for (uint32_t i = 0; i < kIconCount; ++i) SetIcon(i, nullptr, 0);
    rows[0].count = rows[1].count = 0;
    const uint32_t entryCount = conditions != nullptr ? static_cast<uint32_t>(conditions->entries.GetCount()) : 0;
    if (layout != nullptr) layout->visible = entryCount > 0 ? 1 : 0;
    const ConditionEntry* shown[kIconCount] = {};
    uint32_t count = 0;
    // Skips missing entries, type 0 and conditions without an icon, and drops what exceeds
    // kIconCount.
    const auto take = [&](const ConditionEntry* entry) {
      if (entry != nullptr && entry->type != 0 && entry->iconId != 0 && count < kIconCount) shown[count++] = entry;
    };
    if (widget) {
      const datatable::Manager* tables = datatable::Manager::GetInstance();
      const datatable::ConditionInfoTable* info = tables != nullptr ? tables->GetConditionInfoTable() : nullptr;
      if (info != nullptr && conditions != nullptr) {
        for (const uint8_t type : info->GetConditions(kCondIconGroupListed)) take(conditions->Find(type));
      }
    } else {
      for (uint32_t i = 0; i < entryCount; ++i) take(&conditions->entries[i]);
    }
    for (uint32_t k = 0; k < count; ++k) {
      SetIcon(k, shown[k], widget ? kHideCount | kHideLevel : 0);
      const uint32_t letters = shown[k]->infoFlags;
      // The upper letter is tested first, so a condition carrying both letters goes to the first
      // row.
      Row* row = (letters & kLetterUpper) != 0 ? &rows[0] : (letters & kLetterLower) != 0 ? &rows[1] : nullptr;
      if (row != nullptr) {
        row->slots[row->count++] = &slots[k];
      } else {
        // A condition with neither letter belongs to no row; its slot is emptied again and stays
        // unused.
        SetIcon(k, nullptr, 0);
      }
    }
  }
  for (uint32_t r = 0; r < 2; ++r) {
    const Row& row = rows[r];
    const uint32_t m = row.count;
    // All icons of the row start transparent; the loop below gives alpha back only to those in the
    // visible window.
    for (uint32_t k = 0; k < m; ++k) row.slots[k]->root->alpha.Set(0.0f);
    if (m == 0) continue;
    const uint32_t v = std::min(m, kVisibleIcons);
    const bool scrolling = m >= kVisibleIcons;
    const uint32_t s = scrolling ? rowStart[r] : 0;
    const float p = scrolling ? scrollTime : 0.0f;
    // While scrolling, the row slides left by one icon step as the scroll time runs from 0 to 1.
    const float base = scrolling ? 15.0f - kIconStep * p : 0.0f;
    for (uint32_t k = 0; k < v; ++k) {
      // The remainder wraps the window around the row's end and keeps the index valid when the row
      // has become shorter than rowStart. With five icons and a start of 4 the order is 4, 0, 1.
      Slot* slot = row.slots[(s + k) % m];
      const float x = base - kIconStep * static_cast<float>(v) + kIconStep * static_cast<float>(k);
      // With h = 30 the first row lies at -31 and the second at 1, a gap of 2 between them.
      const float y = (h + 2.0f) * static_cast<float>(r) - h - 1.0f;
      slot->root->StartTranslation(vmath::Vector3(x, y, 0.0f), 0.0f, vrx::kEasingLinear);
      const bool fading = slot->shownType >= kCondIconFadingFirst && slot->shownType <= kCondIconFadingLast &&
                          conditions != nullptr && !conditions->IsConditionEffective(slot->shownType, nullptr);
      const float a = fading ? kIneffectiveAlpha : 1.0f;
      // At p = 0.25 the first icon is at 0.75 and the fourth at 0.25: one fades out while the
      // other fades in.
      const float f = k == 0 ? 1.0f - p : k == 3 ? p : 1.0f;
      slot->root->alpha.Set(a * f);
    }
  }
  scrollTime += dt;
  if (scrollTime > 1.0f) {
    // Both rows share this timer. Returning to 0 as the start moves on by one puts each remaining
    // icon where it had just slid to, so the step is not seen.
    scrollTime = 0.0f;
    for (uint32_t r = 0; r < 2; ++r) {
      if (rows[r].count != 0) rowStart[r] = (rowStart[r] + 1) % rows[r].count;
    }
  }
  const uint32_t widest = std::max(rows[0].count, rows[1].count);
  if (mode == kModeGauge) {
    const bool hidden = gauge == nullptr || gauge->IsHidden() || (owner->charaFlags & kCondIconHiddenCharaFlags) != 0;
    root->SetHidden(hidden);
    // Without a gauge the row was hidden just above and there is no position to follow.
    if (gauge == nullptr) return;
    root->alpha.Set(gauge->alpha.current);
    float y = gaugeSub != nullptr && !gaugeSub->IsHidden() ? kCondIconGaugeSubOffset : kCondIconGaugeOffset;
    // Makes room for the first row when it has icons.
    if (rows[0].count != 0) y += h + 2.0f;
    // The icons extend to the left of the root, so half the row's width moves them back to the
    // middle: two icons shift it by one step.
    const float x = kIconStep * static_cast<float>(std::min(widest, kVisibleIcons)) * 0.5f;
    root->StartTranslation(gauge->translation.current + vmath::Vector3(x, y, 0.0f), 0.0f, vrx::kEasingLinear);
  } else if (mode == kModeWidgetShifted) {
    // Moves the root right by the row's width: three icons that do not scroll start at -3 steps,
    // so the first one lands at 0.
    root->StartTranslation(vmath::Vector3(kIconStep * static_cast<float>(widest), 0.0f, 0.0f), 0.0f,
                           vrx::kEasingLinear);
  } else {
    root->StartTranslation(vmath::Vector3(0.0f, 0.0f, 0.0f), 0.0f, vrx::kEasingLinear);
  }
}

}  // namespace tenvo::battle
