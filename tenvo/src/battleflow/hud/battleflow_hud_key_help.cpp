// The key help strips and the command notice sign of the battle HUD (battleflow_hud_panels.h).
#include <cstdint>
#include <cstring>

#include "battle/manager/battle_hud.h"
#include "battle/manager/battle_manager.h"
#include "battleflow/hud/battleflow_hud_panels.h"
#include "battleflow/turn/battleflow_skip_action.h"
#include "core/graphics/render_resource.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_sprite.h"
#include "datatable/manager/datatable_manager.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "platform/vectormath/vectormath.h"
#include "scenario/scenario_event_kind_link.h"
#include "scenario/scenario_flags.h"
#include "ui/list/ui_item_access.h"
#include "ui/manager/ui_manager.h"
#include "ui/panels/ui_plugin.h"
#include "ui/panels/ui_system_log.h"

namespace tenvo::battle {
namespace {

// HUD states the key help reads.
constexpr int32_t kKeyHelpCommandInput = 5;
constexpr int32_t kKeyHelpCraftList = 7;
constexpr int32_t kKeyHelpArtsList = 8;
constexpr int32_t kKeyHelpSBreakList = 9;
constexpr int32_t kKeyHelpNoticeFirst = 16;
constexpr int32_t kKeyHelpNoticeLast = 20;
// Flags that hold the sub-command key help dimmed.
constexpr uint32_t kKeyHelpSubFlags[] = {76, 77, 79};

// The item flags of the sign: depth offset added to the parent's, alpha from the parent, and for
// the copy also specular from it.
constexpr uint32_t kSignBackdropFlags = 0x1010;
constexpr uint32_t kSignCopyFlags = 0x1050;

bool KeyHelpAnyFlag(const uint32_t* flags, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) {
    if (scenario::GetFlag(flags[i])) return true;
  }
  return false;
}

// Both ends count: 16 and 20 are notice states, 15 and 21 are not.
bool KeyHelpNoticeState(int32_t state) { return state >= kKeyHelpNoticeFirst && state <= kKeyHelpNoticeLast; }

// Takes no arguments, so Read can hand it over as a plain function pointer and the partner search
// runs only if Update gets as far as calling it. Without a field manager there is no partner.
bool KeyHelpCombiPartner() {
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  return field != nullptr && field->player.FindCombiAttackPartner() != nullptr;
}

// Every item of the copied tree at full colour and alpha, no specular, with the sign's flags.
void SignPrepareCopy(vrx::ui::Item* item) {
  // Overwrites the look of the item and, by recursion, of everything below it, so it must be given
  // a clone and not the live command ring.
  item->color.Set(vmath::Vector3(1.0f, 1.0f, 1.0f));
  item->alpha.Set(1.0f);
  item->specular.Set(vmath::Vector3(0.0f, 0.0f, 0.0f));
  item->flags |= kSignCopyFlags;
  for (vrx::ui::Item* child : item->children) SignPrepareCopy(child);
}

// The command icons and buttons each notice type leaves under "cbtl".
struct SignCommands {
  // Rows with fewer than four names leave the rest null, so loops must stop at count; strcmp on a
  // null name would be undefined.
  const char* names[4];
  uint32_t count;
};
// Indexed directly by the notice type, so the rows must stay in the order of the kType values from
// kTypeAttack to kTypeOverdrive.
constexpr SignCommands kSignCommands[] = {
    {{"attack_icon", "button_a"}, 2},
    {{"craft_icon", "button_x"}, 2},
    {{"attack_icon", "craft_icon", "button_a", "button_x"}, 4},
    {{"arts_icon", "button_y"}, 2},
    {{"overdrive_icon", "button_b"}, 2},
};

bool SignAllows(const SignCommands& commands, const char* name) {
  for (uint32_t i = 0; i < commands.count; ++i) {
    if (std::strcmp(commands.names[i], name) == 0) return true;
  }
  return false;
}

}  // namespace

// ---- Key help ----

KeyHelp::KeyHelp(Hud* newHud, vrx::ui::Item* root) : hud(newHud) {
  // "help", "sbreak" and "sub_info" are searched below this item, the other strips from the root,
  // so moving an item in the layout can break its lookup.
  vrx::ui::Item* battle = ui::FindNamedItem(root, "key_help_btl");
  strips[kBattle].Init(battle);
  strips[kHelp].Init(ui::FindNamedItem(battle, "help"));
  strips[kSkip].Init(ui::FindNamedItem(root, "key_help_skip"));
  strips[kNoteShortcut].Init(ui::FindNamedItem(root, "note_shortcut"));
  strips[kSub].Init(ui::FindNamedItem(root, "key_help_sub"));
  strips[kSBreak].Init(ui::FindNamedItem(battle, "sbreak"));
  strips[kSubInfo].Init(ui::FindNamedItem(battle, "sub_info"));
  vrx::ui::Item* combi = ui::FindNamedItem(root, "button_combi");
  strips[kCombi].Init(combi);
  if (combi != nullptr) {
    // The item owns the plug-in and deletes it; combiBlink is only a borrowed pointer for
    // switching the blink in Update and is good as long as the item lives.
    combiBlink = new ui::plugin::BlinkColor(0, false);
    combi->AddPlugin(combiBlink);
  }
}

// Works from the Inputs snapshot and scenario flags alone, so it can run on Inputs filled by hand.
// The partner callback is the one input that is worked out during the call.
void KeyHelp::Update(float dt, const Inputs& in) {
  const bool turn = in.turnBattle;
  const int32_t state = in.hudState;
  // An inclusive range: in a turn battle states 5 to 9 show the strip, state 16 hides it.
  strips[kBattle].SetVisible(turn && state >= kKeyHelpCommandInput && state <= kKeyHelpSBreakList);
  strips[kHelp].SetVisible(turn && !in.helpAtLogHead);
  strips[kHelp].SetDimmed(!in.canOpenHelp);
  strips[kSkip].SetVisible(turn && in.canSkip);
  strips[kNoteShortcut].SetVisible(!turn && in.noteShortcutState == 0);
  strips[kSub].SetVisible(turn && state == kKeyHelpCommandInput);
  // Outside a turn battle the strip is hidden by the line above, so its dimming is left as it was
  // and the flags are not read.
  if (turn) strips[kSub].SetDimmed(KeyHelpAnyFlag(kKeyHelpSubFlags, 3));
  // This strip and the next get no visibility of their own here; their items lie under
  // "key_help_btl". Only their dimming follows the inputs.
  strips[kSBreak].SetDimmed(!in.canSBreak);
  strips[kSubInfo].SetDimmed(!in.canOpenSubInfo);
  bool combiLit = false;
  if (turn) {
    strips[kCombi].SetVisible(false);
    // The prompt is hidden here, yet counts as lit so that it is not also dimmed; the blink is
    // stopped by the turn check below.
    combiLit = true;
  } else {
    const bool shown = !scenario::GetFlag(kFlagCombiHidden);
    strips[kCombi].SetVisible(shown);
    // The order matters: the partner search comes last and is skipped when an earlier test fails.
    // With 2 brave points against a cost of 3 it never runs, nor does it while playerHasChara is
    // false.
    combiLit = shown && in.playerHasChara && in.bravePoints >= in.combiPoints && in.hasCombiPartner != nullptr &&
               in.hasCombiPartner();
  }
  strips[kCombi].SetDimmed(!combiLit);
  // Only a prompt that can be answered blinks.
  if (combiBlink != nullptr) combiBlink->stop = turn || !combiLit;
  // Stepped last, so each strip advances with the settings made in this call.
  for (IconAnimator& strip : strips) strip.Update(dt);
}

// Gathers one frame's values for Update. Where a manager is missing, its fields keep the defaults
// of Inputs or become false.
KeyHelp::Inputs KeyHelp::Read(const Hud& hud) {
  Inputs in;
  const Manager* battles = Manager::GetInstance();
  in.turnBattle = battles != nullptr && battles->turnBattleActive != 0;
  in.hudState = hud.state;
  if (const ui::Manager* gameUi = ui::Manager::GetInstance()) {
    const ui::SystemLog* log = gameUi->systemLog;
    const ui::SystemLog::Entry* head = log != nullptr ? log->GetEntry(0) : nullptr;
    // Only the newest-position entry, index 0, is looked at; a help entry there with a nonzero
    // value makes Update hide the help strip.
    in.helpAtLogHead = head != nullptr && head->kind == ui::SystemLog::kKindHelp && head->a != 0;
  }
  const bool event = eventlink::IsEventRunning();
  const int32_t state = hud.state;
  // State 9 is left out: the battle strip still shows there, but its help prompt is dimmed.
  const bool helpState = state == kKeyHelpCommandInput || state == kKeyHelpCraftList || state == kKeyHelpArtsList;
  in.canOpenHelp = !event && helpState && !(in.turnBattle && KeyHelpNoticeState(state));
  in.canSkip = battles != nullptr && battles->skipAction != nullptr && battles->skipAction->CanSkip();
  in.canSBreak = hud.CanStartSBreak();
  in.canOpenSubInfo = hud.CanOpenSubInfo();
  if (const fieldmap::Manager* field = fieldmap::Manager::GetInstance()) {
    in.noteShortcutState = field->NoteShortcutState();
    // A field job on the loading thread may be giving the player its chara meanwhile.
    in.playerHasChara = !field->PartyListsInJob() && field->player.GetChara() != nullptr;
  }
  in.bravePoints = hud.bravePoints;
  in.combiPoints = datatable::GetConstantValue(kConstantCombiPoints);
  in.hasCombiPartner = KeyHelpCombiPartner;
  return in;
}

// ---- Command notice sign ----

CommandNoticeSign::CommandNoticeSign(vrx::ui::Layout* newLayout, int32_t type, bool newDismissable)
    : layout(newLayout), dismissable(newDismissable) {
  // Parent of both backdrop and copy. They take their alpha from it, so one fade on this item
  // moves the whole sign.
  root = new vrx::ui::NullItem();
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  backdrop = new vrx::ui::Sprite();
  backdrop->ClearTexture();
  backdrop->width = static_cast<float>(layout->width);
  backdrop->height = static_cast<float>(layout->height);
  if (backdrop->texture != nullptr) {
    const vrx::TextureDesc& desc = backdrop->texture->GetDesc();
    backdrop->textureRect = vmath::Vector4(0.0f, 0.0f, static_cast<float>(desc.width), static_cast<float>(desc.height));
  }
  backdrop->color.Set(vmath::Vector3(0.0f, 0.0f, 0.0f));
  backdrop->alpha.Set(kBackdropAlpha);
  backdrop->flags |= kSignBackdropFlags;
  root->AddChild(backdrop, nullptr);

  vrx::ui::Item* main = ui::FindNamedItem(ui::FindNamedItem(layout->root, "pivot_main"), "main");
  // Without "main" or a UI manager the copy stays null and the sign is the backdrop alone.
  copy = main != nullptr && ui != nullptr ? ui->CloneItem(main, true) : nullptr;
  if (copy != nullptr) {
    SignPrepareCopy(copy);
    // SignPrepareCopy set this bit on the whole tree. Clearing it on the top item gives the copy a
    // specular of its own, which the items below still inherit.
    copy->flags &= ~vrx::ui::kItemFlagSpecularFromParent;
    copy->AddPlugin(new ui::plugin::BlinkColor(0, false));
    // Takes the place "main" has right now, not where a running move would end; the copy is not
    // moved along afterwards.
    copy->translation.Set(main->translation.current);
    root->AddChild(copy, nullptr);
    for (const char* name : {"base", "fbtl", "button_combi"}) {
      if (vrx::ui::Item* item = ui::FindNamedItem(copy, name)) item->SetHidden(true);
    }
    // A type outside the range falls back to the attack row, which keeps the index inside the
    // table.
    const SignCommands& commands = kSignCommands[type >= kTypeAttack && type <= kTypeOverdrive ? type : kTypeAttack];
    if (vrx::ui::Item* commandsItem = ui::FindNamedItem(copy, "cbtl")) {
      // Goes through the direct children only: a craft notice keeps "craft_icon" and "button_x"
      // and hides their siblings. SetHidden is called for both outcomes, so an icon hidden on the
      // ring can show on the sign.
      for (vrx::ui::Item* child : commandsItem->children) child->SetHidden(!SignAllows(commands, child->name.CStr()));
    }
    // The craft icon may rest faded on the ring; the sign shows it whole.
    if (type == kTypeCraft) {
      if (vrx::ui::Item* craft = ui::FindNamedItem(copy, "craft_icon")) craft->alpha.Set(1.0f);
    }
  }

  layout->root->AddChild(root, nullptr);
  root->depthOffset = kDrawPriority;
  // Set to zero before the fade starts, so the sign does not appear at full alpha first.
  root->alpha.Set(0.0f);
  root->alpha.Start(1.0f, kFadeInSeconds, vrx::kEasingLinear);
}

// The items delete their children and plug-ins and leave their parent.
CommandNoticeSign::~CommandNoticeSign() { delete root; }

// Starts the fade-out and deletes nothing; the sign must live on until IsGone. The guard keeps
// repeated calls from restarting the fade.
void CommandNoticeSign::Dismiss() {
  if (leaving) return;
  leaving = true;
  root->alpha.Start(0.0f, kFadeOutSeconds, vrx::kEasingLinear);
}

// Alpha alone is not enough, since it is also zero when the fade-in begins; leaving tells the two
// apart.
bool CommandNoticeSign::IsGone() const { return leaving && root->alpha.current <= 0.0f; }

}  // namespace tenvo::battle
