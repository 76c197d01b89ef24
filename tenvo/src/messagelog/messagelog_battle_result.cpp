/*
 * Shows the outcome of a battle from the save's log: the members' experience and support gains,
 * the sepith amounts, the drops and the tactical bonuses. Setup builds the layout with its panels
 * and rows and copies the log into them, but starts no counting. Entering the open state refreshes
 * panels and rows, which gives their counters a start and a target; Update then steps the state
 * machine first and the counters after it. The open and close states wait for their animation
 * clips before they move on. Items are found by name, and most helpers accept a missing one.
 */
#include "messagelog/messagelog_battle_result.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "battlestatus/battlestatus_record.h"
#include "core/ui/ui_animationclip.h"
#include "core/ui/ui_circle.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_number.h"
#include "core/ui/ui_sprite.h"
#include "core/ui/ui_text.h"
#include "core/math/vrx_math.h"
#include "datatable/chara/datatable_battle.h"
#include "datatable/items/datatable_item.h"
#include "datatable/manager/datatable_manager.h"
#include "item/item_manager.h"
#include "item/item_tables.h"
#include "messagelog/messagelog_menu.h"
#include "platform/vectormath/vectormath.h"
#include "savedata/savedata_manager.h"
#include "ui/manager/ui_chara_resource_holder.h"
#include "ui/list/ui_item_access.h"
#include "ui/list/ui_item_size.h"

namespace tenvo::messagelog {
namespace {

constexpr float kResultFullTurn = 6.2831855f;
// The game constant of the percentage of gained experience that becomes support points.
constexpr uint32_t kResultSupportShareConstant = 14;
// A member's support rows that the thresholds are read from.
constexpr uint32_t kResultSupportRowLimit = 16;
// Both ends of the support gauge keep 2 pixels, so that it never reads as empty or full.
constexpr float kResultSupportGaugeMargin = 2.0f;
// The "+" before the support counter moves left by a digit's width for every further digit.
constexpr float kResultDigitWidth = 11.0f;
constexpr int32_t kResultBonusVisibleRows = 11;
constexpr float kResultBonusRowPitch = 42.0f;
constexpr float kResultMinThumb = 5.0f;
constexpr float kResultKeyHelpLift = 8.0f;
// The reward rate of a battle without tactical bonuses, in tenths.
constexpr int32_t kResultBaseRate = 10;
// Item flag 'R': a name shown in the highlight colour.
constexpr uint32_t kResultItemHighlight = 0x20;

template <typename Kind>
Kind* ResultFind(vrx::ui::Item* within, const char* name, uint32_t typeHash) {
  return ui::FindNamedItemOfKind<Kind>(within, name, typeHash);
}

vrx::ui::Item* ResultDirectChild(vrx::ui::Item* item, const char* name) {
  return item != nullptr ? item->Find(name, 1, false) : nullptr;
}

void ResultSetColor(vrx::ui::Item* item, const uint8_t (&rgb)[3]) {
  if (item == nullptr) return;
  // Bytes from 0 to 255 become the 0 to 1 range of the item colour, so 51 gives 0.2.
  item->color.Set(vmath::Vector3(rgb[0] / 255.0f, rgb[1] / 255.0f, rgb[2] / 255.0f));
}

void ResultHide(vrx::ui::Item* item, bool hidden) {
  if (item != nullptr) item->SetHidden(hidden);
}

void ResultShowNumber(vrx::ui::Number* number, int32_t value) {
  if (number != nullptr) number->SetValue(value);
}

// A number's digit string of `value` with one decimal, as the rates are shown.
void ResultShowTenths(vrx::ui::Item* item, int32_t tenths) {
  // The type is checked before the cast, because the callers find these items by name alone and
  // the name could belong to another kind.
  if (item == nullptr || item->GetTypeHash() != vrx::ui::kNumberTypeHash) return;
  auto* number = static_cast<vrx::ui::Number*>(item);
  char digits[32];
  // A rate of 15 tenths becomes the digits 1.5.
  const int length = std::snprintf(digits, sizeof digits, "%.1f", static_cast<double>(tenths) / 10.0);
  if (length <= 0) return;
  // The digits go straight into the text, since SetValue takes a whole number. The length leaves
  // out the terminator, and the number has to be marked for a new layout afterwards because its
  // text changed behind its back.
  if (char* buffer = number->text.Resize(static_cast<uint32_t>(length))) {
    std::memcpy(buffer, digits, static_cast<size_t>(length));
  }
  number->layoutNeeded = true;
}

// Both angles of a circle at once.
void ResultSetArc(vrx::ui::Circle* circle, float begin, float end) {
  if (circle == nullptr) return;
  const float beginValue[4] = {begin, 0.0f, 0.0f, 0.0f};
  const float endValue[4] = {end, 0.0f, 0.0f, 0.0f};
  circle->SetAnimationValue(vrx::ui::kTargetCircleBeginAngle, beginValue);
  circle->SetAnimationValue(vrx::ui::kTargetCircleEndAngle, endValue);
}

// Sets up an even count from one value to the other over kCountSeconds. The counter is replaced as
// a whole, so no progress of an earlier opening remains in it. It shows nothing itself: the
// callers put the first value on screen and Step delivers the later ones.
void ResultStartCount(vrx::TweenInt* counter, int32_t from, int32_t to) {
  *counter = vrx::TweenInt{};
  counter->start = counter->current = from;
  counter->target = to;
  counter->duration = BattleResult::kCountSeconds;
  counter->easing = vrx::kEasingLinear;
}

int32_t ResultDigitCount(int32_t value) {
  // Widened first, because the absolute value of the lowest int32 does not fit in an int32. The
  // sign does not count as a digit, and 0 has one: 250 is divided to 25 and then 2, which gives 3.
  int64_t rest = std::llabs(static_cast<int64_t>(value));
  int32_t digits = 1;
  while (rest >= 10) {
    rest /= 10;
    ++digits;
  }
  return digits;
}

const datatable::SupportAbilityTable* ResultSupportTable() {
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  return tables != nullptr ? tables->GetSupportAbilityTable() : nullptr;
}

// The points a member needs for support level `level`: its row of that level among its first
// rows; 0 when it has none.
int32_t ResultSupportThreshold(int32_t chrId, int32_t level) {
  const datatable::SupportAbilityTable* table = ResultSupportTable();
  // A missing table gives the same 0 as a missing row, so a caller cannot tell either from a real
  // threshold of 0.
  if (table == nullptr) return 0;
  const datatable::SupportLevelData* rows[kResultSupportRowLimit] = {};
  const uint32_t count = table->CollectSupportLevels(chrId, rows, kResultSupportRowLimit);
  for (uint32_t i = 0; i < count; ++i) {
    if (rows[i]->level == level) return rows[i]->points;
  }
  return 0;
}

// Null means that there is no save manager or no record for the id. The id is narrowed to 16 bits
// for the search.
battle::Status* ResultRosterRecord(int32_t chrId) {
  savedata::Manager* save = savedata::Manager::GetInstance();
  return save != nullptr ? save->FindCharaRecord(static_cast<uint16_t>(chrId)) : nullptr;
}

}  // namespace

// ---- StatusPanel ----

BattleResult::StatusPanel::StatusPanel(vrx::ui::Item* panelRoot, int32_t panelIndex)
    : index(panelIndex), root(panelRoot) {
  // Hidden until Fill gives the panel a member, so panels left over in a small party stay out of
  // sight.
  ResultHide(root, true);
  faceSprite = ResultFind<vrx::ui::Sprite>(root, "face", vrx::ui::kSpriteTypeHash);
  // The search is narrowed to this part first, because the name next_num is used under both the
  // level and the support part.
  vrx::ui::Item* level = ui::FindNamedItem(root, "level");
  levelNum = ResultFind<vrx::ui::Number>(level, "level_num", vrx::ui::kNumberTypeHash);
  expNum = ResultFind<vrx::ui::Number>(level, "exp_num", vrx::ui::kNumberTypeHash);
  prevGauge = ResultFind<vrx::ui::Circle>(level, "prev_gauge", vrx::ui::kCircleTypeHash);
  expGauge = ResultFind<vrx::ui::Circle>(level, "exp_gauge", vrx::ui::kCircleTypeHash);
  nextNum = ResultFind<vrx::ui::Number>(level, "next_num", vrx::ui::kNumberTypeHash);
  supportRoot = ui::FindNamedItem(root, "support");
  supportText = ResultFind<vrx::ui::Text>(supportRoot, "support", vrx::ui::kTextTypeHash);
  supportLvText = ResultFind<vrx::ui::Text>(supportRoot, "lv", vrx::ui::kTextTypeHash);
  supportLevelText = ResultFind<vrx::ui::Text>(supportRoot, "level_num", vrx::ui::kTextTypeHash);
  plus = ui::FindNamedItem(supportRoot, "+");
  // Keeps the place the layout gives the plus sign. Update moves the sign and works out each
  // position from this one.
  if (plus != nullptr) {
    plusBase[0] = plus->translation.current.x;
    plusBase[1] = plus->translation.current.y;
    plusBase[2] = plus->translation.current.z;
  }
  supportNextNum = ResultFind<vrx::ui::Number>(supportRoot, "next_num", vrx::ui::kNumberTypeHash);
}

void BattleResult::StatusPanel::Fill(const savedata::BattleResultChara& chara, vrx::Texture* faceTexture) {
  // The id and the record must be in place before GetSupportLevel is called below, since it reads
  // both.
  chrId = chara.chrId;
  record = chara;
  face = faceTexture;
  hasRosterRecord = ResultRosterRecord(chrId) != nullptr;
  supportLevel = GetSupportLevel();
  const datatable::SupportAbilityTable* table = ResultSupportTable();
  highestSupportLevel = table != nullptr ? table->GetHighestSupportLevel(chrId) : 0;
  ResultHide(root, false);
}

int32_t BattleResult::StatusPanel::GainedSupportPoints() const {
  // A percentage rounded down, but never less than 1: with a constant of 10, 250 experience gives
  // 25 points, while 5 gives 1 and not 0. The product is taken in 64 bits so that it cannot
  // overflow before the clamp.
  const int64_t share = int64_t{datatable::GetConstantValue(kResultSupportShareConstant)} * record.expGained / 100;
  return static_cast<int32_t>(std::clamp<int64_t>(share, 1, INT32_MAX));
}

// The support level with this battle's gain included: the points from before the battle plus the
// share of the experience. The sum is clamped back into the int32 range that the level lookup
// takes. A member without a roster record has level 0.
int32_t BattleResult::StatusPanel::GetSupportLevel() const {
  if (ResultRosterRecord(chrId) == nullptr) return 0;
  const int64_t points = int64_t{GainedSupportPoints()} + record.supportPointsBefore;
  return battle::Status::GetSupportLevel(chrId, static_cast<int32_t>(std::clamp<int64_t>(points, INT32_MIN, INT32_MAX)));
}

// Called on each entry into the open state, so the counts and gauges start over whenever the page
// is opened again. A panel that got no member is left alone.
void BattleResult::StatusPanel::Refresh() {
  if (chrId == savedata::kBattleResultNoChara) return;
  if (faceSprite != nullptr && face != nullptr) faceSprite->SetTexture(face, true);
  RefreshExperience();
  RefreshSupport();
}

void BattleResult::StatusPanel::RefreshExperience() {
  ResultSetArc(prevGauge, 0.0f, kResultFullTurn);
  ResultSetArc(expGauge, 0.0f, kResultFullTurn);
  const int32_t level = record.level;
  // The level curve is the member's own; a member without a roster record reads it by its id.
  battle::Status curve;
  const battle::Status* roster = ResultRosterRecord(chrId);
  if (roster == nullptr) {
    curve.chrId = chrId;
    roster = &curve;
  }
  // The curve serves only to tell whether a further level exists; the angles below are measured
  // with the span stored in the record.
  const int64_t levelSpan = int64_t{roster->GetLevelExp(level + 1)} - roster->GetLevelExp(level);
  const int32_t span = record.levelSpan;
  // At the highest level, or with a record without a span, the circle shows the level complete.
  if (levelSpan <= 0 || span <= 0) {
    ResultSetArc(prevGauge, 0.0f, 0.0f);
    ResultSetArc(expGauge, 0.0f, kResultFullTurn);
  } else {
    const float range = kResultFullTurn;
    // With a span of 200, 50 left to the next level and 30 gained, after is 150 and before is 120,
    // so the gauge runs from 0.6 to 0.75 of a turn. A gain of 180 would put before below zero; it
    // is held at 0 and the whole arc counts as new.
    const int64_t after = int64_t{span} - record.expToNext;
    const int64_t before = std::max<int64_t>(0, after - record.expGained);
    const float beforeAngle = static_cast<float>(before) / static_cast<float>(span) * range;
    const float afterAngle = static_cast<float>(after) / static_cast<float>(span) * range;
    ResultSetArc(prevGauge, 0.0f, beforeAngle);
    // Begin and end meet at the old angle, so the new arc starts empty where prevGauge stops. Only
    // its end is then moved, and the arc grows from there to the new angle.
    ResultSetArc(expGauge, beforeAngle, beforeAngle);
    if (expGauge != nullptr) expGauge->endAngle.Start(afterAngle, kCountSeconds, vrx::kEasingQuadraticOut);
  }
  ResultStartCount(&expCounter, 0, record.expGained);
  ResultShowNumber(expNum, 0);
  // Counts down from the whole span to what is left, 200 to 50 in the example above, while the
  // gained experience counts up from 0.
  ResultStartCount(&nextCounter, span, record.expToNext);
  ResultShowNumber(nextNum, span);
  ResultShowNumber(levelNum, level);
}

void BattleResult::StatusPanel::RefreshSupport() {
  supportGauge.root = supportRoot;
  vrx::ui::Item* bar = ui::FindNamedItem(supportRoot, "gauge");
  supportGauge.bar =
      bar != nullptr && bar->GetTypeHash() == vrx::ui::kSpriteTypeHash ? static_cast<vrx::ui::Sprite*>(bar) : nullptr;
  supportGauge.minFillPx = kResultSupportGaugeMargin;
  supportGauge.endGapPx = kResultSupportGaugeMargin;
  // Looked up again at each opening, because Update relies on this flag and the roster may have
  // changed since Fill.
  hasRosterRecord = ResultRosterRecord(chrId) != nullptr;
  if (hasRosterRecord) {
    if (supportLevel == highestSupportLevel) {
      // Nothing left to fill: the bar keeps the look it has.
      supportGauge.max = 0.0f;
      supportCounter = vrx::TweenInt{};
      ResultShowNumber(supportNextNum, 0);
    } else {
      // The gauge covers the step from the reached level to the next one. With thresholds of 100
      // and 300, 150 points before and 30 gained, the span is 200 and the gauge runs to 80. The
      // minimum keeps the lookup from going past the highest level.
      const int32_t next = ResultSupportThreshold(chrId, std::min(supportLevel + 1, highestSupportLevel));
      const int32_t current = ResultSupportThreshold(chrId, supportLevel);
      const int32_t span = next - current;
      supportGauge.SetMax(static_cast<float>(span));
      const int64_t reached = int64_t{GainedSupportPoints()} + record.supportPointsBefore - current;
      // The span is 0 when both thresholds are equal, for example when the member has neither row
      // and both lookups answer 0. The gauge then gets no target.
      if (span != 0) supportGauge.SetValue(static_cast<float>(reached), kCountSeconds);
      ResultStartCount(&supportCounter, 0, GainedSupportPoints());
      ResultShowNumber(supportNextNum, 0);
    }
  }
  if (supportLevelText != nullptr) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", supportLevel);
    supportLevelText->SetText(text);
  }
}

void BattleResult::StatusPanel::Update(float dt) {
  if (chrId == savedata::kBattleResultNoChara || !hasRosterRecord) return;
  ResultShowNumber(expNum, expCounter.Step(dt));
  ResultShowNumber(nextNum, nextCounter.Step(dt));
  // A gauge that has nothing to do is passed over: RefreshSupport sets its maximum to 0 at the
  // highest support level.
  if (supportGauge.duration != 0.0f && supportGauge.max != 0.0f) supportGauge.Advance(dt);
  const int32_t shownSupport = supportCounter.Step(dt);
  ResultShowNumber(supportNextNum, shownSupport);
  if (plus != nullptr && !supportCounter.IsFinished()) {
    // From a base x of 100, the three digits of 250 put the sign at 78. The offset is taken from
    // the stored base and not from the current place, so repeated frames do not add up.
    const float x = plusBase[0] - kResultDigitWidth * static_cast<float>(ResultDigitCount(shownSupport) - 1);
    plus->StartTranslation(vmath::Vector3(x, plusBase[1], plusBase[2]), 0.0f, vrx::kKeepEasing);
  }
  // Only a member at the highest support level gets the highlight colour and loses the plus sign
  // and the number. The others keep the support colour even after their count has ended.
  const bool complete = supportCounter.IsFinished() && supportLevel == highestSupportLevel;
  const uint8_t(&color)[3] = complete ? kResultHighlightColor : kResultSupportColor;
  ResultSetColor(supportText, color);
  ResultSetColor(supportLvText, color);
  ResultSetColor(supportLevelText, color);
  ResultHide(plus, complete);
  ResultHide(supportNextNum, complete);
}

// ---- SepithRow and DropRow ----

BattleResult::SepithRow::SepithRow(vrx::ui::Item* rowRoot, int32_t rowIndex) : index(rowIndex), root(rowRoot) {
  ResultHide(root, true);
  symbol = ResultFind<vrx::ui::Text>(root, "symbol", vrx::ui::kTextTypeHash);
  num = ResultFind<vrx::ui::Number>(root, "num", vrx::ui::kNumberTypeHash);
}

void BattleResult::SepithRow::Refresh() {
  const int64_t total = int64_t{amount} + bonus;
  if (symbol != nullptr) symbol->SetText(total < 0 ? "-" : "+");
  // A negative total is tested first and wins over the bonus colour. The bonus flag is shared by
  // all rows, so with it set a row of amount 7 and bonus 0 takes the bonus colour too.
  const uint8_t(&color)[3] = total < 0                  ? kResultNegativeColor
                             : total > 0 && bonusActive ? kResultBonusColor
                                                        : kResultPlainColor;
  ResultSetColor(symbol, color);
  ResultSetColor(num, color);
  // The sign is left to the symbol, so a total of -30 counts up to 30 behind a minus. The sum of
  // two int32 values can exceed the range of the counter, hence the 64-bit value and the cap.
  const int64_t shown = std::llabs(int64_t{amount} + (bonusActive ? bonus : 0));
  ResultStartCount(&counter, 0, static_cast<int32_t>(std::min<int64_t>(shown, INT32_MAX)));
  ResultShowNumber(num, 0);
}

void BattleResult::SepithRow::Update(float dt) { ResultShowNumber(num, counter.Step(dt)); }

BattleResult::DropRow::DropRow(vrx::ui::Item* rowRoot, int32_t rowIndex) : index(rowIndex), root(rowRoot) {
  ResultHide(root, true);
  icon = ResultFind<vrx::ui::Sprite>(root, "icon", vrx::ui::kSpriteTypeHash);
  text = ResultFind<vrx::ui::Text>(root, "text", vrx::ui::kTextTypeHash);
  num = ResultFind<vrx::ui::Number>(root, "num", vrx::ui::kNumberTypeHash);
}

void BattleResult::DropRow::Refresh() {
  // A row that got no drop keeps its contents, as does one whose item is not in the table. The
  // amount is set at once without a counter, which is why the page's Update does not step the drop
  // rows.
  if (itemId == 0 || count == 0) return;
  const datatable::ItemTableData* row = item::Tables::FindItem(static_cast<uint32_t>(itemId));
  if (row == nullptr) return;
  const item::Manager* items = item::Manager::GetInstance();
  if (icon != nullptr && items != nullptr) icon->SetIcon(items->GetIconId(row), 0.0f, 0.0f);
  if (text != nullptr) {
    text->SetText(row->name != nullptr ? row->name : "");
    ResultSetColor(text, (row->attributes & kResultItemHighlight) != 0 ? kResultHighlightColor : kResultPlainColor);
  }
  ResultShowNumber(num, count);
}

// ---- BonusListMenu ----

BattleResult::BonusListMenu::ListMenuItem::ListMenuItem(vrx::ui::Item* rowRoot,
                                                       const datatable::TacticalBonusRow* bonusRow)
    : root(rowRoot), row(bonusRow) {}

// The row owns the item cloned for it, so deleting a row also removes its item from the screen.
BattleResult::BonusListMenu::ListMenuItem::~ListMenuItem() { delete root; }

// ---- The page ----

BattleResult::BattleResult(MessageLogMenu* newOwner) : owner(newOwner) {
  stateMachine.user = this;
  stateMachine.states[kStateHidden] = &BattleResult::StateHidden;
  stateMachine.states[kStateOpen] = &BattleResult::StateOpen;
  stateMachine.states[kStateShown] = &BattleResult::StateShown;
  stateMachine.states[kStateClose] = &BattleResult::StateClose;
  // The closed state shares the hidden state's handler; its separate number still tells a page
  // that has finished closing from one that was never opened.
  stateMachine.states[kStateClosed] = &BattleResult::StateHidden;
  stateMachine.Reset(kStateHidden);
}

BattleResult::~BattleResult() {
  for (StatusPanel*& panel : panels) {
    delete panel;
    panel = nullptr;
  }
  for (SepithRow*& row : sepithRows) {
    delete row;
    row = nullptr;
  }
  for (DropRow*& row : dropRows) {
    delete row;
    row = nullptr;
  }
  // The list's rows hang in the layout's tree: they go before it.
  delete bonusListMenu;
  bonusListMenu = nullptr;
  // The layout goes back to the manager that created it. If that manager is already gone, only the
  // pointers are cleared.
  if (vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance()) {
    if (layout != nullptr) ui->ReleaseLayout(layout);
  }
  layout = nullptr;
  root = nullptr;
}

// Meant for one call in a page's life, since the layout, panels and rows are assigned without
// deleting earlier ones. Without a layout it stops before any panel or row is made.
void BattleResult::Setup() {
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  layout = ui != nullptr ? ui->CreateLayout(kLayoutId, kLayoutGroupMask, true) : nullptr;
  if (layout == nullptr) return;
  layout->visible = 1;
  root = layout->root;
  if (root != nullptr) root->widescreenAnchor = 8;
  title = ui::FindNamedItem(root, "title");
  status = ui::FindNamedItem(root, "status");
  sepith = ui::FindNamedItem(root, "sepith");
  drop = ui::FindNamedItem(root, "drop");
  bonusList = ui::FindNamedItem(root, "bonus_list");
  vrx::ui::Item* sections[] = {title, status, sepith, drop, bonusList};
  // All sections stay hidden unless the save holds a result, so a page without one shows no
  // leftover layout contents.
  for (vrx::ui::Item* section : sections) ResultHide(section, true);
  char name[4];
  for (uint32_t i = 0; i < kPanelCount; ++i) {
    // The layout names its panels and rows by their number, starting at 0.
    std::snprintf(name, sizeof name, "%u", i);
    panels[i] = new (std::nothrow) StatusPanel(ui::FindNamedItem(status, name), static_cast<int32_t>(i));
  }
  for (uint32_t i = 0; i < kCounterRowCount; ++i) {
    std::snprintf(name, sizeof name, "%u", i);
    sepithRows[i] = new (std::nothrow) SepithRow(ui::FindNamedItem(sepith, name), static_cast<int32_t>(i));
  }
  for (uint32_t i = 0; i < kDropRowCount; ++i) {
    std::snprintf(name, sizeof name, "%u", i);
    dropRows[i] = new (std::nothrow) DropRow(ui::FindNamedItem(drop, name), static_cast<int32_t>(i));
  }
  const savedata::Manager* save = savedata::Manager::GetInstance();
  if (save != nullptr && save->HasBattleResultLog()) {
    Fill(save->battleResultLog, save->battleResultCharas);
    for (vrx::ui::Item* section : sections) ResultHide(section, false);
  }
  layout->ShowAnimationClipStart("in");
}

void BattleResult::Fill(const savedata::BattleRecord& log, const savedata::BattleResultChara* charas) {
  ui::CharaResourceHolder* faces = owner != nullptr ? owner->GetCharaImages() : nullptr;
  uint32_t filled = 0;
  // Empty entries are skipped and the panels fill without gaps: members in entries 0, 2 and 5 go
  // to panels 0, 1 and 2. A panel that could not be allocated still uses up its number, so the
  // later members keep their places.
  for (uint32_t i = 0; i < savedata::kBattleResultCharaCount && filled < kPanelCount; ++i) {
    if (charas[i].chrId == savedata::kBattleResultNoChara) continue;
    StatusPanel* panel = panels[filled++];
    if (panel != nullptr) panel->Fill(charas[i], faces != nullptr ? faces->Find(charas[i].chrId) : nullptr);
  }
  SetSepith(log);
  filled = 0;
  for (uint32_t i = 0; i < savedata::kBattleResultDropCount && filled < kDropRowCount; ++i) {
    if (log.drops[i].itemId == 0) continue;
    DropRow* row = dropRows[filled++];
    if (row == nullptr) continue;
    row->itemId = log.drops[i].itemId;
    row->count = log.drops[i].count;
    ResultHide(row->root, false);
  }
  SetupBonusList(log);
}

void BattleResult::SetSepith(const savedata::BattleRecord& log) {
  // One positive bonus anywhere switches the bonus on for the whole page: each row then counts to
  // its amount plus its own bonus, and the overkill item appears.
  const bool bonusActive =
      std::any_of(std::begin(log.bonusAmounts), std::end(log.bonusAmounts), [](int32_t bonus) { return bonus > 0; });
  for (uint32_t i = 0; i < kCounterRowCount; ++i) {
    SepithRow* row = sepithRows[i];
    if (row == nullptr) continue;
    row->amount = log.counterAmounts[i];
    row->bonus = log.bonusAmounts[i];
    row->bonusActive = bonusActive;
    ResultHide(row->root, false);
  }
  ResultHide(ui::FindNamedItem(root, "overkill_bonus"), !bonusActive);
}

void BattleResult::SetupBonusList(const savedata::BattleRecord& log) {
  // An earlier list is deleted first, so the rows can be built again from another log.
  delete bonusListMenu;
  bonusListMenu = new (std::nothrow) BonusListMenu();
  BonusListMenu* menu = bonusListMenu;
  if (menu == nullptr) return;
  menu->scrollBar = ResultDirectChild(bonusList, "scroll_bar");
  menu->base = ui::FindNamedItem(menu->scrollBar, "base");
  menu->keyHelp = ui::FindNamedItem(menu->scrollBar, "key_help");
  menu->SetupList(bonusList, kResultBonusVisibleRows, kResultBonusRowPitch);
  menu->topMargin = 1;
  menu->bottomMargin = 1;
  menu->inputMode = ui::ListMenuBase::kInputModeView;
  menu->ClearItems();
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::BattleSysTable* table = tables != nullptr ? tables->GetBattleSysTable() : nullptr;
  vrx::ui::Item* rowTemplate = ResultDirectChild(bonusList, "item_template");
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  int32_t rate = kResultBaseRate;
  for (uint32_t kind = 0; kind < savedata::kBattleResultBonusKindCount; ++kind) {
    // The times only decide whether a kind takes part: a bonus earned three times still gets one
    // row and adds its rate once.
    if (log.bonusCounters[kind].times == 0) continue;
    const datatable::TacticalBonusRow* row = table != nullptr ? table->GetTacticalBonus(kind) : nullptr;
    if (row == nullptr) continue;
    // Added before the row is cloned, so the total stays right even if the row cannot be made.
    // From the base of 10, rates of 2 and 5 lead to 17, which the title shows as 1.7.
    rate += row->rate;
    vrx::ui::Item* item = rowTemplate != nullptr && ui != nullptr ? ui->CloneItem(rowTemplate, true) : nullptr;
    if (item == nullptr) continue;
    if (auto* text = ResultFind<vrx::ui::Text>(item, "text", vrx::ui::kTextTypeHash)) {
      text->SetText(row->name != nullptr ? row->name : "");
    }
    ResultShowTenths(ui::FindNamedItem(item, "num"), row->rate);
    auto* listRow = new (std::nothrow) BonusListMenu::ListMenuItem(item, row);
    if (listRow == nullptr) {
      // No list row took the cloned item over, so it has to be deleted here.
      delete item;
      continue;
    }
    menu->AddItem(listRow);
  }
  if (menu->scrollBar != nullptr) {
    const vmath::Vector3 at = menu->scrollBar->translation.current;
    menu->SetupScrollBar(menu->scrollBar, at.x, at.y, ui::GetItemHeight(menu->base), kResultMinThumb);
  }
  if (menu->keyHelp != nullptr) {
    // The thumb's height is read after SetupScrollBar has been given the bar. A thumb of 60 puts
    // the key help at a y of 22, which is half the height less the lift of 8.
    const float thumbHeight = ui::GetItemHeight(menu->scrollThumb);
    const vmath::Vector3 at = menu->keyHelp->translation.current;
    menu->keyHelp->StartTranslation(vmath::Vector3(at.x, thumbHeight / 2.0f - kResultKeyHelpLift, 0.0f), 0.0f,
                                    vrx::kKeepEasing);
  }
  menu->SetCursorIndex(0, 0, false);
  ResultShowTenths(ResultDirectChild(title, "bonus_num"), rate);
}

void BattleResult::Update(float dt) {
  // The state machine goes first, so counters started by the open state already take their first
  // step in the same frame.
  stateMachine.Update(dt);
  for (StatusPanel* panel : panels) {
    if (panel != nullptr) panel->Update(dt);
  }
  for (SepithRow* row : sepithRows) {
    if (row != nullptr) row->Update(dt);
  }
}

bool BattleResult::ClipPlaying(const char* clip) { return layout != nullptr && layout->IsAnimationClipPlaying(clip); }

// Stops a clip that is playing or that halted before its end; one that has reached its full length
// is left as it is. The open and close states call it for the opposite clip, so that the two do
// not work on the same items together.
void BattleResult::StopUnfinished(const char* clip) {
  if (layout == nullptr) return;
  if (layout->IsAnimationClipPlaying(clip) ||
      layout->GetAnimationClipTime(clip) < vrx::ui::GetAnimationClipLength(*layout, clip)) {
    layout->StopAnimationClip(clip);
  }
}

void BattleResult::StateHidden(BattleResult* page, float) {
  if (page->stateMachine.stack[0].framesInState == 0) page->shown = 0;
}

void BattleResult::StateOpen(BattleResult* page, float) {
  // The first frame in the state does the setup once; later frames only wait for the clip. The
  // counters start here and not in Setup, so they run while the page is in view.
  if (page->stateMachine.stack[0].framesInState == 0) {
    page->StopUnfinished("out");
    if (page->layout != nullptr) page->layout->PlayAnimationClip("in");
    for (StatusPanel* panel : page->panels) {
      if (panel != nullptr) panel->Refresh();
    }
    for (SepithRow* row : page->sepithRows) {
      if (row != nullptr) row->Refresh();
    }
    for (DropRow* row : page->dropRows) {
      if (row != nullptr) row->Refresh();
    }
    if (page->bonusListMenu != nullptr) page->bonusListMenu->Open(0);
  }
  // Also tested on the first frame: without a layout ClipPlaying answers false, and the page moves
  // on at once instead of waiting for a clip that cannot run.
  if (!page->ClipPlaying("in")) page->stateMachine.ChangeState(kStateShown);
}

void BattleResult::StateShown(BattleResult* page, float dt) {
  // The shown mark is set only after the opening clip has ended, and it stays set through the
  // closing clip until the closed state clears it.
  if (page->stateMachine.stack[0].framesInState == 0) page->shown = 1;
  // The bonus list is updated in this state alone, so it does not react while the page opens or
  // closes.
  if (page->bonusListMenu != nullptr) page->bonusListMenu->Update(dt);
}

void BattleResult::StateClose(BattleResult* page, float) {
  if (page->stateMachine.stack[0].framesInState == 0) {
    page->StopUnfinished("in");
    if (page->layout != nullptr) page->layout->PlayAnimationClip("out");
  }
  // As when opening, a page without a layout passes straight on to the closed state.
  if (!page->ClipPlaying("out")) page->stateMachine.ChangeState(kStateClosed);
}

}  // namespace tenvo::messagelog
