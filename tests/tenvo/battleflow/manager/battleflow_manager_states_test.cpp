// The battle manager's states: the start through the encounter to the turn battle with its script
// hooks, the end hooks in order, an event battle's wait, the result of a defeat that waits for the
// party, the retry's path and restored HP, and the battle camera each state steers; the game over's
// end of the active voices, the end's S-craft check and the retry's field controllers. Script hooks
// record their calls as digits.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "battle/manager/battle_flow_link.h"
#include "battle/manager/battle_hud.h"
#include "battle/manager/battle_manager.h"
#include "battle/combat/battle_object.h"
#include "battle/field/battle_turn_area_actor.h"
#include "battle/manager/battle_turn_state.h"
#include "battleflow/audio/battleflow_battle_voice.h"
#include "battleflow/brave/battleflow_brave_attack.h"
#include "battleflow/camera/battleflow_camera_controller.h"
#include "battle/manager/battle_result_dialog.h"
#include "battleflow/chara/battleflow_chara.h"
#include "battleflow/manager/battleflow_link.h"
#include "battleflow/turn/battleflow_scraft_space.h"
#include "battlestatus/battlestatus_record.h"
#include "camera/camera_controller.h"
#include "core/collision/collision_collider.h"
#include "core/script/script_file.h"
#include "core/script/script_value.h"
#include "fieldmap/camera/fieldmap_camera_controller.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/party/fieldmap_follower.h"
#include "fieldmap/player/fieldmap_player.h"
#include "savedata/savedata_manager.h"
#include "script/manager/script_manager.h"
#include "support/output_capture.h"
#include "ui/list/ui_list_input.h"
#include "tenvo/battleflow/battleflow_fixture.h"

namespace battleflow_manager_states_test {
namespace {

using tenvo::battle::Chara;
using tenvo::battle::Manager;

// Each hook appends its digit to global 0 ("log = log * 10 + digit"); the encounter keeps its
// argument in global 1.
std::string Hook(const std::string& name, int digit) {
  // The body emits stack code for the append, so the number left in global 0 gives both the order
  // and the count of the calls: from 0, a hook with digit 2 leaves 2, then one with digit 3 leaves
  // 2 * 10 + 3 = 23. A digit must stay within 1 to 9, since a 0 would not show as a first call and
  // a larger one would spill into its neighbour.
  return "function " + name + "\n  push_global 0\n  push 10\n  mul\n  push " + std::to_string(digit) +
         "\n  add\n  pop_global 0\n  return\n";
}

// Digits are unique across the three scripts, so a log names the hook that ran even when two
// scripts define a hook of the same name.
const std::string kSystemScript = "global log\n" + Hook("BattleStart", 1) + Hook("BattlePreEnd", 2) +
                                  Hook("BattleEnd", 3) + Hook("BattleSetting", 4);
// AniBtlEncount is written out because it takes a parameter: it reads it with push_local -4 and
// stores it in global 1 before it appends its own 6. The order of the two global lines sets these
// indices, so contact must stay second.
const std::string kCommonScript = "global log\nglobal contact\n" +
                                  std::string("function AniBtlEncount\n  param flag\n  push_local -4\n  pop_global 1\n"
                                              "  push_global 0\n  push 10\n  mul\n  push 6\n  add\n  pop_global 0\n"
                                              "  return\n") +
                                  Hook("AniBtlPauseFilterOff", 7);
// Two of the system script's hook names appear again here with other digits, so a test can tell
// whether the battle's own hook ran in place of the system's.
const std::string kBattleScript = "global log\n" + Hook("BattleStart", 8) + Hook("BattleSetting", 9);

class BattleManagerStates : public battleflow_test::BattleFixture {
 protected:
  // The order matters: the base fixture comes first, the script files are written before they are
  // loaded, and the flow link is in place before the manager initializes. The fatal assertions
  // stop a test whose scripts failed to load, as the tests read their globals without a further
  // check.
  void SetUp() override {
    BattleFixture::SetUp();
    WriteScript("battle/btlsys", kSystemScript);
    WriteScript("ani/btlcom", kCommonScript);
    WriteScript("battle/teststates", kBattleScript);
    system_ = Load("battle/btlsys");
    common_ = Load("ani/btlcom");
    ASSERT_NE(system_, nullptr);
    ASSERT_NE(common_, nullptr);
    tenvo::battle::InstallFlowLink(&tenvo::battle::GetFlowLink());
    ASSERT_TRUE(battles_.Initialize());
  }
  // Undoes SetUp from the back. The battle script pointer is dropped before Finalize, and the flow
  // link stays installed until the manager has finished with it.
  void TearDown() override {
    battles_.battleScript = nullptr;
    battles_.Finalize();
    tenvo::battle::InstallFlowLink(nullptr);
    BattleFixture::TearDown();
  }
  vrx::script::Script* Load(const char* name) {
    return scripts_->LoadScript(name, tenvo::script::kOwnerKeyAny, tenvo::script::ScriptKind::kResident, false);
  }
  // Globals are stored as raw words, so the word is wrapped in a Value to be read as an integer.
  // The index follows the order of the script's global lines and is not checked here, so it must
  // name a declared global.
  static int32_t Global(vrx::script::Script* script, uint32_t index) {
    return vrx::script::Value(script->GetGlobalValues()[index]).GetInt();
  }
  // Steps frames of `dt` and lists each state entered, `frames` frames in all.
  std::vector<int32_t> Steps(int frames, float dt = 0.1f) {
    // The state is read after each update, so one that is entered and left within a single update
    // would not be listed. Frames that stay in a state fold into one entry, and a negative state,
    // meaning none is current, is skipped. A result can therefore be shorter than the frame count.
    std::vector<int32_t> entered;
    for (int i = 0; i < frames; ++i) {
      battles_.Update(dt);
      const int32_t state = battles_.stateMachine.GetCurrentState();
      if (state >= 0 && (entered.empty() || entered.back() != state)) entered.push_back(state);
    }
    return entered;
  }
  int32_t State() const { return battles_.stateMachine.GetCurrentState(); }

  vrx::script::Script* system_ = nullptr;
  vrx::script::Script* common_ = nullptr;
};

// The three cases vary the start flags and the battle script. Flags 0x14 must hand the encounter
// hook 1 and flags 0x11 must hand it 0. With a battle script loaded, its BattleStart logs 8 and
// the system's log stays at 0, so the one replaces the other instead of running beside it.
TEST_F(BattleManagerStates, AStartRunsTheEncounterHooksThenBeginsTheTurnBattle) {
  struct Case {
    uint32_t flags;
    bool battleScript;
    int32_t contact;
    int32_t systemLog;
    int32_t battleLog;
  };
  for (const Case& c : {Case{0x14, false, 1, 1, 0}, Case{0x11, false, 0, 1, 0}, Case{0x14, true, 1, 0, 8}}) {
    vrx::script::Script* own = c.battleScript ? Load("battle/teststates") : nullptr;
    battles_.battleScript = own;
    // The system and common scripts stay loaded from case to case, so their logs go back to 0;
    // otherwise the second case would read 66 where it expects 6. Global 1 needs no reset because
    // the encounter hook overwrites it.
    for (vrx::script::Script* script : {system_, common_}) {
      script->GetGlobalValues()[0] = vrx::script::Value::FromInt(0).GetWord();
    }
    // What the last battle left behind in the voices and the HUD.
    battles_.battleVoice->victorySpeaker = 3;
    // Each value planted here and below differs from the one expected after the encounter, so a
    // field the encounter failed to reset would show up in the checks.
    battles_.battleVoice->chatterTimer = 0.0f;
    battles_.battleVoice->resultLinesEnabled = false;
    battles_.hud->commandInputOpen = true;
    battles_.hud->command.kind = 4;
    battles_.hud->voiceRequests.Add({2, nullptr});
    battles_.hud->voiceRequests.Add({1, nullptr});
    battles_.hud->CloseBattle(2);
    // What a start leaves for the states (the start itself is the turn-battle start's tests').
    battles_.turnBattleActive = 1;
    battles_.startFlags = c.flags;
    battles_.stateMachine.ChangeState(Manager::kStateEncounter);
    // Three frames give three states, so with nothing to wait for each state hands over after a
    // single frame.
    EXPECT_EQ(Steps(3), (std::vector<int32_t>{Manager::kStateEncounter, Manager::kStateBattleBegin,
                                              Manager::kStateTurnBattle}))
        << c.flags;
    EXPECT_EQ(Global(common_, 0), 6) << c.flags;
    EXPECT_EQ(Global(common_, 1), c.contact) << c.flags;
    EXPECT_EQ(Global(system_, 0), c.systemLog) << c.flags;
    if (own != nullptr) {
      EXPECT_EQ(Global(own, 0), c.battleLog);
    }
    EXPECT_EQ(battles_.battleVoice->victorySpeaker, tenvo::battle::BattleVoice::kNoChara);
    // The chatter's wait began afresh at the encounter and has run since.
    EXPECT_GT(battles_.battleVoice->chatterTimer, tenvo::battle::BattleVoice::kChatterDelay - 1.0f);
    EXPECT_TRUE(battles_.battleVoice->resultLinesEnabled);
    EXPECT_EQ(battles_.hud->battleOpen, 1);
    EXPECT_EQ(battles_.hud->closedWithChoice, 0);
    EXPECT_FALSE(battles_.hud->commandInputOpen);
    EXPECT_EQ(battles_.hud->command.kind, 0u);
    // The last battle's requests were dropped and the voices took the encounter's own.
    EXPECT_TRUE(battles_.hud->voiceRequests.IsEmpty());
    // Ending the battle directly and stepping one frame brings the manager back to the field
    // state, so the next case starts from there and not from a running turn battle.
    battles_.TurnBattleEnd(tenvo::battle::TurnBattleResult::kVictory);
    battles_.battleScript = nullptr;
    Steps(1);
    EXPECT_EQ(State(), Manager::kStateField);
  }
}

// The first step enters the turn battle and the result is planted only afterwards. The next four
// frames then show one state each, the turn battle itself being the first because it has to notice
// the result before it can request the pre-end.
TEST_F(BattleManagerStates, AVictoryWindsDownThroughPreEndAndEndWithTheEndHooksInOrder) {
  battles_.turnBattleActive = 1;
  battles_.hud->PrepareForBattle();
  // The -1 is a marker that the closing must overwrite. The 0 expected at the end could otherwise
  // be a value that was there all along.
  battles_.hud->closedWithChoice = -1;
  battles_.stateMachine.Reset(Manager::kStateTurnBattle);
  Steps(1);
  battles_.turnState->result = tenvo::battle::TurnBattleResult::kVictory;
  EXPECT_EQ(Steps(4), (std::vector<int32_t>{Manager::kStateTurnBattle, Manager::kStatePreEnd, Manager::kStateEnd,
                                            Manager::kStateField}));
  // 23 is digit 2 followed by digit 3, so BattlePreEnd ran once and BattleEnd once after it. The
  // battle start hook did not run, as the machine was reset straight into the turn battle.
  EXPECT_EQ(Global(system_, 0), 23);
  EXPECT_EQ(Global(common_, 0), 7);
  EXPECT_EQ(battles_.turnBattleActive, 0);
  // The HUD closes with the game-over choice the battle ends with (none).
  EXPECT_EQ(battles_.hud->battleOpen, 0);
  EXPECT_EQ(battles_.hud->closedWithChoice, 0);
}

// The wait reads 0 in the first frame of the state, so frame n sees (n - 1) * 0.25 s. After an
// escape, frame 2 sees 0.25 s and passes 0.2 s; after a victory, frame 4 sees only 0.75 s and
// frame 5 reaches the full second.
TEST_F(BattleManagerStates, AnEventBattleWaitsInItsEndBeforeItsClosing) {
  struct Case {
    int32_t result;
    int frames;  // frames of 0.25 s in state 7: 0.2 s after an escape, 1 s after anything else
  };
  for (const Case& c : {Case{tenvo::battle::TurnBattleResult::kEscape, 2}, Case{tenvo::battle::TurnBattleResult::kVictory, 5}}) {
    battles_.startFlags =
        tenvo::battle::TurnBattleStartFlag::kEventBattle | tenvo::battle::TurnBattleStartFlag::kNoClosingFade;
    battles_.turnState->result = c.result;
    battles_.stateMachine.Reset(Manager::kStateEnd);
    Steps(c.frames - 1, 0.25f);
    // The requested state is checked here, not the current one: a request shows in the frame that
    // makes it, while the machine enters the new state at its next update. This pins the wait to
    // the exact frame.
    EXPECT_EQ(battles_.stateMachine.GetRequestedState(), Manager::kStateEnd) << c.result;
    Steps(1, 0.25f);
    EXPECT_EQ(battles_.stateMachine.GetRequestedState(), Manager::kStateEventBattleEnd) << c.result;
    EXPECT_EQ(Steps(3), (std::vector<int32_t>{Manager::kStateEventBattleEnd, Manager::kStateField})) << c.result;
  }
}

TEST_F(BattleManagerStates, AnEventBattleWithTheResultFlagEndsOnceItsResultIsConfirmed) {
  // The flag is static so that the lambda below can read it without a capture, which it needs to
  // convert to a plain function pointer.
  static bool confirm = false;
  tenvo::ui::ListInputLink input;
  // Only action 20 is ever reported as pressed, and only while the flag is set, so no other input
  // can close the dialog.
  input.actionInput = [](int32_t action) -> uint8_t { return action == 20 && confirm ? tenvo::ui::kKeyPressed : 0; };
  tenvo::ui::InstallListInputLink(&input);
  tenvo::battle::ResultDialog& dialog = *battles_.resultDialog;
  save_->battleRecord.defeatedEnemies[0].chrId = 1000;
  save_->battleRecord.defeatedEnemies[0].experience = 10;
  battles_.startFlags = tenvo::battle::TurnBattleStartFlag::kEventBattle |
                        tenvo::battle::TurnBattleStartFlag::kNoClosingFade |
                        tenvo::battle::TurnBattleStartFlag::kResultDialog;
  battles_.turnState->result = tenvo::battle::TurnBattleResult::kVictory;
  // The test resets straight into the closing state and so skips the timed wait of the end state
  // before it.
  battles_.stateMachine.Reset(Manager::kStateEventBattleEnd);
  // Unlike Steps, this also runs the UI update, with the manager's own update first in each frame.
  // The dialog needs both to get anywhere.
  auto frames = [this](int count) {
    for (int i = 0; i < count; ++i) {
      battles_.Update(0.1f);
      battles_.UpdateUi(0.1f);
    }
  };
  frames(1);
  EXPECT_EQ(dialog.showing, 1);
  EXPECT_EQ(dialog.skip, 1);
  // The result waits for confirm as long as it takes, and the battle with it.
  frames(200);
  // 200 frames of 0.1 s are 20 seconds without a confirm, and neither the dialog nor the manager
  // has moved on.
  EXPECT_EQ(dialog.state, tenvo::battle::ResultDialog::kStateSupport);
  EXPECT_EQ(State(), Manager::kStateEventBattleEnd);
  // The captured output is emptied before the confirm, so the search at the end covers only what
  // closing the dialog wrote.
  capture_.Clear();
  confirm = true;
  frames(1);
  // The press lasts for a single frame, so the dialog has to close on one press and not on a held
  // key.
  confirm = false;
  frames(3);
  EXPECT_EQ(dialog.state, 0);
  // The battle ends once the dialog is back.
  EXPECT_EQ(State(), Manager::kStateEventBattleEnd);
  frames(1);
  EXPECT_EQ(State(), Manager::kStateField);
  // The wait mode runs no end hook.
  EXPECT_EQ(capture_.Debugger().find("BattleResultEnd"), std::string::npos);
  // The installed link is a local of this test, so it must be taken out before the test returns or
  // the list input would keep a dangling pointer.
  tenvo::ui::InstallListInputLink(nullptr);
}

TEST_F(BattleManagerStates, ADefeatWaitsForTheReactingPartyAndRunsItsPauseFilterOnce) {
  LoadAiRows({""});
  Chara* member = MakeChara(1, "Ai0", tenvo::chara::kCharaKindPartyMember);
  ASSERT_NE(member, nullptr);
  // This is a precondition of the test: the wait concerns the player's side, so a member that did
  // not count as one would let the battle end at once.
  ASSERT_TRUE(member->IsPlayerSide(false));
  battles_.stateMachine.Reset(Manager::kStateTurnBattle);
  Steps(1);
  // Both the current and the requested reaction are forced, so the machine has no pending change
  // that would end the knock-down. The loop repeats this after each update, because an update may
  // move the reaction on by itself.
  member->reactionMachine.stack[0].current = Chara::kReactionKnockDown;
  member->reactionMachine.stack[0].requested = Chara::kReactionKnockDown;
  battles_.turnState->result = tenvo::battle::TurnBattleResult::kAllowedDefeat;
  for (int i = 0; i < 3; ++i) {
    battles_.Update(0.1f);
    member->reactionMachine.stack[0].current = Chara::kReactionKnockDown;
    member->reactionMachine.stack[0].requested = Chara::kReactionKnockDown;
    EXPECT_EQ(battles_.stateMachine.GetRequestedState(), Manager::kStateTurnBattle);
  }
  // Three frames of waiting leave a single 7; a filter hook run on each frame would have logged
  // 777.
  EXPECT_EQ(Global(common_, 0), 7);
  member->reactionMachine.stack[0].current = Chara::kReactionNone;
  member->reactionMachine.stack[0].requested = Chara::kReactionNone;
  // One frame without a reaction is enough to release the wait. The log still reads 7 afterwards,
  // so leaving the turn battle does not run the hook a second time.
  battles_.Update(0.1f);
  EXPECT_EQ(battles_.stateMachine.GetRequestedState(), Manager::kStatePreEnd);
  EXPECT_EQ(Global(common_, 0), 7);
}

// Each case plants a gain of 5 and looks at what is left after the result is handled. A defeat
// clears it and an ordinary victory keeps it, while a victory under kNoPlayerCommands clears it
// too, so the result alone does not decide.
TEST_F(BattleManagerStates, TheTurnBattleStepsTheTurnLoopAndADefeatResetsTheBattleRecord) {
  battles_.turnBattleActive = 1;
  battles_.stateMachine.Reset(Manager::kStateTurnBattle);
  battles_.Update(0.1f);
  // The turn state has left idle after one manager update, which shows that the turn battle state
  // steps the turn loop itself.
  EXPECT_NE(battles_.turnState->state, tenvo::battle::TurnState::kStateIdle);
  struct Case {
    int32_t result;
    uint32_t flags;
    int32_t next;
    int32_t kept;  // the battle record's first sepith gain afterwards
  };
  const Case cases[] = {{tenvo::battle::TurnBattleResult::kDefeat, 0, Manager::kStateGameOver, 0},
                        {tenvo::battle::TurnBattleResult::kVictory, 0, Manager::kStatePreEnd, 5},
                        {tenvo::battle::TurnBattleResult::kVictory, tenvo::battle::TurnBattleStartFlag::kNoPlayerCommands,
                         Manager::kStatePreEnd, 0}};
  for (const Case& c : cases) {
    battles_.startFlags = c.flags;
    battles_.stateMachine.Reset(Manager::kStateTurnBattle);
    // This update enters the turn battle. The gain and the result are planted after it, so nothing
    // done on entry can wipe them before the second update reads them.
    battles_.Update(0.1f);
    save_->battleRecord.sepithGains[0] = 5;
    battles_.turnState->result = c.result;
    // The turn's own machine is put to no state, so the next update works from the planted result
    // and not from a turn still in progress.
    battles_.turnState->machine.Reset(tenvo::battle::TurnState::kSlotNone);
    battles_.Update(0.1f);
    EXPECT_EQ(battles_.stateMachine.GetRequestedState(), c.next) << c.result << " " << c.flags;
    EXPECT_EQ(save_->battleRecord.sepithGains[0], c.kept) << c.result << " " << c.flags;
  }
}

TEST_F(BattleManagerStates, TheRetryFadesOutWaitsRestartsAndEncountersAgain) {
  // The game-over menu's retry, from its state.
  battles_.stateMachine.Reset(Manager::kStateGameOver);
  Steps(1);
  battles_.RetryBattle(0);
  // The buttons are set to a pair of states that the retry must change: coming in at the moment,
  // with resting requested. The checks at the end expect the two swapped.
  battles_.hud->commandButtons.state = tenvo::battle::Hud::CommandButtons::kIn;
  battles_.hud->commandButtons.requestedState = tenvo::battle::Hud::CommandButtons::kResting;
  // Seven frames list six states, so one frame only repeats a state and is folded away. The system
  // log of 41 checked below is BattleSetting's 4 followed by BattleStart's 1, so the settings hook
  // runs before the start hook of the new attempt.
  const std::vector<int32_t> path = Steps(7);
  EXPECT_EQ(path, (std::vector<int32_t>{Manager::kStateFadeOut, Manager::kStateRetryWait, Manager::kStateRetry,
                                        Manager::kStateEncounter, Manager::kStateBattleBegin,
                                        Manager::kStateTurnBattle}));
  // The retry's settings ran with 1; the retry keeps the encounter's own staging back.
  EXPECT_EQ(Global(system_, 0), 41);
  // The encounter hook would have logged 6 here. The path does pass through the encounter state,
  // so it is the hook that is held back and not the state.
  EXPECT_EQ(Global(common_, 0), 0);
  // The command buttons start over and come in again; the encounter leaves that request alone.
  EXPECT_EQ(battles_.hud->commandButtons.state, tenvo::battle::Hud::CommandButtons::kResting);
  EXPECT_EQ(battles_.hud->commandButtons.requestedState, tenvo::battle::Hud::CommandButtons::kIn);
}

TEST_F(BattleManagerStates, TheBattlesBeginKeepsTheFirstAttemptsEntriesOnlyForAKeptWeakenRetry) {
  LoadAiRows({""});
  ASSERT_NE(MakeChara(5, "Ai0"), nullptr);
  uint8_t* live = save_->GetPlayData();
  uint8_t* retry = save_->GetRetryBlock();
  ASSERT_NE(live, nullptr);
  ASSERT_NE(retry, nullptr);
  // With the keep flag, entry 77 and the retry block's 0 must both survive. Without it, the
  // entries are built anew from the charas present, here only chara 5, and the live marker 2 must
  // arrive in the retry block.
  for (const uint32_t flags : {tenvo::battle::TurnBattleStartFlag::kKeepWeaken, 0u}) {
    // The last byte of the play data serves as the marker, so a copy that stopped short of the
    // full block would fail the check too. The live value differs from the retry block's 0 in both
    // passes.
    live[tenvo::savedata::Manager::kPlayDataSize - 1] = static_cast<uint8_t>(flags != 0 ? 1 : 2);
    retry[tenvo::savedata::Manager::kPlayDataSize - 1] = 0;
    battles_.entryRecords.Clear();
    Manager::EntryRecord first;
    // No chara with id 77 exists in this test, so finding it afterwards can only mean that the old
    // entry was kept.
    first.chrId = 77;
    battles_.entryRecords.Add(first);
    battles_.startFlags = flags;
    // The chara goes back to state 0 for each pass, as the previous battle begin may have moved it
    // on.
    battles_.charas[0]->stateMachine.Reset(0);
    battles_.stateMachine.Reset(Manager::kStateBattleBegin);
    battles_.Update(0.1f);
    // A fatal check, since the next line indexes the first entry and would read an empty list if
    // none had been recorded.
    ASSERT_EQ(battles_.entryRecords.GetCount(), 1u) << flags;
    EXPECT_EQ(battles_.entryRecords[0].chrId, flags != 0 ? 77u : 5u) << flags;
    // The play data's snapshot goes with the entries.
    EXPECT_EQ(retry[tenvo::savedata::Manager::kPlayDataSize - 1], flags != 0 ? 0 : 2) << flags;
  }
}

TEST_F(BattleManagerStates, TheEndGameOverAndRetrySteerTheBattleCamera) {
  using tenvo::battle::CameraController;
  using tenvo::battle::TurnBattleResult;
  using Field = tenvo::fieldmap::CameraController;
  tenvo::camera::CameraData record;
  Field field;
  field.data = &record;
  ASSERT_NE(battles_.camera, nullptr);
  // The battle camera now points at a local field camera, which in turn points at the local
  // record. The pointer is cleared on the last line of the test, before either goes out of scope.
  battles_.camera->camera = &field;
  // The end gives the field view back, but a defeat keeps the battle's view for the game over and
  // a battle a script started keeps the view the script left.
  struct Case {
    int32_t result;
    uint32_t flags;
    bool givenBack;
  };
  const Case cases[] = {{TurnBattleResult::kVictory, 0, true},
                        {TurnBattleResult::kEscape, 0, true},
                        {TurnBattleResult::kDefeat, 0, false},
                        {TurnBattleResult::kVictory, tenvo::battle::TurnBattleStartFlag::kEventBattle, false}};
  for (const Case& c : cases) {
    // The view is set to 1.2 before each case, with no duration, so a target back at the default
    // can only come from the end state of that same case.
    field.SetFov(1.2f, 0.0f, 0);
    battles_.startFlags = c.flags;
    battles_.turnState->result = c.result;
    battles_.stateMachine.Reset(Manager::kStateEnd);
    battles_.Update(0.1f);
    EXPECT_FLOAT_EQ(record.fov.target, c.givenBack ? tenvo::camera::CameraData::kDefaultFov : 1.2f)
        << c.result << " " << c.flags;
  }
  // The last case leaves the event battle flag set, which would carry over into the game over and
  // the retry below.
  battles_.startFlags = 0;

  // The game over frames the fallen party; the retry reopens with the slow pan.
  LoadAiRows({""});
  Chara* member = MakeChara(1, "Ai0", tenvo::chara::kCharaKindPartyMember);
  ASSERT_NE(member, nullptr);
  member->GetObject()->GetStatus()->maxHp = 100;
  // With no HP left the member counts as fallen, and it is then the one target the game over's
  // framing must pick up.
  member->GetObject()->GetStatus()->hp = 0;
  battles_.turnBattleActive = 1;
  battles_.stateMachine.Reset(Manager::kStateGameOver);
  battles_.Update(0.1f);
  ASSERT_EQ(field.fitTargetCount, 1u);
  EXPECT_EQ(field.fitTargets[0].actor, member->actor);
  EXPECT_FLOAT_EQ(field.fitDuration, CameraController::kGameOverTime);
  // The game over's framing is stopped first, so that what is checked next comes from the retry
  // alone.
  field.StopFitTargets(Field::kStopFitEnd);
  battles_.stateMachine.Reset(Manager::kStateRetry);
  battles_.Update(0.1f);
  // Both bits must be set together, hence the comparison with the full mask and not a plain test
  // for nonzero.
  EXPECT_EQ(field.controlFlags & (Field::kLookAtFrozen | Field::kInactive), Field::kLookAtFrozen | Field::kInactive);
  EXPECT_FLOAT_EQ(record.yaw.duration, CameraController::kOpeningTime);
  battles_.camera->camera = nullptr;
}

// With a maximum of 100 a fifth is 20. A member at 0 rises to 20, one at 20 stays there, and one
// at 21 keeps its 21, so the retry lifts HP up to a floor and never lowers it. The fallen monster
// stays at 0, as the restore is for party members.
TEST_F(BattleManagerStates, TheRetryBringsFallenAndWeakMembersBackWithAFifthOfTheirHp) {
  LoadAiRows({""});
  struct Case {
    uint32_t kind;
    int32_t hp;
    int32_t expected;
  };
  const Case cases[] = {{tenvo::chara::kCharaKindPartyMember, 0, 20},
                        {tenvo::chara::kCharaKindPartyMember, 20, 20},
                        {tenvo::chara::kCharaKindPartyMember, 21, 21},
                        {tenvo::chara::kCharaKindMonster, 0, 0}};
  std::vector<Chara*> charas;
  uint32_t id = 1;
  for (const Case& c : cases) {
    Chara* chara = MakeChara(id++, "Ai0", c.kind);
    ASSERT_NE(chara, nullptr);
    tenvo::battle::Status& status = *chara->GetObject()->GetStatus();
    status.maxHp = 100;
    status.hp = c.hp;
    charas.push_back(chara);
  }
  battles_.stateMachine.Reset(Manager::kStateRetry);
  battles_.Update(0.1f);
  for (size_t i = 0; i < charas.size(); ++i) {
    EXPECT_EQ(charas[i]->GetObject()->GetStatus()->hp, cases[i].expected) << i;
  }
  // A single update both restores the HP and requests the encounter, so the members are back on
  // their feet before the encounter state begins.
  EXPECT_EQ(battles_.stateMachine.GetRequestedState(), Manager::kStateEncounter);
}

// A field with its leader, for the states that wait on it or send it to its battle idle.
class BattleManagerStatesOnField : public BattleManagerStates {
 protected:
  // The field instance is published after the base fixture is ready and withdrawn before the base
  // is torn down. The manager object is a member of the fixture, so it outlives both steps.
  void SetUp() override {
    BattleManagerStates::SetUp();
    tenvo::fieldmap::Manager::SetInstance(field_.get());
  }
  void TearDown() override {
    tenvo::fieldmap::Manager::SetInstance(nullptr);
    BattleManagerStates::TearDown();
  }
  std::unique_ptr<tenvo::fieldmap::Manager> field_ = std::make_unique<tenvo::fieldmap::Manager>();
};

// An armed leader holds the encounter for all three frames. Once its mode is the turn battle, the
// very next frame requests the battle's begin, so the wait depends on the mode and not on time.
TEST_F(BattleManagerStatesOnField, TheEncounterWaitsForTheLeaderToEnterTheTurnBattle) {
  LoadAiRows({""});
  field_->player.chara = MakeActor(1, "Ai0", tenvo::chara::kCharaKindPlayer);
  field_->player.mode = tenvo::fieldmap::Player::kModeArmed;
  battles_.stateMachine.Reset(Manager::kStateEncounter);
  Steps(3);
  EXPECT_EQ(battles_.stateMachine.GetRequestedState(), Manager::kStateEncounter);
  field_->player.mode = tenvo::fieldmap::Player::kModeTurnBattle;
  Steps(1);
  EXPECT_EQ(battles_.stateMachine.GetRequestedState(), Manager::kStateBattleBegin);
}

// The turn area's mask as the loading thread leaves it.
bool gMaskReady = false;
const tenvo::battle::TurnAreaGraphicsLink kMaskLink = {
    [] { return std::shared_ptr<void>(std::make_shared<int>(0)); },
    [](void*, const tenvo::battle::TurnAreaInfo&, float) {},
    [](void*, const tenvo::battle::TurnAreaActor&, vrx::SceneElementsAccumulator*, bool) {},
    [](const void*) { return gMaskReady; }};

TEST_F(BattleManagerStatesOnField, ThePreEndSendsTheLeaderToItsBattleIdleAndWaitsForTheAreasMask) {
  LoadAiRows({""});
  Chara* leader = MakeChara(1, "Ai0", tenvo::chara::kCharaKindPlayer);
  ASSERT_NE(leader, nullptr);
  // The field's player and the battle chara share one actor, which lets the pre-end find the field
  // leader from the battle's side.
  field_->player.chara = leader->actor;
  tenvo::battle::InstallTurnAreaGraphicsLink(&kMaskLink);
  tenvo::battle::TurnAreaActor area;
  area.Setup(tenvo::battle::TurnAreaInfo{}, tenvo::battle::TurnAreaActor::kTypeBattleArea, -1.0f, 1.0f);
  battles_.battleArea = &area;
  gMaskReady = false;
  battles_.stateMachine.Reset(Manager::kStatePreEnd);
  for (int i = 0; i < 3; ++i) {
    // The leader is put back in state 0 with its action over on each frame, which leaves the
    // unready mask as the only thing that can hold the pre-end.
    leader->stateMachine.Reset(0);
    leader->actionFinished = 1;
    battles_.Update(0.1f);
    EXPECT_EQ(battles_.stateMachine.GetRequestedState(), Manager::kStatePreEnd) << i;
  }
  EXPECT_EQ(field_->player.states.GetRequestedState(), tenvo::fieldmap::Player::kStateBattleIdle);
  gMaskReady = true;
  leader->stateMachine.Reset(0);
  battles_.Update(0.1f);
  EXPECT_EQ(battles_.stateMachine.GetRequestedState(), Manager::kStateEnd);
  // The area is a local of this test, so the manager must let go of it before the test returns.
  battles_.battleArea = nullptr;
  tenvo::battle::InstallTurnAreaGraphicsLink(nullptr);
}

// The end runs twice over the same charas, so a monster listed on each pass would show up as a
// third entry. The ids run from 11 to 14 in the order of the cases: 11 and 12 are listed, 13 still
// has HP and 14 is a party member.
TEST_F(BattleManagerStates, AVictoryListsEachFallenMonsterOnceAndLiftsTheCannotDieEntries) {
  LoadAiRows({""});
  struct Case {
    uint32_t kind;
    int32_t hp;
    bool listed;
  };
  const Case cases[] = {{tenvo::chara::kCharaKindMonster, 0, true},
                        {tenvo::chara::kCharaKindMonster, 0, true},  // held up only by a cannot-die entry
                        {tenvo::chara::kCharaKindMonster, 5, false},
                        {tenvo::chara::kCharaKindPartyMember, 0, false}};
  std::vector<Chara*> charas;
  uint32_t id = 11;
  for (const Case& c : cases) {
    Chara* chara = MakeChara(id++, "Ai0", c.kind);
    ASSERT_NE(chara, nullptr);
    chara->GetObject()->GetStatus()->maxHp = 10;
    chara->GetObject()->GetStatus()->hp = c.hp;
    charas.push_back(chara);
  }
  // The hold entry keeps this monster from counting as dead although its HP is 0. The assertion
  // after it confirms this, so its place in the list proves that the end lifts the entries before
  // it looks for the fallen.
  charas[1]->GetObject()->AddHoldHp(0, 0);
  ASSERT_FALSE(charas[1]->GetObject()->IsDead());
  battles_.turnState->result = tenvo::battle::TurnBattleResult::kVictory;
  for (int attempt = 0; attempt < 2; ++attempt) {
    battles_.stateMachine.Reset(Manager::kStateEnd);
    // A chara that never settles holds the end, so the charas stay listed for the second pass.
    charas[3]->stateMachine.Reset(Chara::kStateRemoved);
    // An update of zero seconds lets the reset state take effect without any time passing.
    charas[3]->Update(0.0f);
    battles_.Update(0.1f);
  }
  const tenvo::savedata::Manager::DefeatedEnemy* listed = save_->battleRecord.defeatedEnemies;
  EXPECT_EQ(listed[0].chrId, 11u);
  EXPECT_EQ(listed[1].chrId, 12u);
  // An id of 0 marks the first unused slot, which shows that the second pass added nothing.
  EXPECT_EQ(listed[2].chrId, 0u);
  EXPECT_STREQ(listed[0].name, "Ai0");
  for (size_t i = 0; i < charas.size(); ++i) {
    // The hold entries are gone from all four charas, including those that are not listed, while
    // the registered flag is set on exactly the listed ones.
    EXPECT_TRUE(charas[i]->GetObject()->holdHp.IsEmpty()) << i;
    EXPECT_EQ((charas[i]->GetObject()->dropFlags & tenvo::battle::Object::kDefeatRegistered) != 0, cases[i].listed)
        << i;
  }
}

TEST_F(BattleManagerStates, ACharaThatHasNotSettledHoldsTheEndAndTheRetryWait) {
  LoadAiRows({""});
  Chara* chara = MakeChara(1, "Ai0", tenvo::chara::kCharaKindPartyMember);
  ASSERT_NE(chara, nullptr);
  battles_.turnState->result = tenvo::battle::TurnBattleResult::kVictory;
  // The end waits for every chara to wait in its state 4 (a removed chara never gets there); the
  // retry for every chara to settle (its action over).
  struct Case {
    int32_t state;
    uint8_t finished;
    int32_t held;  // the manager's state that waits
  };
  // Each case meets the other wait's condition and fails only its own. The removed chara's action
  // is over, yet it is not in state 4, so the end holds; the second one is in state 4 with its
  // action still running, so the retry wait holds.
  for (const Case& c : {Case{Chara::kStateRemoved, 1, Manager::kStateEnd}, Case{4, 0, Manager::kStateRetryWait}}) {
    battles_.stateMachine.Reset(c.held);
    for (int i = 0; i < 3; ++i) {
      chara->stateMachine.Reset(c.state);
      chara->Update(0.0f);
      // This is set after the chara's update, which could otherwise change it again before the
      // manager looks.
      chara->actionFinished = c.finished;
      battles_.Update(0.1f);
      EXPECT_EQ(battles_.stateMachine.GetRequestedState(), c.held) << c.held;
    }
  }
}

// The two passes build on each other. The first has a partner, and the begin records its id 2. The
// second is a retry that starts with no partner, and the begin must find it again from the id kept
// by the first, so the order of the loop matters.
TEST_F(BattleManagerStates, TheBattlesBeginKeepsTheBravePartnerForTheRetry) {
  LoadAiRows({""});
  Chara* initiator = MakeChara(1, "Ai0", tenvo::chara::kCharaKindPlayer);
  Chara* partner = MakeChara(2, "Ai0", tenvo::chara::kCharaKindPartyMember);
  ASSERT_NE(partner, nullptr);
  tenvo::battle::BraveAttack* brave = battles_.braveAttack;
  ASSERT_NE(brave, nullptr);
  for (const uint8_t retry : {0, 1}) {
    brave->active = true;
    brave->initiator = initiator;
    brave->partner = retry != 0 ? nullptr : partner;
    battles_.retryInProgress = retry;
    for (Chara* chara : {initiator, partner}) chara->stateMachine.Reset(0);
    battles_.stateMachine.Reset(Manager::kStateBattleBegin);
    battles_.Update(0.1f);
    EXPECT_EQ(battles_.stateMachine.GetRequestedState(), Manager::kStateTurnBattle) << int{retry};
    EXPECT_EQ(battles_.actingChara, initiator);
    EXPECT_EQ(battles_.bravePartnerId, 2u);
    EXPECT_EQ(brave->partner, partner) << int{retry};
  }
  // The brave attack still points at charas of this test, so its turn is cleared and the retry
  // mark taken back before the teardown.
  brave->active = false;
  brave->ClearTurn();
  battles_.retryInProgress = 0;
}

TEST_F(BattleManagerStates, TheGameOverEndsTheQueuedActiveVoicesOnItsFirstFrame) {
  static int ended = 0;
  // The counter is static to be reachable from a lambda without a capture, so it keeps its value
  // if the test runs again in the same process and has to be set back here.
  ended = 0;
  // The hook is a static member shared by every manager, so the installed one is kept and put back
  // for the tests that follow.
  const auto installed = Manager::endActiveVoices;
  Manager::endActiveVoices = [] { ++ended; };
  battles_.stateMachine.Reset(Manager::kStateGameOver);
  Steps(3);
  // Three frames in the game over make one call, so it belongs to entering the state and not to
  // each frame.
  EXPECT_EQ(ended, 1);
  Manager::endActiveVoices = installed;
}

TEST_F(BattleManagerStates, TheEndBringsBackAnSCraftSpaceLeftOnStageAndLogsWhatWasLeft) {
  tenvo::battle::SCraftSpace* space = battles_.scraftSpace;
  ASSERT_NE(space, nullptr);
  test::OutputCapture capture;
  // Setting the active space by hand imitates an S-craft that ended without returning its scene.
  space->active = &space->defaultSpace;
  battles_.turnState->result = tenvo::battle::TurnBattleResult::kVictory;
  battles_.stateMachine.Reset(Manager::kStateEnd);
  battles_.Update(0.1f);
  EXPECT_FALSE(space->IsActive());
  // The search compares the text exactly, full-width characters included, so rewording the logged
  // message breaks this test.
  EXPECT_NE(capture.StandardOutput().find("エラー：Ｓクラ用シーンが戻っていません"), std::string::npos);
}

TEST_F(BattleManagerStatesOnField, TheRetryPutsTheMembersFieldControllersBackInTheTurnBattle) {
  LoadAiRows({""});
  Chara* member = MakeChara(2, "Ai0", tenvo::chara::kCharaKindPartyMember);
  ASSERT_NE(member, nullptr);
  tenvo::fieldmap::Follower follower(0);
  follower.chara = member->actor;
  // The follower starts in its field mode, so the mode expected afterwards can only have been set
  // by the retry.
  follower.actionMode = tenvo::fieldmap::Follower::kActionField;
  field_->followers[0] = &follower;
  field_->followerCount = 1;
  member->defeatTurn = 3;
  member->sbreakTurn = 2;
  battles_.stateMachine.Reset(Manager::kStateRetry);
  battles_.Update(0.1f);
  EXPECT_EQ(follower.actionMode, tenvo::fieldmap::Follower::kActionTurnBattle);
  // A current state of -1 with a request pending means that the controller's machine was started
  // over, and the follower enters the turn battle state at its own next update.
  EXPECT_EQ(follower.GetCurrentState(), -1);
  EXPECT_EQ(follower.GetRequestedState(), tenvo::fieldmap::Follower::kStateTurnBattle);
  // Its turn variables start over from where it stands.
  EXPECT_EQ(member->defeatTurn, -1);
  EXPECT_EQ(member->sbreakTurn, 0);
  // The follower is a local object that the field points to, so the field drops it, and the
  // follower drops its actor, before it is destroyed.
  field_->followers[0] = nullptr;
  field_->followerCount = 0;
  follower.chara = nullptr;
}

TEST_F(BattleManagerStatesOnField, TheRetrySetsTheCollidersBackForTheTurnBattle) {
  LoadAiRows({""});
  Chara* pinned = MakeChara(2, "Ai0");
  Chara* free = MakeChara(3, "Ai0");
  ASSERT_NE(pinned, nullptr);
  ASSERT_NE(free, nullptr);
  for (Chara* chara : {pinned, free}) {
    auto* collider = new vrx::SphereCollider();
    collider->category = vrx::Collider::kCategoryActor;
    // Two bits are set so that the check at the end can show that only one is removed: 0x3000000
    // without 0x1000000 leaves 0x2000000.
    collider->flags = 0x1000000 | 0x2000000;
    chara->actor->SetMainCollider(collider);
  }
  // This bit is the only difference between the two charas, so it alone accounts for their
  // different categories and collider words.
  pinned->actor->charaFlags |= 0x10000;
  battles_.stateMachine.Reset(Manager::kStateRetry);
  battles_.Update(0.1f);
  // A chara fixed in place is no longer pushed and takes no battle bits.
  EXPECT_EQ(pinned->actor->GetMainCollider()->category, vrx::Collider::kCategoryNoPush);
  EXPECT_EQ(pinned->actor->extraColliderWord, 0u);
  // Any other is marked in its extra collider word; its state was started over, so it is not
  // the one choosing a command.
  EXPECT_EQ(free->actor->GetMainCollider()->category, vrx::Collider::kCategoryActor);
  EXPECT_EQ(free->actor->extraColliderWord, 0x8000000u);
  // The chara flags are not the collider word: the map collider stays on.
  for (Chara* chara : {pinned, free}) EXPECT_EQ(chara->actor->charaFlags & 0x18000000u, 0u);
  // The same result is expected of both charas, so the clearing of the collider's bit does not
  // depend on the chara being fixed in place.
  for (Chara* chara : {pinned, free}) EXPECT_EQ(chara->actor->GetMainCollider()->flags, 0x2000000u);
}

}  // namespace
}  // namespace battleflow_manager_states_test
