// Using and discarding items on the item page: the target choice on the status list (one member,
// or the whole party with a cursor copy on every row), the use through a short-lived battle entity
// over the roster record, the recipe a dish teaches, a member's comment, the status-raise test and
// preview, and the yes/no question before one copy is thrown away.
#include <chrono>
#include <cstdint>
#include <random>

#include "battlestatus/battlestatus_record.h"
#include "campmenu/hub/campmenu_camp_menu.h"
#include "campmenu/hub/campmenu_dialogs.h"
#include "campmenu/hub/campmenu_page_dialog.h"
#include "campmenu/hub/campmenu_list_ops.h"
#include "campmenu/item/campmenu_item_list.h"
#include "campmenu/item/campmenu_item_menu.h"
#include "core/debug/debug_print.h"
#include "core/math/vrx_tween.h"
#include "core/script/script_value.h"
#include "core/text/vrx_hash.h"
#include "core/text/vrx_safe_format.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_manager.h"
#include "datatable/items/datatable_item.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/text/datatable_name.h"
#include "item/item_manager.h"
#include "item/item_tables.h"
#include "savedata/savedata_manager.h"
#include "script/manager/script_manager.h"
#include "sound/sound_manager.h"
#include "ui/list/ui_item_access.h"
#include "ui/list/ui_item_ops.h"
#include "ui/list/ui_list_input.h"
#include "ui/list/ui_menu.h"
#include "ui/manager/ui_manager.h"
#include "ui/message/ui_message.h"
#include "ui/panels/ui_plugin.h"
#include "ui/panels/ui_status_list.h"

namespace tenvo::campmenu {
namespace {

// An item whose targetShape is this value or the next one is used on one member. IsSingleTarget
// treats the other shapes as a use on the whole party.
constexpr uint16_t kItemUseSingleTarget = 257;
constexpr uint16_t kItemUseSingleTargetAlt = 265;
constexpr int32_t kItemUseConfirmAction = 20;
constexpr uint32_t kItemUseLeftButton = 2;
constexpr int32_t kItemUseSeDecided = 10000;
constexpr int32_t kItemUseSeCancelled = 10001;
constexpr int32_t kItemUseSeRefused = 10019;
constexpr int32_t kItemUseSeUsed = 1055;
constexpr int32_t kItemUseSeRaised = 20999;
constexpr float kItemUseSeRaisedVolume = -20.0f;
// Percentage of maxHp at or below which a member counts as in danger. RunUse compares this state
// before and after a use to tell whether someone was rescued.
constexpr int32_t kItemUseDangerPercent = 20;
// The most status rows a use looks at (a party's front line holds far fewer).
constexpr int32_t kItemUseMaxRows = 64;
constexpr float kItemUseCursorGlide = 0.1f;
constexpr float kItemUseFadeShown = 0.25f;
constexpr float kItemUseFadeTime = 0.1f;
constexpr uint32_t kItemUseChoiceSlot = 0;
constexpr uint32_t kItemUseQuestionFlags = 0x801D;
constexpr uint32_t kItemUseInfoFlags = 0x8001;
constexpr float kItemUseQuestionY = 380.0f;
constexpr uint32_t kItemUseLanguageValueFirst = 3;
constexpr uint32_t kItemUseTextSize = 256;
constexpr char kItemUseVoiceFunction[] = "system.PlayFoodEatVoice";
constexpr char kItemUseRecipeFunction[] = "system.UnLockRecipe";

// The status-raising effect types 150-155: the Apply kind (-1 none), the message and the preview
// name's text ids.
struct ItemUseRaiseEffect {
  // Compared with the id of an item's effect, so a type absent from the table below is not treated
  // as status-raising.
  uint16_t type;
  // Passed to battle::Status::Apply to compute the expected value. A negative kind is tested
  // first, so it never reaches the unsigned cast and both preview values stay 0.
  int32_t applyKind;
  uint32_t messageId;
  // 0 means there is no preview name, and UpdateStatusPreview then leaves the name text as it was.
  uint32_t previewId;
};
// The order matters: StateStatusRaised walks this table from the top and announces the first type
// that the item carries, whatever order the item lists its effects in.
constexpr ItemUseRaiseEffect kItemUseRaiseEffects[] = {
    {150, battle::kStatusBonus1First + 0, 0x881B6E29u, 0x511EF657u},
    {151, battle::kStatusBonus1First + 1, 0x998F5F20u, 0x042463ECu},
    {152, battle::kStatusBonus1First + 2, 0xC9E51DB8u, 0x544E2174u},
    {153, battle::kStatusBonus1First + 3, 0xF12A18A8u, 0x6C812464u},
    {154, battle::kStatusBonus1First + 4, 0xD635EE12u, 0x4B9ED2DEu},
    {155, -1, 0xC39FAEC2u, 0u},
};

// Doubles as the test for a status-raising type: nullptr means the effect raises nothing this page
// previews or announces.
const ItemUseRaiseEffect* ItemUseFindRaiseEffect(uint16_t type) {
  for (const ItemUseRaiseEffect& effect : kItemUseRaiseEffects) {
    if (effect.type == type) return &effect;
  }
  return nullptr;
}

// The value an effect type raises; 0 for a type without one.
int32_t ItemUseRaisedValue(const battle::Status& status, uint16_t type) {
  // These cases pair with the Apply kinds in the table above. A new type needs an entry in both
  // places, or its current and expected values would both read 0 and count as no gain.
  switch (type) {
    case 150: return status.maxHp;
    case 151: return status.str;
    case 152: return status.def;
    case 153: return status.ats;
    case 154: return status.adf;
    default: return 0;
  }
}

battle::Status* ItemUseFindRecord(uint32_t chrId) {
  savedata::Manager* save = savedata::Manager::GetInstance();
  // The range test comes before the narrowing cast, so a large id, or a negative charaId turned
  // unsigned, gives nullptr instead of wrapping round to another member's 16-bit id.
  return save != nullptr && chrId < ItemMenu::kNoChara ? save->FindCharaRecord(static_cast<uint16_t>(chrId)) : nullptr;
}

const datatable::NameTableData* ItemUseFindName(uint32_t chrId) {
  const datatable::NameTable* names = item::Tables::Names();
  return names != nullptr ? names->FindData(chrId) : nullptr;
}

// Whether the status screens may change the member's values (a roster member).
bool ItemUseIsEditable(uint32_t chrId) { return chrId != ItemMenu::kNoChara && datatable::NameTable::IsPlayable(ItemUseFindName(chrId)); }

// The current and the expected value of the item's first effect on the chara: 0 and 0 for a first
// effect that raises nothing.
void ItemUsePreviewValues(const battle::Status& record, const datatable::ItemTableData& item, int32_t* current,
                   int32_t* expected) {
  *current = 0;
  *expected = 0;
  // Only the first effect is previewed, although IsStatusRaiseItem looks at all of them. An item
  // whose raising effect sits later in its list therefore gives 0 and 0 here.
  const datatable::ItemEffect& first = item.effects[0];
  const ItemUseRaiseEffect* effect = ItemUseFindRaiseEffect(first.id);
  if (effect == nullptr || effect->applyKind < 0) return;
  // Both sides are copies, so a preview leaves the roster record untouched. They go through the
  // same UpdateParams call, which leaves Apply as the one difference between the two values.
  battle::Status before = record;
  before.UpdateParams(nullptr, true);
  battle::Status after = record;
  after.UpdateParams(nullptr, true);
  after.Apply(static_cast<uint32_t>(effect->applyKind), first.a);
  *current = ItemUseRaisedValue(before, first.id);
  *expected = ItemUseRaisedValue(after, first.id);
}

// Reads the live roster record, so calling it before and after a use gives two different answers.
// An unknown chara is not in danger.
bool ItemUseIsInDanger(uint32_t chrId) {
  const battle::Status* record = ItemUseFindRecord(chrId);
  if (record == nullptr) return false;
  // The product is taken in 64 bits so a large maxHp cannot overflow. The division rounds down and
  // the limit itself counts: with maxHp 1234 the limit is 24680 / 100 = 246, so 246 is in danger
  // and 247 is not.
  return record->hp <= static_cast<int32_t>(static_cast<int64_t>(record->maxHp) * kItemUseDangerPercent / 100);
}

// Seed for the speaker choice in RunUse when no secondsClock is set. It counts whole seconds, so
// two calls within the same second give the same seed and the same draw.
uint32_t ItemUseSteadySeconds() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::seconds>(now).count());
}

// Turns a missing text into an empty string, so callers can pass the result to a formatter or a
// text item without a null test.
const char* ItemUseTextOf(uint32_t id) {
  const char* text = datatable::Manager::FindText(id);
  return text != nullptr ? text : "";
}

ui::Menu* ItemUseChoiceMenu() {
  const ui::Manager* gameUi = ui::Manager::GetInstance();
  return gameUi != nullptr ? gameUi->GetMenu(kItemUseChoiceSlot) : nullptr;
}

// Carries the page pointer through the void* of the skill callback. It lives on the stack of
// UseItem, so it is valid only while that call runs.
struct ItemUseRefreshContext {
  ItemMenu* page;
};

}  // namespace

// ---- Rules ----

bool ItemMenu::IsStatusRaiseItem(uint32_t itemId) {
  const datatable::ItemTableData* item = item::Tables::FindItem(itemId);
  if (item == nullptr) return false;
  for (const datatable::ItemEffect& effect : item->effects) {
    // One matching effect at any position is enough, which makes this test wider than the preview
    // of the first effect.
    if (ItemUseFindRaiseEffect(effect.id) != nullptr) return true;
  }
  return false;
}

// True when the member has a record, is editable and would end with a strictly higher value. Going
// from 500 to 500 is no gain, so UseItem refuses the item and the copy is kept.
bool ItemMenu::WouldRaiseStatus(uint32_t itemId, uint32_t chrId) {
  const battle::Status* record = ItemUseFindRecord(chrId);
  if (record == nullptr || !ItemUseIsEditable(chrId)) return false;
  const datatable::ItemTableData* item = item::Tables::FindItem(itemId);
  if (item == nullptr) return false;
  int32_t current = 0;
  int32_t expected = 0;
  ItemUsePreviewValues(*record, *item, &current, &expected);
  return expected > current;
}

// Passing kNoChara refreshes every row; another id refreshes the rows showing that chara. UseItem
// hands this to the skill as its callback, so the status list follows the values while the use is
// applied.
void ItemMenu::RefreshStatusRows(uint32_t chrId) {
  if (statusList == nullptr || statusList->menu == nullptr) return;
  for (int32_t i = 0; i < statusList->menu->GetRowCount(); ++i) {
    ui::StatusListItem* row = statusList->GetRow(i);
    if (row != nullptr && (chrId == kNoChara || row->charaId == static_cast<int32_t>(chrId))) row->Refresh(0.0f);
  }
}

// Checks run from cheap refusal to real use: a status item without a gain is refused before the
// skill is looked up, and a missing record or skill ends as kUseSkillNoChara. Inventory changes
// come last and depend on the result.
battle::Object::UseSkillResult ItemMenu::UseItem(uint32_t itemId, uint32_t chrId) {
  if (IsStatusRaiseItem(itemId) && !WouldRaiseStatus(itemId, chrId)) return battle::Object::kUseSkillCannotUse;
  battle::Status* record = ItemUseFindRecord(chrId);
  const datatable::ItemTable* table = item::Tables::Items();
  const datatable::SkillParam* skill = table != nullptr ? table->FindItemSkill(itemId) : nullptr;
  if (record == nullptr || skill == nullptr) return battle::Object::kUseSkillNoChara;
  // The battle entity is built on the roster record itself, not on a copy, and exists for this
  // call alone.
  battle::Object user(record, nullptr);
  ItemUseRefreshContext context{this};
  // The lambda captures nothing and gets the page back from the raw pointer instead.
  const battle::Object::UseSkillCallback callback{
      [](void* raw, int32_t id) { static_cast<ItemUseRefreshContext*>(raw)->page->RefreshStatusRows(static_cast<uint32_t>(id)); },
      &context};
  const battle::Object::UseSkillResult result = user.UseSkill(skill, static_cast<int32_t>(chrId), callback);
  // A copy is spent and the item marked as cooked only for a successful use. RunUse does the same
  // two steps itself for a new recipe whose dish had no effect, so a copy is not removed twice.
  if (result == battle::Object::kUseSkillUsed) {
    if (savedata::Manager* save = savedata::Manager::GetInstance()) {
      save->RemoveItem(itemId, 1);
      save->SetItemCooked(itemId);
    }
  }
  return result;
}

// ---- Status preview ----

void ItemMenu::UpdateStatusPreview() {
  if (statusList == nullptr || statusList->menu == nullptr) return;
  const datatable::ItemTableData* item = GetFocusedItem();
  const bool raising = item != nullptr && IsStatusRaiseItem(item->id);
  for (int32_t i = 0; i < statusList->menu->GetRowCount(); ++i) {
    ui::StatusListItem* row = statusList->GetRow(i);
    if (row == nullptr) continue;
    vrx::ui::Item* status = ui::FindNamedItem(row->rowRoot, "status");
    vrx::ui::Item* passive = ui::FindNamedItem(row->rowRoot, "passive");
    // The two blocks share the row: the normal status is shown for ordinary items, the
    // before/after block for status-raising ones.
    if (!raising) {
      ui::ShowItem(status, true);
      ui::ShowItem(passive, false);
      continue;
    }
    ui::ShowItem(status, false);
    ui::ShowItem(passive, false);
    const auto chrId = static_cast<uint32_t>(row->charaId);
    const battle::Status* record = ItemUseFindRecord(chrId);
    // Both blocks were hidden just above, so a row that cannot be edited or has no record shows
    // neither of them while a status item is focused.
    if (!ItemUseIsEditable(chrId) || record == nullptr) continue;
    ui::ShowItem(passive, true);
    const ItemUseRaiseEffect* effect = ItemUseFindRaiseEffect(item->effects[0].id);
    vrx::ui::Item* block = ui::FindNamedItem(passive, "status_0");
    if (effect != nullptr && effect->previewId != 0) {
      ui::SetItemText(ui::FindNamedItem(block, "name_text"), ItemUseTextOf(effect->previewId));
    }
    int32_t current = 0;
    int32_t expected = 0;
    ItemUsePreviewValues(*record, *item, &current, &expected);
    vrx::ui::Item* currentNum = ui::FindNamedItem(block, "current_num");
    vrx::ui::Item* expectNum = ui::FindNamedItem(block, "expect_num");
    ui::SetItemNumber(currentNum, current);
    ui::SetItemNumber(expectNum, expected);
    ui::SetItemColor(currentNum, ui::Rgb{255, 255, 255});
    // Green for a gain, red for a loss, white for no change: 115 to 120 is green, 120 to 120 stays
    // white.
    const ui::Rgb colour = expected > current   ? ui::Rgb{0, 254, 136}
                           : expected < current ? ui::Rgb{226, 67, 67}
                                                : ui::Rgb{255, 255, 255};
    ui::SetItemColor(expectNum, colour);
  }
}

// ---- Messages ----

void ItemMenu::OpenMessage(const char* text, float y, uint32_t flags) {
  // Dims the page behind the message. The states that open a message call FadeBack when they
  // finish, otherwise the page would stay dimmed.
  if (fade != nullptr) fade->alpha.Start(kItemUseFadeShown, kItemUseFadeTime, vrx::kEasingLinear);
  ShowPageMessage(text, y, flags);
}

void ItemMenu::FadeBack() {
  if (fade != nullptr) fade->alpha.Start(0.0f, kItemUseFadeTime, vrx::kEasingLinear);
}

// Idle and closed both count as not open, as does a missing manager or message, so a state waiting
// on this cannot hang when there is no window.
bool ItemMenu::IsMessageOpen() const {
  const ui::Manager* gameUi = ui::Manager::GetInstance();
  const ui::Message* message = gameUi != nullptr ? gameUi->FindMessage() : nullptr;
  return message != nullptr && message->GetState() != ui::WindowState::kIdle &&
         message->GetState() != ui::WindowState::kClosed;
}

// ---- Discard ----

void ItemMenu::StateDiscardConfirm(PageMenu* base, float) {
  auto* self = static_cast<ItemMenu*>(base);
  const datatable::ItemTableData* item = self->GetFocusedItem();
  // The question is set up on the first frame and the answer is polled from that same frame on.
  if (self->IsFirstFrame()) {
    const item::Manager* items = item::Manager::GetInstance();
    // The template comes from the text table: only typed arguments reach it.
    char text[kItemUseTextSize];
    // Fallback arguments keep the number and the types of the arguments the same when the item or
    // the manager is missing, so the template still matches them.
    vrx::SafeFormat(text, sizeof text, item::Tables::Text("TXT_CAMP_ITEM_DISCARD_CHOICES"),
                    {items != nullptr && item != nullptr ? items->GetIconId(item) : 0u,
                     item != nullptr ? item::OrEmpty(item->name) : ""});
    self->OpenMessage(text, kItemUseQuestionY, kItemUseQuestionFlags);
    if (ui::Manager* gameUi = ui::Manager::GetInstance()) gameUi->OpenYesNoMenu(kItemUseChoiceSlot, gameUi->GetBelowMessageY());
  }
  const YesNoAnswer answer = PollYesNo();
  // Both answers mean there is nothing to act on yet, so the state stays and polls again next
  // frame.
  if (answer == YesNoAnswer::kWaiting || answer == YesNoAnswer::kKeep) return;
  if (answer == YesNoAnswer::kYes && item != nullptr) {
    savedata::Manager* save = savedata::Manager::GetInstance();
    // The discard is recorded only if a copy is still held and RemoveItem succeeds, so
    // discardCount counts copies really removed.
    if (save != nullptr && save->GetItemCount(item->id) > 0 && save->RemoveItem(item->id, 1)) {
      self->discardedItem = item->id;
      ++self->discardCount;
    }
  }
  // Yes and no share this tear-down: fade, message and choice menu are dismissed before the item
  // list takes over again.
  self->FadeBack();
  const ui::Manager* gameUi = ui::Manager::GetInstance();
  if (ui::Message* message = gameUi != nullptr ? gameUi->FindMessage() : nullptr) message->Close();
  if (ui::Menu* menu = ItemUseChoiceMenu()) menu->Close();
  self->stateMachine.Reset(kStateItemSelect);
}

// ---- Target choice ----

bool ItemMenu::IsSingleTarget() const {
  const datatable::ItemTableData* item = GetFocusedItem();
  return item != nullptr && (item->targetShape == kItemUseSingleTarget || item->targetShape == kItemUseSingleTargetAlt);
}

void ItemMenu::StateTargetSelectIn(PageMenu* base, float) {
  auto* self = static_cast<ItemMenu*>(base);
  // Stored once on entry. RunUse, ContinueAfterUse and StateNoEffect read this copy, so the mode
  // stays fixed for the whole target choice.
  self->singleTarget_ = self->IsSingleTarget();
  // Counterpart of EndStatusTargetChoice in StateTargetSelectOut, which gets the same cursor
  // copies back. Key help is switched off here and on again there.
  BeginStatusTargetChoice(self->statusList, self->singleTarget_, self->cursor, self->cursorCopies);
  if (self->cursor != nullptr) {
    self->cursor->StartTranslation(self->GetStatusCursorPoint(), kItemUseCursorGlide, vrx::kEasingQuadraticOut);
  }
  self->SetKeyHelpEnable(false);
  self->stateMachine.ChangeState(kStateUseItem);
}

void ItemMenu::StateUseItem(PageMenu* base, float) {
  auto* self = static_cast<ItemMenu*>(base);
  const datatable::ItemTableData* item = self->GetFocusedItem();
  ui::StatusList::ListMenu* menu = self->statusList != nullptr ? self->statusList->menu : nullptr;
  const auto* row = menu != nullptr ? static_cast<const ui::StatusListItem*>(menu->GetCursorItem()) : nullptr;
  // RunUse dereferences the list, the focused item and the cursor row without testing them, so it
  // must not be reached without this guard.
  if (item == nullptr || item->id == 0 || row == nullptr || row->charaId == static_cast<int32_t>(kNoChara)) return;
  const bool confirm = (ui::ReadAction(kItemUseConfirmAction) & ui::kKeyPressed) != 0 ||
                       (ui::ReadPointerAt(menu->root, nullptr) & kItemUseLeftButton) != 0;
  if (confirm) {
    self->RunUse();
    return;
  }
  if ((ui::ReadMenuCancel() & ui::kKeyPressed) != 0) {
    menu->SetInputEnable(false);
    self->stateMachine.ChangeState(kStateTargetSelectOut);
    sound::PlaySE(kItemUseSeCancelled);
  }
}

void ItemMenu::RunUse() {
  ui::StatusList::ListMenu* menu = statusList->menu;
  // List input goes off before anything else, so the cursor row cannot move while the result is
  // shown. The follow-up states turn it on again for a single target.
  menu->SetInputEnable(false);
  const datatable::ItemTableData& item = *GetFocusedItem();
  const auto target = static_cast<uint32_t>(static_cast<const ui::StatusListItem*>(menu->GetCursorItem())->charaId);
  const item::Manager* items = item::Manager::GetInstance();
  const auto id = static_cast<int32_t>(item.id);
  // Decided before UseItem, because a successful use marks the item as cooked and this test must
  // describe the state before the meal.
  const bool teaches = item.category == 1 && (item.subCategory == 3 || item.subCategory == 4) && items != nullptr &&
                       items->IsCookRecipe(id) && !items->GetCookItemFlag(id);
  // Capped to the size of the two fixed arrays below; with 70 rows, only the first 64 take part in
  // the rescue check.
  const int32_t rows = menu->GetRowCount() < kItemUseMaxRows ? menu->GetRowCount() : kItemUseMaxRows;
  bool before[kItemUseMaxRows] = {};
  const bool targetBefore = ItemUseIsInDanger(target);
  const battle::Status* targetRecord = ItemUseFindRecord(target);
  const int32_t hpBefore = targetRecord != nullptr ? targetRecord->hp : 0;
  // Snapshot of who was in danger, taken before the use changes the records. Comparing it with the
  // state afterwards gives the rescued members.
  for (int32_t i = 0; i < rows; ++i) before[i] = ItemUseIsInDanger(static_cast<uint32_t>(statusList->GetRow(i)->charaId));
  const battle::Object::UseSkillResult result = UseItem(item.id, target);
  uint32_t speaker = target;
  bool rescued = false;
  // With one target the target comments, and counts as rescued if the use lifted it out of danger.
  // The party branch has to choose a speaker, and its rows > 0 test also protects the modulo below
  // from a zero divisor.
  if (singleTarget_) {
    rescued = targetBefore && !ItemUseIsInDanger(target);
  } else if (rows > 0) {
    uint32_t rescuedIds[kItemUseMaxRows] = {};
    uint32_t count = 0;
    for (int32_t i = 0; i < rows; ++i) {
      const auto chrId = static_cast<uint32_t>(statusList->GetRow(i)->charaId);
      if (before[i] && !ItemUseIsInDanger(chrId)) rescuedIds[count++] = chrId;
    }
    // The generator is seeded anew for each use and drawn from once. Setting secondsClock to a
    // fixed value therefore makes the choice repeatable.
    std::mt19937 generator(secondsClock ? secondsClock() : ItemUseSteadySeconds());
    const uint32_t r = generator();
    // Rescued members come first; without one, any row may speak. A draw of 14 picks rescuedIds[2]
    // when three were rescued (14 % 3), or row 4 of five when nobody was (14 % 5).
    if (count > 0) {
      speaker = rescuedIds[r % count];
      rescued = true;
    } else {
      speaker = static_cast<uint32_t>(statusList->GetRow(static_cast<int32_t>(r % static_cast<uint32_t>(rows)))->charaId);
    }
  }
  savedata::Manager* save = savedata::Manager::GetInstance();
  if (result != battle::Object::kUseSkillUsed) {
    if (teaches) {
      // A dish whose recipe is new is eaten and teaches it even when it did nothing.
      if (save != nullptr) {
        save->RemoveItem(item.id, 1);
        save->SetItemCooked(item.id);
      }
      NoteUse(item.id, singleTarget_ ? target : kNoChara, hpBefore);
      if (itemList != nullptr) itemList->RefreshItem(&item, false);
      // Pushed on top of StateUseItem, so the result state can pop back to the target choice when
      // copies are left.
      stateMachine.PushState(kStateUnlockRecipe);
      sound::PlaySE(kItemUseSeDecided);
      PlayVoice(speaker, item, rescued);
    } else {
      // Nothing was spent on this path, so there is no NoteUse and no refresh of the item row.
      stateMachine.PushState(kStateNoEffect);
      sound::PlaySE(kItemUseSeRefused);
    }
    return;
  }
  NoteUse(item.id, singleTarget_ ? target : kNoChara, hpBefore);
  if (itemList != nullptr) itemList->RefreshItem(&item, false);
  // Tested ahead of the common ending because a raise has its own state and sound and plays no
  // voice.
  if (IsStatusRaiseItem(item.id)) {
    stateMachine.PushState(kStateStatusRaised);
    if (sound::Manager* sound = sound::Manager::GetInstance()) sound->PlaySE(kItemUseSeRaised, kItemUseSeRaisedVolume);
    return;
  }
  stateMachine.PushState(teaches ? kStateUnlockRecipe : kStateAfterUse);
  sound::PlaySE(kItemUseSeUsed);
  PlayVoice(speaker, item, rescued);
}

// Records the last use for readers of the page's fields. For a party use chrId is kNoChara, the
// lookup finds no record and usedHpAfter becomes 0.
void ItemMenu::NoteUse(uint32_t itemId, uint32_t chrId, int32_t hpBefore) {
  const battle::Status* record = ItemUseFindRecord(chrId);
  usedItem = itemId;
  usedOn = chrId;
  usedHpBefore = hpBefore;
  usedHpAfter = record != nullptr ? record->hp : 0;
  ++useCount;
}

void ItemMenu::PlayVoice(uint32_t speaker, const datatable::ItemTableData& item, bool rescued) {
  script::Manager* scripts = script::Manager::GetInstance();
  if (scripts == nullptr) return;
  uint32_t index = script::kNoFunction;
  vrx::script::Script* script = scripts->FindFunction(kItemUseVoiceFunction, nullptr, &index, script::kOwnerKeyAny);
  // A missing voice function is logged and skipped; the use itself has already been applied.
  if (script == nullptr || index == script::kNoFunction) {
    VRX_LOG(3, kMessageBadScriptFunction, kItemUseVoiceFunction);
    return;
  }
  // The script receives speaker, item id, icon and rescued flag in this order, each packed as an
  // integer value. Its answer is not used.
  const uint32_t args[4] = {vrx::script::Value::FromInt(static_cast<int32_t>(speaker)).GetWord(),
                            vrx::script::Value::FromInt(static_cast<int32_t>(item.id)).GetWord(),
                            vrx::script::Value::FromInt(item.icon).GetWord(),
                            vrx::script::Value::FromInt(rescued ? 1 : 0).GetWord()};
  uint32_t answer = 0;
  scripts->CallFunctionSync(nullptr, &answer, script, index, args, 4);
}

// Shared exit of the result states. While copies remain it pops back to StateUseItem so the item
// can be used again; with none left, or no item or save manager, it closes the target choice.
void ItemMenu::ContinueAfterUse() {
  const datatable::ItemTableData* item = GetFocusedItem();
  savedata::Manager* save = savedata::Manager::GetInstance();
  if (item != nullptr && save != nullptr && save->GetItemCount(item->id) > 0) {
    // RunUse switched the list input off. It returns only for a single target, where a row must be
    // picked; StateUseItem reads the confirm action itself, so a party use can repeat without it.
    if (singleTarget_) SetStatusInput(true);
    stateMachine.PopState();
    return;
  }
  stateMachine.ChangeState(kStateTargetSelectOut);
}

void ItemMenu::StateTargetSelectOut(PageMenu* base, float) {
  auto* self = static_cast<ItemMenu*>(base);
  EndStatusTargetChoice(self->statusList, self->cursorCopies);
  self->SetKeyHelpEnable(true);
  self->stateMachine.Reset(kStateItemSelect);
}

// ---- After a use ----

void ItemMenu::StateAfterUse(PageMenu* base, float) { static_cast<ItemMenu*>(base)->ContinueAfterUse(); }

void ItemMenu::StateUnlockRecipe(PageMenu* base, float) {
  auto* self = static_cast<ItemMenu*>(base);
  if (self->IsFirstFrame()) {
    const datatable::ItemTableData* item = self->GetFocusedItem();
    if (item != nullptr && self->camp != nullptr) {
      const uint32_t argument = vrx::script::Value::FromInt(static_cast<int32_t>(item->id)).GetWord();
      // A script that cannot be started is only logged. The next frame then finds none running and
      // goes on through ContinueAfterUse.
      if (!self->camp->CallCampScript(kItemUseRecipeFunction, &argument, 1)) VRX_LOG(3, kMessageBadScriptFunction, kItemUseRecipeFunction);
    }
    self->UpdateKeyHelp();
    return;
  }
  // The first frame returned early, so this wait starts one frame after the script was launched.
  if (self->camp != nullptr && self->camp->IsCampScriptRunning()) return;
  self->ContinueAfterUse();
}

void ItemMenu::StateStatusRaised(PageMenu* base, float) {
  auto* self = static_cast<ItemMenu*>(base);
  if (self->IsFirstFrame()) {
    const datatable::ItemTableData* item = self->GetFocusedItem();
    const ItemUseRaiseEffect* chosen = nullptr;
    int32_t value = 0;
    // The first type of the table's order found among the item's effects.
    for (const ItemUseRaiseEffect& effect : kItemUseRaiseEffects) {
      if (chosen != nullptr || item == nullptr) break;
      for (const datatable::ItemEffect& entry : item->effects) {
        if (entry.id != effect.type) continue;
        chosen = &effect;
        value = entry.a;
        break;
      }
    }
    const ui::StatusList::ListMenu* menu = self->statusList != nullptr ? self->statusList->menu : nullptr;
    const auto* row = menu != nullptr ? static_cast<const ui::StatusListItem*>(menu->GetCursorItem()) : nullptr;
    const datatable::NameTableData* name = row != nullptr ? ItemUseFindName(static_cast<uint32_t>(row->charaId)) : nullptr;
    const char* who = name != nullptr ? item::OrEmpty(name->name) : "";
    const char* format = chosen != nullptr ? ItemUseTextOf(chosen->messageId) : "";
    // The text table's template takes typed arguments only; one language names the value first.
    char text[kItemUseTextSize];
    // The arguments are typed and positional, so the order given here has to match the order of
    // the placeholders in that language's template.
    if (item::Tables::TextLanguage() == kItemUseLanguageValueFirst) {
      vrx::SafeFormat(text, sizeof text, format, {value, who});
    } else {
      vrx::SafeFormat(text, sizeof text, format, {who, value});
    }
    self->OpenMessage(text, -1.0f, kItemUseInfoFlags);
    // Runs after the use, so the rows now show the raised value as current and what another copy
    // would give as expected.
    self->UpdateStatusPreview();
    return;
  }
  if (self->IsMessageOpen()) return;
  self->FadeBack();
  self->ContinueAfterUse();
}

void ItemMenu::StateNoEffect(PageMenu* base, float) {
  auto* self = static_cast<ItemMenu*>(base);
  if (self->IsFirstFrame()) {
    self->OpenMessage(item::Tables::Text("TXT_CAMP_ITEM_NO_EFFECT"), -1.0f, kItemUseInfoFlags);
    return;
  }
  if (self->IsMessageOpen()) return;
  self->FadeBack();
  // Returns straight to the target choice without looking at the item count, since a use without
  // effect spent nothing.
  if (self->singleTarget_) self->SetStatusInput(true);
  self->stateMachine.PopState();
}

}  // namespace tenvo::campmenu
