// The cooking page's cooking: what the ingredients and the stock allow, the cooking scene and its
// skip, the draw of every dish of the batch, the result window, the first-cooking bonus and support
// level-up messages, and the save data's change once they have been shown.
#include <algorithm>
#include <cstdint>
#include <random>
#include <string>

#include "battlestatus/battlestatus_record.h"
#include "chara/actor/chara_actor.h"
#include "chara/model/chara_effect_controller.h"
#include "core/app/application.h"
#include "core/datatable/datatable_text_table.h"
#include "core/script/script_value.h"
#include "core/text/vrx_hash.h"
#include "core/text/vrx_safe_format.h"
#include "core/thread/vrx_clock.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "achievement/achievement_manager.h"
#include "datatable/chara/datatable_battle.h"
#include "datatable/items/datatable_item.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/text/datatable_name.h"
#include "datatable/text/datatable_notebook.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/party/fieldmap_party.h"
#include "item/item_manager.h"
#include "notemenu/notemenu_cook_note.h"
#include "savedata/savedata_manager.h"
#include "script/manager/script_manager.h"
#include "script/manager/script_thread.h"
#include "sound/sound_manager.h"
#include "ui/list/ui_item_size.h"
#include "ui/panels/ui_item_get_dialog.h"
#include "ui/staging/ui_fade_manager.h"

namespace tenvo::notemenu {
namespace {

// Also what Room answers for "no limit": GetMaxCookCount starts from this value and only lowers
// it, so a room of 99 never holds a batch back.
constexpr uint32_t kMaxBatch = 99;
constexpr int32_t kWorkCap = 99999;
// Script works that ApplyCooking raises: dishes that came out well, failures, and the totals of
// charas 0 and 1.
constexpr uint32_t kWorkCookedWell = 183;
constexpr uint32_t kWorkFailed = 184;
constexpr uint32_t kWorkByChara0 = 185;
constexpr uint32_t kWorkByChara1 = 186;
constexpr char kCookPlayHook[] = "system.CookPlay";
constexpr char kCookVoiceHook[] = "system.PlayCookVoice";
// The chara a cooking scene may make on the field; the page steps it while the scene runs.
constexpr int32_t kSceneChara = 501;
// The fade layer the skip whitens.
constexpr int32_t kWhiteLayer = 1;
constexpr float kSkipFade = 0.3f;
constexpr float kSkipSpeed = 50.0f;
constexpr float kSceneFade = 0.3f;
constexpr float kDimAlpha = 0.4f;
constexpr float kDimFade = 0.15f;
constexpr float kResultFade = 0.15f;
constexpr float kResultRowPitch = 45.0f;
// Height of the result window for one, two or three valid lines, indexed with the number of lines
// minus one.
constexpr float kResultHeights[] = {170.0f, 210.0f, 280.0f};
constexpr float kSendIconRise = 25.0f;
constexpr uint32_t kEffectFlags = 64;
constexpr int32_t kEffectMode = 3;
constexpr uint32_t kSeResult = 40385;
constexpr uint32_t kSeBonus = 40427;
constexpr uint32_t kSeLevelUp = 40364;
// Highest roll from 1 to 100 that still succeeds: 70 for a cook of aptitude 1, 30 for every other
// cook without the specialty.
constexpr uint32_t kSkilledThreshold = 70;
constexpr uint32_t kNormalThreshold = 30;
// Labels in the fixed order of the result lines: specialty, success, failure.
constexpr uint32_t kResultKeys[CookNote::ResultWindow::kRowCount] = {0x598C7D06u, 0xC0852CBCu, 0xB7821C2Au};
// The bonus lines by kind 30-40: permanent stats, then support points.
constexpr uint16_t kFirstBonusKind = 30;
constexpr uint16_t kSupportBonusKind = 40;
// One key for each kind from 30 to 40, eleven in all, indexed with the kind minus 30: kind 33
// reads entry 3. A new kind needs both a key here and a higher last kind, or StateFirstCookBonus
// leaves it out.
constexpr uint32_t kBonusKeys[] = {0x0C8C2F08u, 0x40B9D459u, 0x10D396C1u, 0x281C93D1u, 0x0F03656Bu, 0xD001A40Cu,
                                   0x46C551E1u, 0x1FE2C17Du, 0x1E1AFDE6u, 0x9C0D3353u, 0x26617621u};
constexpr uint32_t kLevelUpKey = vrx::NameHash("TXT_NOTE_COOK_SUPPORT_LV_UP");

savedata::Manager* Save() { return savedata::Manager::GetInstance(); }

// Reads 0 without save data, which makes every recipe count as lacking its ingredients.
uint32_t Owned(uint32_t id) {
  savedata::Manager* save = Save();
  return save != nullptr ? save->GetItemCount(id) : 0;
}

// The save data's item flags; ids of 5000 or more are logged there and read as clear.
bool DishKnown(uint32_t id) {
  savedata::Manager* save = Save();
  return save != nullptr && save->IsItemCooked(id);
}

// Not the same flag as DishKnown. This one decides whether a first-cooking bonus is still due and
// is set for every kind of result; the other is set by ApplyCooking for specialty dishes only and
// keeps the specialty from coming twice.
bool DishMadeOnce(uint32_t id) {
  savedata::Manager* save = Save();
  return save != nullptr && save->IsItemFirstCookDone(id);
}

// Whether the item's owned count has reached its stack limit.
bool IsFull(int32_t id) {
  const datatable::ItemTableData* row = FindNoteItem(id);
  return row != nullptr && Owned(static_cast<uint32_t>(id)) >= row->stackLimit;
}

// How many more the stock takes: none for an item without a row (adding it is refused), any for no
// item at all.
uint32_t Room(int32_t id) {
  if (id == 0) return kMaxBatch;
  const datatable::ItemTableData* row = FindNoteItem(id);
  if (row == nullptr) return 0;
  const uint32_t owned = Owned(static_cast<uint32_t>(id));
  // The comparison keeps the unsigned subtraction from wrapping: 105 owned with a limit of 99
  // leaves room for 0, not for billions.
  return owned < row->stackLimit ? row->stackLimit - owned : 0;
}

const datatable::NoteCookItem* FindCookItem(uint32_t dish) {
  const datatable::NoteMenuTable* table = GetNoteTable();
  return table != nullptr ? table->FindCookItem(static_cast<int32_t>(dish)) : nullptr;
}

// Never returns null, because callers pass the result straight on as a format; a missing table,
// key or text gives an empty one.
const char* Text(uint32_t key) {
  const vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  const vrx::datatable::TextTable* texts = ui != nullptr ? ui->textDefaults.textTable : nullptr;
  const char* text = texts != nullptr && key != 0 ? texts->GetText(key) : nullptr;
  return text != nullptr ? text : "";
}

fieldmap::Manager* CookingField() { return fieldmap::Manager::GetInstance(); }

float* SpeedOverride() {
  script::Manager* scripts = script::Manager::GetInstance();
  return scripts != nullptr ? scripts->application.speedOverride : nullptr;
}

// Writes through a pointer held by the script manager, so the value outlasts this page's states: a
// skip sets 50, and it stays until SkipControl::End writes -1.
void SetSpeedOverride(float scale) {
  float* speed = SpeedOverride();
  if (speed == nullptr) return;
  speed[0] = speed[1] = speed[2] = scale;
  speed[3] = 0.0f;
}

// The work as a number plus `n`, kept at most at the cap.
void AddToWork(uint32_t work, uint32_t n) {
  // The sum is made in 64 bits so that it cannot overflow before it is capped: 99998 plus 5 is
  // 100003 and is written as 99999.
  const int64_t value = int64_t{achievement::ReadWork(static_cast<int32_t>(work))} + n;
  achievement::WriteWork(static_cast<int32_t>(work), static_cast<int32_t>(std::min<int64_t>(value, kWorkCap)));
}

// Runs the script function on the thread with integer arguments; false when missing or refused.
bool CallHook(script::Thread* thread, const char* name, const int32_t* args, uint32_t count) {
  script::Manager* scripts = script::Manager::GetInstance();
  if (scripts == nullptr || thread == nullptr) return false;
  uint32_t index = vrx::script::kNoFunction;
  vrx::script::Script* script = scripts->FindFunction(name, nullptr, &index, script::kOwnerKeyAny);
  if (script == nullptr || index == vrx::script::kNoFunction) return false;
  uint32_t words[2] = {};
  for (uint32_t i = 0; i < count && i < 2; ++i) words[i] = vrx::script::Value::FromInt(args[i]).GetWord();
  // Two arguments at most reach the script; further ones are left out. The call only starts the
  // function on the thread, and StateCook watches the thread's run state to learn when it has
  // ended.
  return thread->Call(script, index, words, std::min<uint32_t>(count, 2));
}

// Removes blanks and the characters from tab to carriage return at the end, so that an ability
// name fits inside a sentence; a text of nothing else becomes empty.
void TrimTrailingSpace(std::string& text) {
  while (!text.empty() && (text.back() == ' ' || (text.back() >= '\t' && text.back() <= '\r'))) text.pop_back();
}

}  // namespace

// ---- What a cooking may take ----

bool CookNote::LacksIngredients(uint32_t dish) {
  const datatable::NoteMenuTable* table = GetNoteTable();
  const datatable::NoteCookRecipe* recipe = table != nullptr ? table->FindCookRecipe(static_cast<int32_t>(dish)) : nullptr;
  // Ingredients fill the recipe from the front and the first count of 0 ends the list, so a first
  // count of 0 means an empty recipe, which can never be cooked.
  if (recipe == nullptr || recipe->ingredients[0].count == 0) return true;
  for (const datatable::NoteCookRecipe::Ingredient& ingredient : recipe->ingredients) {
    if (ingredient.count == 0) break;
    // Asks for a single dish only; how many the stock allows is GetMaxCookCount's matter.
    if (Owned(ingredient.itemId) < ingredient.count) return true;
  }
  return false;
}

// A dish that can also fail counts as full only when neither the dish nor its failure item has
// room left; a specialty-only dish is judged by the dish alone. An id without a row is never full.
bool CookNote::IsDishFull(uint32_t dish) {
  const datatable::NoteCookItem* item = FindCookItem(dish);
  if (item == nullptr) return false;
  if (item->category == datatable::NoteCookItem::kSpecialtyOnly) return IsFull(item->dishItemId);
  return IsFull(item->dishItemId) && IsFull(item->failureItemId);
}

uint32_t CookNote::GetMaxCookCount(uint32_t dish) const {
  const datatable::NoteMenuTable* table = GetNoteTable();
  const datatable::NoteCookRecipe* recipe = table != nullptr ? table->FindCookRecipe(static_cast<int32_t>(dish)) : nullptr;
  if (recipe == nullptr || recipe->ingredients[0].count == 0) return 0;
  uint32_t most = kMaxBatch;
  for (const datatable::NoteCookRecipe::Ingredient& ingredient : recipe->ingredients) {
    if (ingredient.count == 0) break;
    // The scarcest ingredient decides: 10 owned at 3 a dish and 8 owned at 2 a dish allow 3 and 4,
    // so 3 dishes.
    most = std::min(most, Owned(ingredient.itemId) / ingredient.count);
  }
  // A batch never makes more than the stock takes: the ingredients of a dish that could not be
  // added would be lost.
  const datatable::NoteCookItem* item = table->FindCookItem(static_cast<int32_t>(dish));
  // The table needs no test of its own here, since a recipe was found in it. Without a dish row
  // only the ingredients set the limit.
  if (item == nullptr) return most;
  most = std::min(most, Room(item->dishItemId));
  // This cook never fails, so the failure item's room does not matter. RollCooking makes the still
  // unknown specialty the first dish of the batch, however, so without room for it nothing may be
  // cooked at all.
  if (item->GetAptitude(selectedCook_) == kAptitudeSpecialty) {
    if (item->specialtyItemId != 0 && !DishKnown(static_cast<uint32_t>(item->specialtyItemId)) &&
        Room(item->specialtyItemId) == 0) {
      return 0;
    }
  } else {
    // Every dish of the batch may fail, so the failure item needs room for all of them: room for
    // 20 dishes but only 4 failures allows 4.
    most = std::min(most, Room(item->failureItemId));
  }
  return most;
}

// Runs the hook on the page's own script thread with the selected cook's chara and the voice kind,
// in that order; false when the hook is missing or the thread refuses it.
bool CookNote::PlayCookVoice(uint32_t kind) {
  const int32_t args[2] = {GetCookCharaId(selectedCook_), static_cast<int32_t>(kind)};
  return CallHook(thread_, kCookVoiceHook, args, 2);
}

// ---- The skip of the scene ----

CookNote::SkipControl::SkipControl() {
  // The machine keeps a pointer back to this object and hands it to the state functions, so a
  // SkipControl must not be copied or moved once it is built.
  machine.user = this;
  machine.states[kWaitSkip] = &StateWaitSkip;
  machine.states[kFlash] = &StateFlash;
  machine.states[kFastForward] = &StateFastForward;
  machine.Reset(kWaitSkip);
}

// A state that is only requested counts too, so that End also undoes a skip confirmed a moment
// ago. The comparisons need kWaitSkip to stay the lowest of the states.
bool CookNote::SkipControl::IsSkipping() const {
  return machine.GetCurrentState() > kWaitSkip || machine.GetRequestedState() > kWaitSkip;
}

// Called by both StateCook and SettleCooking, so it may run with no skip under way; speed and
// white fade are then left alone.
void CookNote::SkipControl::End() {
  if (IsSkipping()) {
    SetSpeedOverride(-1.0f);
    if (FadeManager* fades = FadeManager::GetInstance()) fades->SetFade(kWhiteLayer, kFadeWhite, kSkipFade, 0.0f);
  }
  // Has to come last, because IsSkipping reads the states that this clears.
  machine.Reset(kWaitSkip);
}

void CookNote::SkipControl::StateWaitSkip(SkipControl* self, float) {
  if (IsNoteConfirmPressed()) self->machine.ChangeState(kFlash);
}

void CookNote::SkipControl::StateFlash(SkipControl* self, float) {
  FadeManager* fades = FadeManager::GetInstance();
  // The first frame only starts the fade to white; later frames wait for its end, so the scene
  // speeds up once it is covered. Without a fade manager there is nothing to wait for.
  if (self->machine.GetFramesInState() == 0) {
    if (fades != nullptr) fades->SetFade(kWhiteLayer, kFadeWhite, kSkipFade, 1.0f);
    return;
  }
  if (fades == nullptr || (!fades->IsCaptureFading() && !fades->IsLayerFading(kWhiteLayer))) {
    self->machine.ChangeState(kFastForward);
  }
}

void CookNote::SkipControl::StateFastForward(SkipControl* self, float) {
  // Set once on entry. The state never leaves by itself: the fast speed lasts until End resets the
  // machine.
  if (self->machine.GetFramesInState() == 0) SetSpeedOverride(kSkipSpeed);
  // The black fade stays clear behind the white while the scene runs fast.
  if (FadeManager* fades = FadeManager::GetInstance()) fades->SetFade(0, kFadeBlack, 0.0f, 0.0f);
}

// ---- The batch ----

void CookNote::RollCooking(uint32_t dish) {
  // Only draws and remembers the batch. The dish, the count and the cook are copied here because
  // ApplyCooking books them some frames later and must not depend on what is selected by then.
  result_ = CookResult{};
  bonusPending_ = false;
  bonusCount_ = 0;
  cookedDish_ = dish;
  cookedCount_ = countInput_ != nullptr ? countInput_->value : 0;
  cookChara_ = GetCookCharaId(selectedCook_);
  // From here on the batch is owed to the save data, until ApplyCooking clears the mark.
  resultPending_ = true;
  const datatable::NoteCookItem* row = FindCookItem(dish);
  if (row == nullptr) return;
  const uint8_t aptitude = row->GetAptitude(selectedCook_);
  // The field's generator, which a recorded play seeds, so that a replay cooks the same batch.
  fieldmap::Manager* field = CookingField();
  // A seedSource, when set, goes before the field's generator, and the clock serves only without a
  // field. The time passes through a 64-bit integer because converting a double beyond the range
  // of uint32_t directly is undefined.
  const uint32_t seed = seedSource ? seedSource()
                        : field != nullptr ? static_cast<uint32_t>(field->random())
                                           : static_cast<uint32_t>(static_cast<int64_t>(vrx::GetTimeSeconds()));
  // The standard fixes the sequence of this generator, and the plain remainder below adds nothing
  // that differs between libraries, so one seed gives the same batch on every platform.
  std::mt19937 draws(seed);
  for (uint32_t k = 0; k < cookedCount_; ++k) {
    if (aptitude == kAptitudeSpecialty) {
      // The specialty dish comes once: first of the batch that still does not know it.
      const bool specialty = k == 0 && row->specialtyItemId != 0 && !DishKnown(static_cast<uint32_t>(row->specialtyItemId));
      // Five dishes with the specialty still unknown give 1 specialty and 4 successes. The test
      // for the first dish is needed because the item is marked as known only in ApplyCooking;
      // without it all five would be specialties.
      ++(specialty ? result_.specialty : result_.success);
      continue;
    }
    // Gives 1 to 100: a draw of 4269 becomes 70, a success for a cook of aptitude 1 and a failure
    // at the threshold of 30.
    const uint32_t roll = draws() % 100 + 1;
    ++(roll <= (aptitude == 1 ? kSkilledThreshold : kNormalThreshold) ? result_.success : result_.failure);
  }
}

// Has to run before ApplyCooking, which sets the very flags that are read here. Failures earn no
// bonus.
void CookNote::CollectFirstCookBonuses(uint32_t dish) {
  const datatable::NoteCookItem* row = FindCookItem(dish);
  if (row == nullptr) return;
  auto append = [this](uint32_t id) {
    bonusPending_ = true;
    if (bonusCount_ < kBonusCapacity) bonusDishes_[bonusCount_++] = id;
  };
  const auto specialty = static_cast<uint32_t>(row->specialtyItemId);
  // The specialty also needs a cooking row of its own, since the message takes the kind and value
  // of the bonus from that row.
  if (result_.specialty >= 1 && specialty != 0 && !DishMadeOnce(specialty) && FindCookItem(specialty) != nullptr) {
    append(specialty);
  }
  if (result_.success >= 1 && !DishMadeOnce(dish)) append(dish);
}

void CookNote::ApplyCooking(uint32_t dish) {
  // A batch changes the save data once, whichever way the page leaves its result.
  if (!resultPending_) return;
  // Cleared before any work, so that a second call, such as SettleCooking after the result states,
  // finds nothing left to book.
  resultPending_ = false;
  savedata::Manager* save = Save();
  if (save == nullptr) return;
  const datatable::NoteMenuTable* table = GetNoteTable();
  const datatable::NoteCookRecipe* recipe = table != nullptr ? table->FindCookRecipe(static_cast<int32_t>(dish)) : nullptr;
  if (recipe != nullptr) {
    for (const datatable::NoteCookRecipe::Ingredient& ingredient : recipe->ingredients) {
      if (ingredient.itemId != 0) {
        // Failed dishes cost as much as good ones: 2 of an ingredient in a batch of 5 takes 10,
        // whatever was drawn.
        save->RemoveItem(ingredient.itemId, static_cast<int32_t>(ingredient.count * cookedCount_));
      }
    }
  }
  const datatable::NoteCookItem* row = FindCookItem(dish);
  if (row == nullptr) return;
  const uint32_t s = result_.specialty;
  const uint32_t k = result_.success;
  const uint32_t f = result_.failure;
  if (s >= 1) {
    const auto specialty = static_cast<uint32_t>(row->specialtyItemId);
    save->AddItem(specialty, static_cast<int32_t>(s));
    save->SetItemCooked(specialty);
    // The flag must be read before the next line sets it; the other way round the dish's
    // first-cooking effect would never reach the party.
    if (!save->IsItemFirstCookDone(specialty) && FindCookItem(specialty) != nullptr) save->ApplyItemToParty(specialty);
    save->SetItemFirstCookDone(specialty);
  }
  if (k >= 1) {
    save->AddItem(dish, static_cast<int32_t>(k));
    if (!save->IsItemFirstCookDone(dish)) save->ApplyItemToParty(dish);
    save->SetItemFirstCookDone(dish);
  }
  if (f >= 1) {
    const auto failure = static_cast<uint32_t>(row->failureItemId);
    save->AddItem(failure, static_cast<int32_t>(f));
    // The failure item is marked as made but, unlike the other two results, is not applied to the
    // party.
    save->SetItemFirstCookDone(failure);
  }
  AddToWork(kWorkCookedWell, s + k);
  AddToWork(kWorkFailed, f);
  // The two cooks with counters of their own.
  if (cookChara_ == 0) AddToWork(kWorkByChara0, s + k + f);
  if (cookChara_ == 1) AddToWork(kWorkByChara1, s + k + f);
}

// Looks ahead without changing a record: it compares the level at the points saved now with the
// level after the bonus. It must therefore run before ApplyCooking, or the points would be counted
// twice.
void CookNote::CheckSupportLevelUp(uint32_t points) {
  const datatable::NoteMenuTable* table = GetNoteTable();
  fieldmap::Manager* field = CookingField();
  const fieldmap::Party* party = field != nullptr ? field->GetCurrentParty() : nullptr;
  savedata::Manager* save = Save();
  if (table == nullptr || party == nullptr || save == nullptr) return;
  for (uint32_t i = 0; i < table->GetCookBonusCharaCount(); ++i) {
    const uint16_t chr = table->GetCookBonusChara(i).chrId;
    // Only charas who are in the current party and have a record in the save data are considered.
    const battle::Status* record = party->Contains(chr) ? save->FindCharaRecord(chr) : nullptr;
    if (record == nullptr) continue;
    const int32_t before = battle::Status::GetSupportLevel(chr, record->supportPoints);
    const int32_t after = battle::Status::GetSupportLevel(chr, record->supportPoints + static_cast<int32_t>(points));
    if (after <= before) continue;
    pointsAdded_ = points;
    levelUpPending_ = true;
    // Charas beyond the capacity are left out of the messages only; their points do not depend on
    // this list.
    if (levelUpCount_ < kLevelUpCapacity) levelUpCharas_[levelUpCount_++] = chr;
  }
}

// Brings the cooking to rest from any state: it undoes a running skip and books a drawn batch that
// is still owed. If nothing was drawn, the stock stays as it is.
void CookNote::SettleCooking() {
  skip_.End();
  ApplyCooking(cookedDish_);
}

// ---- The result window ----

CookNote::ResultWindow::ResultWindow(CookNote* owner, vrx::ui::Item* resultWindow) : page(owner), root(resultWindow) {
  holder = NoteChild(root, "item_holder");
  sendIcon = NoteChild(root, "send_icon");
}

void CookNote::ResultWindow::Build() {
  const vrx::ui::Item* rowTemplate = NoteChild(root, "item_template");
  if (rowTemplate == nullptr) return;
  // Kept because Show works out the place of each line from it.
  templateAt = rowTemplate->translation.current;
  for (uint32_t i = 0; i < kRowCount; ++i) {
    rows_[i] = CloneNoteItem(rowTemplate, holder, templateAt);
    // A failed clone leaves a null line, which Show and RevealNext both allow for.
    if (rows_[i] == nullptr) continue;
    SetNoteKeyText(NoteChild(rows_[i], "type_text"), kResultKeys[i]);
    SetNoteShown(rows_[i], true);
  }
}

void CookNote::ResultWindow::Show(const CookResult& result, const datatable::NoteCookItem& row) {
  const bool specialtyOnly = row.category == datatable::NoteCookItem::kSpecialtyOnly;
  entries[0] = {result.specialty > 0, result.specialty, static_cast<uint32_t>(row.specialtyItemId), kVoiceSpecialty};
  entries[1] = {result.success > 0, result.success, static_cast<uint32_t>(row.dishItemId),
                specialtyOnly ? kVoiceSpecialtyOnly : kVoiceSuccess};
  entries[2] = {result.failure > 0, result.failure, static_cast<uint32_t>(row.failureItemId), kVoiceFailure};
  shown = 0;
  revealed = 0;
  for (const Entry& entry : entries) shown += entry.valid ? 1 : 0;
  const item::Manager* items = item::Manager::GetInstance();
  uint32_t j = 0;
  // i runs over all results and j only over the valid ones, so the shown lines close up. With 0
  // specialties, 3 successes and 2 failures, the successes take the template's own place and the
  // failures the one 45 further along y.
  for (uint32_t i = 0; i < kRowCount; ++i) {
    const Entry& entry = entries[i];
    vrx::ui::Item* line = rows_[i];
    SetNoteShown(line, false);
    if (line != nullptr) {
      if (const datatable::ItemTableData* item = FindNoteItem(entry.dishId)) {
        char text[256];
        const auto icon = static_cast<int32_t>(items != nullptr ? items->GetIconId(item) : 0);
        vrx::SafeFormat(text, sizeof text, "<C9><I%d></C>%s", {icon, item->name != nullptr ? item->name : ""});
        SetNoteText(NoteChild(line, "item_text"), text);
        SetNoteNumber(NoteChild(line, "num"), static_cast<int32_t>(entry.count));
        line->translation.Set(
            vmath::Vector3(templateAt.x, templateAt.y + kResultRowPitch * static_cast<float>(j), templateAt.z));
      }
    }
    if (!entry.valid) continue;
    // Only the first valid line is shown and voiced now; the others stay hidden until RevealNext
    // brings them out one by one.
    if (j == 0) {
      page->PlayCookVoice(entry.voice);
      SetNoteShown(line, true);
    }
    ++j;
  }
  vrx::ui::Item* window = NoteChild(root, "window");
  // The test keeps the index below from falling under 0 when nothing was cooked.
  if (shown > 0 && window != nullptr) {
    const float height = kResultHeights[shown - 1];
    ui::SetItemHeight(window, height);
    if (sendIcon != nullptr) {
      // Keeps the icon 25 short of the window's far edge as the height changes: a window at y 100
      // with two lines is 210 high, which puts the icon at 285.
      sendIcon->translation.Set(
          vmath::Vector3(sendIcon->translation.current.x, window->translation.current.y + height - kSendIconRise, 1.0f));
    }
  }
  FadeNoteAlpha(root, -1.0f, 1.0f, kResultFade, vrx::kEasingLinear);
}

// Uses the hidden state of the lines as its memory: the first valid line that is still hidden is
// shown and voiced, and nothing happens when none is left.
void CookNote::ResultWindow::RevealNext() {
  for (uint32_t i = 0; i < kRowCount; ++i) {
    vrx::ui::Item* line = rows_[i];
    if (!entries[i].valid) {
      SetNoteShown(line, false);
      continue;
    }
    if (line == nullptr || !line->IsHidden()) continue;
    SetNoteShown(line, true);
    page->PlayCookVoice(entries[i].voice);
    return;
  }
}

// ---- The states ----

void CookNote::StateCook(CookNote* self, float dt) {
  fieldmap::Manager* field = CookingField();
  if (self->machine.GetFramesInState() == 0) {
    const uint16_t cook = self->GetCookCharaId(self->selectedCook_);
    const fieldmap::Party* party = field != nullptr ? field->GetCurrentParty() : nullptr;
    // A reserve member cooks off the scene.
    if (party == nullptr || !party->IsReserveMember(cook)) {
      FadeNoteAlpha(NoteChild(self->layout->root, "note_base"), -1.0f, 0.0f, kSceneFade, vrx::kEasingQuadraticIn);
      const int32_t args[1] = {cook};
      CallHook(self->thread_, kCookPlayHook, args, 1);
      self->skip_.Request(SkipControl::kWaitSkip);
    }
  }
  self->skip_.Update();
  // Looked up anew each frame, because the script may make this chara only while the scene is
  // running.
  if (chara::Actor* scene = field != nullptr ? field->FindChara(kSceneChara) : nullptr) {
    scene->UpdateStates(dt);
    scene->Update(dt);
    scene->UpdateModel(dt);
  }
  // The batch is not drawn before the scene's script has stopped; a page without a thread does not
  // wait.
  if (self->thread_ != nullptr && self->thread_->GetRunState() != 0) return;
  // Ends the skip before the result appears, so that the fast speed and the white layer do not
  // carry over into it.
  self->skip_.End();
  const ListItem* row = self->list_->GetCursorRow();
  self->RollCooking(row != nullptr ? row->dishId : 0);
  self->machine.ChangeState(kStateResult);
}

void CookNote::StateResult(CookNote* self, float) {
  vrx::ui::Item* root = self->layout->root;
  if (self->machine.GetFramesInState() == 0) {
    const datatable::NoteCookItem* row = FindCookItem(self->cookedDish_);
    if (vrx::ui::Item* base = NoteChild(root, "note_base")) base->alpha.Set(1.0f);
    fieldmap::Manager* field = CookingField();
    EffectController* effects = field != nullptr ? field->effects : nullptr;
    self->effectKey_ = effects != nullptr ? effects->PlayAuto(kEffectSlot, nullptr, kEffectFlags, 0.0f) : -1;
    const vrx::ui::Item* point = self->effectKey_ != -1 ? NoteFind(self->layout, "effect_point") : nullptr;
    if (point != nullptr) {
      const vrx::Application* app = vrx::Application::GetInstance();
      const float w = app != nullptr ? static_cast<float>(app->width) : static_cast<float>(vrx::Application::kDesignWidth);
      const float h = app != nullptr && app->height != 0 ? static_cast<float>(app->height)
                                                         : static_cast<float>(vrx::Application::kDesignHeight);
      const float layoutW = self->layout->width > 0 ? static_cast<float>(self->layout->width) : w;
      const float layoutH = self->layout->height > 0 ? static_cast<float>(self->layout->height) : h;
      const vmath::Vector3 at = point->worldMatrix.GetTranslation();
      // Turns layout pixels into a space that runs from -1 to 1 upwards and is widened by the
      // aspect ratio. On a 1280 by 720 screen and layout, the point 960, 180 gives x = 0.25 * 2 *
      // 1.78 = 0.89 and y = 0.5.
      const vmath::Vector3 position((at.x / layoutW - 0.5f) * 2.0f * (w / h), -(at.y / layoutH - 0.5f) * 2.0f, at.z);
      effects->SetTransform(self->effectKey_, position, point->rotation.current, point->scale.current, nullptr, nullptr,
                            kEffectMode, true);
    }
    FadeNoteAlpha(self->topFade_, -1.0f, kDimAlpha, kDimFade, vrx::kEasingQuadraticOut);
    if (self->resultWindow_ != nullptr && row != nullptr) self->resultWindow_->Show(self->result_, *row);
    sound::PlaySE(kSeResult);
    return;
  }
  ResultWindow* window = self->resultWindow_;
  if (window != nullptr && !window->IsAllRevealed()) {
    if (!IsNoteConfirmPressed()) return;
    // Each confirmation uncovers one more line. When this one makes the count complete, the same
    // press goes on to close the window.
    ++window->revealed;
    sound::PlaySE(kSeNoteDecide);
    window->RevealNext();
    if (!window->IsAllRevealed()) return;
  }
  FadeNoteAlpha(self->topFade_, -1.0f, 0.0f, kDimFade, vrx::kEasingQuadraticOut);
  if (window != nullptr) FadeNoteAlpha(window->root, -1.0f, 0.0f, kResultFade, vrx::kEasingLinear);
  self->CollectFirstCookBonuses(self->cookedDish_);
  // Without a free level for the messages the batch is applied unannounced.
  if (!self->bonusPending_ || !self->machine.PushState(kStateFirstCookBonus)) {
    self->bonusPending_ = false;
    // Books the batch here only if no message state took over; otherwise that falls to the bonus
    // states, which still need the old flags and points.
    self->ApplyCooking(self->cookedDish_);
  }
  self->machine.ChangeState(kStateMain);
}

void CookNote::StateFirstCookBonus(CookNote* self, float) {
  if (self->machine.GetFramesInState() == 0) {
    FadeNoteAlpha(self->topFade_, -1.0f, kDimAlpha, kDimFade, vrx::kEasingQuadraticOut);
    std::string text;
    for (uint32_t i = 0; i < self->bonusCount_; ++i) {
      const datatable::NoteCookItem* row = FindCookItem(self->bonusDishes_[i]);
      if (row == nullptr) break;
      const uint16_t kind = row->bonusKind;
      // Guards the index into kBonusKeys; a dish of another kind simply adds no line.
      const bool known = kind >= kFirstBonusKind && kind <= kSupportBonusKind;
      // Only support points can raise a level, and the check happens now, while the saved points
      // are still the old ones.
      if (kind == kSupportBonusKind) self->CheckSupportLevelUp(row->bonusValue);
      if (!known) continue;
      // The table's text is the format; the value its one typed argument.
      char line[256];
      vrx::SafeFormat(line, sizeof line, Text(kBonusKeys[kind - kFirstBonusKind]),
                      {static_cast<int32_t>(row->bonusValue)});
      text += line;
      text += "\n";
    }
    // All bonuses of the batch share one notice, a line for each dish.
    ui::ShowNoticeMessage(text.c_str());
    sound::PlaySE(kSeBonus);
    return;
  }
  if (!ui::IsNoticeMessageDone()) return;
  self->bonusPending_ = false;
  self->bonusCount_ = 0;
  // The batch stays unbooked on this path: the level-up messages add the bonus to the saved points
  // themselves, and EndBonusSequence books it after the last one.
  if (self->levelUpPending_) {
    self->machine.ChangeState(kStateSupportLevelUp);
    return;
  }
  FadeNoteAlpha(self->topFade_, -1.0f, 0.0f, kDimFade, vrx::kEasingQuadraticOut);
  self->ApplyCooking(self->cookedDish_);
  self->machine.PopState();
}

void CookNote::StateSupportLevelUp(CookNote* self, float) {
  if (self->machine.GetFramesInState() == 0) {
    if (self->levelUpCount_ == 0) {
      self->EndBonusSequence();
      return;
    }
    const uint16_t chr = self->levelUpCharas_[self->levelUpIndex_];
    self->levelUpChara_ = chr;
    const datatable::Manager* tables = datatable::Manager::GetInstance();
    const datatable::SupportAbilityTable* abilities = tables != nullptr ? tables->GetSupportAbilityTable() : nullptr;
    savedata::Manager* save = Save();
    const battle::Status* record = save != nullptr ? save->FindCharaRecord(chr) : nullptr;
    // The total the chara will have after booking, since the save data does not hold the bonus
    // yet.
    const uint32_t points = static_cast<uint32_t>(record != nullptr ? record->supportPoints : 0) + self->pointsAdded_;
    const datatable::SupportLevelData* levels[kLevelUpCapacity] = {};
    const uint32_t count = abilities != nullptr ? abilities->CollectSupportLevels(chr, levels, kLevelUpCapacity) : 0;
    uint8_t ability = 0;
    for (uint32_t i = 0; i < count; ++i) {
      // The last level reached in the order collected wins: with levels at 10, 20 and 30 points in
      // that order, 25 points give the ability of the second.
      if (static_cast<uint32_t>(levels[i]->points) <= points) ability = abilities->GetUnlockedAbility(levels[i]);
    }
    const datatable::SupportAbilityParam* param = abilities != nullptr ? abilities->FindAbility(ability) : nullptr;
    // Without an ability to name, the whole sequence ends here, and the batch is still booked on
    // the way out.
    if (param == nullptr) {
      self->EndBonusSequence();
      return;
    }
    // The tables need no test here, because the ability just found came from them.
    const datatable::NameTable* names = tables->GetNameTable();
    const datatable::NameTableData* name = names != nullptr ? names->FindData(chr) : nullptr;
    // Copied because the table's own text must not be trimmed; the copy has to live until the text
    // below is formatted.
    std::string abilityName = param->name != nullptr ? param->name : "";
    TrimTrailingSpace(abilityName);
    char text[2048];
    vrx::SafeFormat(text, sizeof text, Text(kLevelUpKey),
                    {name != nullptr && name->name != nullptr ? name->name : "", abilityName.c_str()});
    ui::ShowNoticeMessage(text);
    sound::PlaySE(kSeLevelUp);
    return;
  }
  if (!ui::IsNoticeMessageDone()) return;
  self->machine.ChangeState(kStateNextSupportLevelUp);
}

void CookNote::StateNextSupportLevelUp(CookNote* self, float) {
  // With two charas listed, index 0 moves on to 1 and the next visit ends the sequence. Passing
  // through this state makes StateSupportLevelUp start again at its first frame, which is where a
  // message is built.
  if (self->levelUpIndex_ + 1 < self->levelUpCount_) {
    ++self->levelUpIndex_;
    self->machine.ChangeState(kStateSupportLevelUp);
    return;
  }
  self->EndBonusSequence();
}

// The common way out of the level-up messages, finished or cut short: it empties the list for the
// next batch, books this one and returns to the state beneath.
void CookNote::EndBonusSequence() {
  levelUpPending_ = false;
  levelUpCount_ = 0;
  levelUpIndex_ = 0;
  pointsAdded_ = 0;
  levelUpChara_ = 0xFFFF;
  FadeNoteAlpha(topFade_, -1.0f, 0.0f, kDimFade, vrx::kEasingQuadraticOut);
  ApplyCooking(cookedDish_);
  machine.PopState();
}

}  // namespace tenvo::notemenu
