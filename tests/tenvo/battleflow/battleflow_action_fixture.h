// Set-up of the battle chara's execution and reaction tests: charas whose ani script defines the
// battle animations as functions that run until the test ends them, skill rows with their Ani
// function, and the action-name window, brave attack and skip control of the manager.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "battle/manager/battle_manager.h"
#include "battle/manager/battle_turn_state.h"
#include "battleflow/brave/battleflow_brave_attack.h"
#include "battleflow/chara/battleflow_chara.h"
#include "battleflow/turn/battleflow_presentation.h"
#include "battleflow/turn/battleflow_skip_action.h"
#include "chara/actor/chara_actor.h"
#include "chara/actor/chara_links.h"
#include "core/script/script_value.h"
#include "script/manager/script_thread.h"
#include "shell/shell_key_config.h"
#include "tenvo/battleflow/battleflow_turn_fixture.h"

namespace battleflow_test {

// A skip stage that records what the skip asked of it: the inputs it polled, the fades, colours,
// capture modes, stopped effect ranges and scripts, in order, as short lines.
class RecordingSkipStage : public tenvo::battle::SkipStage {
 public:
  tenvo::KeyBinding GetSkipBinding() override {
    ++polls;
    return binding;
  }
  uint8_t GetKeyState(int32_t keyIndex) override { return keyIndex == pressedKey ? 1 : 0; }
  uint8_t GetPadState(int32_t padButton) override { return padButton == pressedPad ? 1 : 0; }
  bool IsSkipForbidden() override { return forbidden; }
  void Fade(float alpha, float time) override {
    Note("fade " + std::to_string(static_cast<int>(alpha)) + " " + std::to_string(static_cast<int>(time * 100)));
  }
  bool IsFadeDone() override { return fadeDone; }
  void SetOverrideColour(float r, float, float, float) override { Note("colour " + std::to_string(static_cast<int>(r))); }
  void CaptureSounds(int32_t mode) override { Note("sounds " + std::to_string(mode)); }
  void CaptureEffects(tenvo::battle::Chara*, int32_t mode) override { Note("effects " + std::to_string(mode)); }
  void StopEffectIds(tenvo::battle::Chara*, uint32_t first, uint32_t last) override {
    Note("stop " + std::to_string(first) + "-" + std::to_string(last));
  }
  void StopPresentationThreads(tenvo::battle::Chara*, bool turnsOnly) override { Note(turnsOnly ? "turns" : "threads"); }
  void PausePopups(bool paused) override { Note(paused ? "pause" : "resume"); }
  void StopVoices() override { Note("voices"); }
  void RunScript(const char* name) override { Note(name); }
  void OnSkipEnded() override { Note("hud"); }
  void FrameTargets(tenvo::battle::Chara*) override { Note("frame"); }
  bool StartDamageStaging(tenvo::battle::Chara*) override {
    Note("damage");
    return true;
  }
  bool IsDamageStagingRunning() override { return damageRunning; }

  bool Saw(const std::string& line) const {
    for (const std::string& each : lines) {
      if (each == line) return true;
    }
    return false;
  }
  void Note(const std::string& line) { lines.push_back(line); }

  tenvo::KeyBinding binding{30, 126, 5, -1};
  int32_t pressedKey = -1;
  int32_t pressedPad = -100;
  bool forbidden = false;
  bool fadeDone = true;
  bool damageRunning = false;
  uint32_t polls = 0;
  std::vector<std::string> lines;
};

// The animations every test chara defines; each runs until the test stops the thread.
inline const std::vector<std::string> kBattleAnimations = {
    "AniSkill",        "AniBtlWait",      "AniWait",         "AniBtlWeak",         "AniBtlArts",
    "AniBtlAria",      "AniBtlCharge",    "AniBtlDefend",    "AniBtlItem",         "AniDamage",
    "AniBtlDamage",    "AniBtlDamageWeak", "AniBtlKnockDown", "AniBtlKnockDownEnd", "AniBtlStun",
    "AniBtlDead"};

class ActionFixture : public TurnFixture {
 protected:
  using Chara = tenvo::battle::Chara;
  using Actor = tenvo::chara::Actor;

  void SetUp() override {
    TurnFixture::SetUp();
    battles_.actionNameWindow = &nameWindow_;
    battles_.braveAttack = &brave_;
    battles_.skipAction = &skip_;
    battles_.turnState = &turnState_;
    WriteAni("full", kBattleAnimations);
    // "Hero" and "Mob" run the full set; "Bare" lacks the weak and aria variants and the defend.
    WriteAni("bare", {"AniSkill", "AniBtlWait", "AniWait", "AniDamage", "AniBtlDamage", "AniBtlKnockDown",
                      "AniBtlKnockDownEnd"});
    LoadActionRows({{"Hero", "full"}, {"Mob", "full"}, {"Bare", "bare"}});
  }
  // Status rows with their ani script, knock-back resistance and death type.
  struct ActionRow {
    std::string name;
    std::string ani;
    float resistance = 0.0f;
    uint8_t deathType = 0;
    std::string letters = {};   // 'E' 0x1 stays on the field when defeated
    std::string letters2 = {};  // 'P' 0x2 a rare kill
  };
  void LoadActionRows(const std::vector<ActionRow>& rows) {
    std::vector<table_test::Row> built;
    for (const ActionRow& r : rows) {
      built.push_back(table_test::Row()
                          .Str(0, r.name)
                          .Flags(8, r.letters)
                          .Flags(144, r.letters2)
                          .Str(56, r.ani)
                          .U8(116, r.deathType)
                          .F32(120, r.resistance)
                          .F32(88, 1.0f)
                          .F32(92, 1.0f));
    }
    LoadTable(tenvo::datatable::kHolderStatus, "StatusParam", 416, built);
  }
  void TearDown() override {
    battles_.actionNameWindow = nullptr;
    battles_.braveAttack = nullptr;
    battles_.skipAction = nullptr;
    battles_.turnState = nullptr;
    TurnFixture::TearDown();
  }

  // "ani/<name>" with the functions, each waiting a frame at a time for ever, and an "is_armed"
  // global.
  void WriteAni(const std::string& name, const std::vector<std::string>& functions) {
    std::string text = "global is_armed\n";
    for (const std::string& function : functions) {
      text += "function " + function + "\nloop_" + function + ":\n  push 1.0\n  command 0 7 1\n  drop_values 1\n" +
              "  jump loop_" + function + "\n  return\n";
    }
    WriteScript("ani/" + name, text);
  }
  // A listed chara of the row with its ani script and threads, HP 100 of 100.
  Chara* MakeActing(uint32_t chrId, const std::string& row, uint32_t kind) {
    Actor* actor = MakeActor(chrId, row, kind);
    const std::string ani = "ani/" + std::string(actor->statusParam->aniScriptName);
    actor->aniScript = tenvo::chara::GetScriptLink().loadScript(ani.c_str(), chrId, tenvo::chara::kScriptKindChara, false);
    actor->CreateScriptThreads();
    Chara* chara = battles_.AddChara(actor, 0);
    StatusOf(chara).hp = StatusOf(chara).maxHp = 100;
    return chara;
  }
  static void SetArmed(Chara* chara, bool armed) {
    chara->actor->aniScript->GetGlobalValues()[0] = vrx::script::Value::FromInt(armed ? 1 : 0).GetWord();
  }
  static tenvo::script::Thread* AniThread(Chara* chara) { return chara->actor->scriptThreads[Actor::ANI_THREAD_0]; }
  static bool Plays(Chara* chara, const char* name) { return chara->actor->IsAniRunning(Actor::ANI_THREAD_0, name); }
  static bool AniIdle(Chara* chara) { return AniThread(chara)->GetRunState() == 0; }
  static void EndAni(Chara* chara) { AniThread(chara)->Stop(); }
  // A skill row with its Ani function "AniSkill".
  static table_test::Row SkillRowOf(uint16_t id, uint8_t kind, int16_t cost, uint16_t shape = 0) {
    table_test::Row row;
    row.U16(0, id).U16(2, 0xFFFF).U8(16, kind).U16(32, shape).Bytes(136, &cost, 2);
    row.Str(144, "AniSkill").Str(152, "skill" + std::to_string(id));
    return row;
  }
  // Runs frames of `dt` until `done` holds, at most `limit` frames; the frames run.
  template <typename Done>
  static int StepUntil(Chara* chara, float dt, int limit, Done done) {
    int frames = 0;
    while (frames < limit && !done()) {
      chara->Update(dt);
      ++frames;
    }
    return frames;
  }

  tenvo::battle::ActionNameWindow nameWindow_;
  tenvo::battle::BraveAttack brave_;
  tenvo::battle::SkipAction skip_;
  tenvo::battle::TurnState turnState_;
};

}  // namespace battleflow_test
