// The character commands that start, test and wait for a chara's Ani functions on its threads,
// and the registry commands that load, release and delete its clips by group and by Ani function;
// with them the waits' shared rules: a frozen chara waits one frame, a hidden one until it is
// shown, a destroyed one not at all.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "chara/actor/chara_actor.h"
#include "chara/motion/chara_animation_controller.h"
#include "core/script/script_file.h"
#include "core/script/script_value.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "platform/vectormath/vectormath.h"
#include "script/chara/script_command_chr.h"
#include "tenvo/support/field/chara_fixture.h"
#include "tenvo/support/script_command_fixture.h"
#include "tools/script_assembler/script_assembler.h"

namespace script_command_chr_ani_test {
namespace {

using tenvo::chara::Actor;
using tenvo::script::CommandChr;
using vrx::script::Value;

constexpr uint32_t kChara = 1;
constexpr uint32_t kOther = 2;

// "AniArgs" keeps the values it was called with in globals 0 to 2 and counts its starts in global
// 3, then runs until the bench's end flag; its three parameters have defaults.
std::string AniArgsScript() {
  return "global a\nglobal b\nglobal f\nglobal starts\nfunction AniArgs\n  param pa = 0.5\n  param pb = 2.0\n"
         "  param pf = 3\n  push_local -4\n  pop_global 0\n  push_local -8\n  pop_global 1\n  push_local -12\n"
         "  pop_global 2\n  push_global 3\n  push 1\n  add\n  pop_global 3\nloop_args:\n  push 1.0\n  command 0 7 1\n"
         "  drop_values 1\n  push " +
         std::to_string(field_bench::kAniEndFlag) +
         "\n  command 0 0 1\n  drop_values 1\n  push_reg 0\n  jump_if_false loop_args\n  return\n";
}

class ChrAniCommandTest : public script_test::CharaCommandFixture {
 protected:
  void SetUp() override {
    CharaCommandFixture::SetUp();
    Make({{.chrId = kChara, .aniScript = AniArgsScript()}, {.chrId = kOther}});
    capture_.Clear();
  }
  Value Global(uint32_t i) { return Value(Chara(kChara).aniScript->GetGlobalValues()[i]); }
  std::string Id() const { return std::to_string(kChara); }
  const Actor::ClipRecord& Record(const char* name) {
    return Chara(kChara).clips[static_cast<uint64_t>(Chara(kChara).FindClip(name))];
  }
  // An extra script of the chara, from an assembler, kept until the test ends.
  void AddExtraScript(const tools::script::ScriptAssembler& assembler) {
    tools::script::ScriptImage image;
    std::string error;
    ASSERT_TRUE(assembler.Build(&image, &error)) << error;
    images_.push_back(std::make_unique<std::vector<uint8_t>>(image.bytes));
    extra_.push_back(std::make_unique<vrx::script::Script>());
    ASSERT_TRUE(extra_.back()->Setup(images_.back()->data(), static_cast<uint32_t>(images_.back()->size()), "extra"));
    Chara(kChara).extraScripts.PushBack(extra_.back().get());
  }
  void TearDown() override {
    if (charas_.count(kChara) != 0 && Field().FindChara(kChara) != nullptr) Chara(kChara).extraScripts.RemoveAll();
    CharaCommandFixture::TearDown();
    extra_.clear();
    images_.clear();
  }

  std::vector<std::unique_ptr<std::vector<uint8_t>>> images_;
  std::vector<std::unique_ptr<vrx::script::Script>> extra_;
};

// The values an Ani function receives by argument count: fewer than four take all three from the
// function's defaults, four keep the blend, five the speed too, six give the flags.
TEST_F(ChrAniCommandTest, PlayAniTakesTheDefaultsTheArgumentCountLeaves) {
  struct Case {
    std::vector<std::string> extra;
    float blend;
    float speed;
    int32_t flags;
  };
  const Case cases[] = {
      {{}, 0.5f, 2.0f, 3},
      {{"0.1"}, 0.1f, 2.0f, 3},
      {{"0.1", "1.5"}, 0.1f, 1.5f, 3},
      {{"0.1", "1.5", "0x10"}, 0.1f, 1.5f, 16},
  };
  uint32_t thread = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(thread);
    std::vector<std::string> arguments = {Id(), std::to_string(thread), "\"AniArgs\""};
    arguments.insert(arguments.end(), c.extra.begin(), c.extra.end());
    Start(CommandChr::kPlayAni, arguments);
    EXPECT_FLOAT_EQ(Global(0).GetFloat(), c.blend);
    EXPECT_FLOAT_EQ(Global(1).GetFloat(), c.speed);
    EXPECT_EQ(Global(2).GetInt(), c.flags);
    ++thread;
  }
  EXPECT_EQ(Global(3).GetInt(), 4);
  // The function thread 0 runs goes on; play flag 1 starts it again.
  Start(CommandChr::kPlayAni, {Id(), "0", "\"AniArgs\""});
  EXPECT_EQ(Global(3).GetInt(), 4);
  Start(CommandChr::kPlayAni, {Id(), "0", "\"AniArgs\"", "0.0", "1.0", "1"});
  EXPECT_EQ(Global(3).GetInt(), 5);
  EXPECT_EQ(LogText(), "");
}

TEST_F(ChrAniCommandTest, QueriesAndWaitsFollowTheThreadsFunction) {
  Start(CommandChr::kPlayAni, {Id(), "2", "\"AniArgs\""});
  EXPECT_EQ(Result(Start(CommandChr::kIsAniPlaying, {Id(), "2", "\"AniArgs\""})).GetInt(), 1);
  EXPECT_EQ(Result(Start(CommandChr::kIsAniPlaying, {Id(), "3", "\"AniArgs\""})).GetInt(), 0);
  EXPECT_EQ(Result(Start(CommandChr::kIsAniPlaying, {Id(), "2", "\"AniWait\""})).GetInt(), 0);
  EXPECT_TRUE(Untouched(Start(CommandChr::kIsAniPlaying, {"0xFFFF", "2", "\"AniArgs\""})));
  // Another function, or none, goes on at once.
  EXPECT_TRUE(Finished(Start(CommandChr::kWaitAni, {Id(), "2", "\"AniWait\""})));
  EXPECT_TRUE(Finished(Start(CommandChr::kWaitAni, {Id(), "4", "\"AniArgs\""})));
  tenvo::script::Thread* waiting = Start(CommandChr::kWaitAni, {Id(), "2", "\"AniArgs\""});
  Frames(3);
  EXPECT_TRUE(Waiting(waiting));
  EndAniFunctions(true);
  Frames(2);
  EXPECT_TRUE(Finished(waiting));
  EXPECT_EQ(LogText(), "");
}

// Thread numbers are compared unsigned: -1 and 5 are logged, the query stores 0, the wait goes
// on; a missing function is logged with the chr id and the name.
TEST_F(ChrAniCommandTest, BadThreadsAndMissingFunctionsAreLogged) {
  const std::string bad = std::string(tenvo::chara::kMessageBadThreadIndex) + "\n";
  for (const char* thread : {"5", "-1"}) {
    SCOPED_TRACE(thread);
    EXPECT_EQ(Result(Start(CommandChr::kIsAniPlaying, {Id(), thread, "\"AniArgs\""})).GetInt(), 0);
    EXPECT_EQ(LogText(), bad);
    ClearLog();
    EXPECT_TRUE(Finished(Start(CommandChr::kWaitAni, {Id(), thread, "\"AniArgs\""})));
    EXPECT_EQ(LogText(), bad);
    ClearLog();
    Start(CommandChr::kPlayAni, {Id(), thread, "\"AniArgs\""});
    EXPECT_EQ(LogText(), bad);
    ClearLog();
  }
  Start(CommandChr::kPlayAni, {Id(), "1", "\"AniNone\""});
  EXPECT_EQ(LogText(), "Ani関数が見つかりません (chrid=1)(AniNone)\n");
}

// The shared rules of a wait on a chara: frozen, it lasts exactly one frame; hidden, it lasts
// until the chara is shown (the loaded guard's text kept, nothing logged); destroyed, the script
// goes on at the next run.
TEST_F(ChrAniCommandTest, WaitsEndOnAFrozenCharaAfterOneFrameAndOnADestroyedOne) {
  Start(CommandChr::kPlayAni, {Id(), "2", "\"AniArgs\""});
  Actor& chara = Chara(kChara);
  chara.modelTimeScale.start = chara.modelTimeScale.target = chara.modelTimeScale.current = 0.0f;
  tenvo::script::Thread* frozen = Start(CommandChr::kWaitAni, {Id(), "2", "\"AniArgs\""});
  EXPECT_TRUE(Waiting(frozen));
  Frames(1);
  EXPECT_TRUE(Finished(frozen));
  chara.modelTimeScale.start = chara.modelTimeScale.target = chara.modelTimeScale.current = 1.0f;

  chara.SetCharaHidden(true);
  tenvo::script::Thread* hidden = Start(CommandChr::kWaitAni, {Id(), "2", "\"AniArgs\""});
  EndAniFunctions(true);
  Frames(3);
  EXPECT_TRUE(Waiting(hidden));
  const std::string guard =
      std::string("ロードされていないキャラを操作しようとしてます(") + chara.GetDisplayName() + ", chrid=1)";
  EXPECT_EQ(std::string(hidden->GetLastScriptError()), guard);
  chara.SetCharaHidden(false);
  Frames(1);
  EXPECT_TRUE(Finished(hidden));
  EndAniFunctions(false);

  Start(CommandChr::kPlayAni, {Id(), "3", "\"AniArgs\""});
  tenvo::script::Thread* gone = Start(CommandChr::kWaitAni, {Id(), "3", "\"AniArgs\""});
  Frames(1);
  EXPECT_TRUE(Waiting(gone));
  EXPECT_EQ(LogText(), "");
  Field().DestroyChara(&chara, false);
  charas_.erase(kChara);
  RunLoadingJobs();
  ClearLog();  // the bench links no UI, whose markers a destroyed chara closes
  Frames(1);
  ASSERT_EQ(Field().FindChara(kChara), nullptr);
  EXPECT_TRUE(Finished(gone));
  EXPECT_EQ(LogText(), "");
}

// A clip loaded twice leaves the model on the second release, and the slot that played it reads
// no clip; a default-group clip released to none is logged and still plays.
TEST_F(ChrAniCommandTest, ReleasesCountReferencesAndSpareTheDefaultGroup) {
  chara_test::WriteClipFile("anim_twice");
  chara_test::WriteClipFile("anim_default");
  Actor& chara = Chara(kChara);
  const std::vector<std::string> load = {Id(), "\"anim_twice\"", "\"Twice\"", "\"\"", "\"\""};
  Start(CommandChr::kLoadAnimeClip, load);
  Start(CommandChr::kLoadAnimeClip, load);
  ASSERT_TRUE(chara.animationController->Play("Twice", 0.0f, 0, 1, true));
  const int32_t bound = chara.animationController->GetClipIndex(1);
  ASSERT_GE(bound, 0);
  Start(CommandChr::kReleaseAnimeClip, {Id(), "\"Twice\""});
  EXPECT_EQ(Record("Twice").modelIndex, bound);
  EXPECT_EQ(chara.animationController->GetClipIndex(1), bound);
  Start(CommandChr::kReleaseAnimeClip, {Id(), "\"Twice\""});
  EXPECT_EQ(Record("Twice").modelIndex, -1);
  EXPECT_EQ(Record("Twice").resource, nullptr);
  EXPECT_EQ(chara.animationController->GetClipIndex(1), -1);

  chara.AddClip(Actor::kClipGroupDefault, "anim_default", "Default", "", "", true);
  Start(CommandChr::kLoadAnimeClipGroup, {Id(), "1"});
  Start(CommandChr::kReleaseAnimeClipGroup, {Id(), "1"});
  EXPECT_EQ(LogText(), "ANI_GROUP_DFのアニメクリップを破棄しようとしています(chrid = 1, name = Default)\n");
  EXPECT_EQ(Record("Default").referenceCount, 0);
  EXPECT_TRUE(chara.animationController->Play("Default", 0.0f, 0, 2, true));
  EXPECT_GE(chara.animationController->GetClipIndex(2), 0);
}

// Releasing a group drops one reference of each loaded record and keeps them all; deleting it
// removes every record of the group, loaded or not, the default group's clip given back too.
TEST_F(ChrAniCommandTest, GroupsAreReleasedInPlaceAndDeletedWhole) {
  for (const char* file : {"anim_a", "anim_b", "anim_c", "anim_d"}) chara_test::WriteClipFile(file);
  Actor& chara = Chara(kChara);
  chara.AddClip(3, "anim_a", "A", "", "", true);
  chara.AddClip(3, "anim_b", "B", "", "", true);
  chara.AddClip(4, "anim_c", "C", "", "", true);
  chara.AddClip(Actor::kClipGroupDefault, "anim_d", "D", "", "", true);
  Start(CommandChr::kLoadAnimeClipGroup, {Id(), "3"});
  Start(CommandChr::kLoadAnimeClip, {Id(), "\"anim_a\"", "\"A\"", "\"\"", "\"\""});
  Start(CommandChr::kReleaseAnimeClipGroup, {Id(), "3"});
  EXPECT_EQ(Record("A").referenceCount, 1);
  EXPECT_EQ(Record("B").referenceCount, 0);
  EXPECT_EQ(chara.clips.GetCount(), 4u);

  const RunOptions self{.owner = &chara};
  Start(CommandChr::kDeleteAnimeClipGroup, {"3"}, self);
  ASSERT_EQ(chara.clips.GetCount(), 2u);
  EXPECT_EQ(chara.FindClip("A"), -1);
  EXPECT_EQ(chara.FindClip("B"), -1);
  EXPECT_STREQ(chara.clips[0].name.CStr(), "C");

  Start(CommandChr::kLoadAnimeClipGroup, {Id(), "1"});
  ASSERT_TRUE(chara.animationController->Play("D", 0.0f, 0, 0, true));
  Start(CommandChr::kDeleteAnimeClipGroup, {"1"}, self);
  ASSERT_EQ(chara.clips.GetCount(), 1u);
  EXPECT_EQ(chara.animationController->GetClipIndex(0), -1);
  EXPECT_EQ(LogText(), "");
}

// The clips an Ani function plays are loaded in an asynchronous section (flag word 2) and
// released again, each by exactly one reference; unregistered and foreign names are passed over.
TEST_F(ChrAniCommandTest, AniFunctionClipsLoadAsynchronouslyAndReleaseExactly) {
  namespace asm_ = tools::script;
  asm_::ScriptAssembler a;
  a.BeginFunction("PlayClip");
  a.AddParam();
  a.AddParam();
  a.FaultsOfCurrentFunction().nameHash = 0x7BA1CC6B;  // the clip-playing callee the walk knows
  a.Return();
  a.BeginFunction("AniUses");
  asm_::CallRecordSpec own;
  own.target = 0;
  own.arguments = {{asm_::Int(0xFFFE), false}, {asm_::Text("Used"), false}};
  a.AddCallRecord(own);
  asm_::CallRecordSpec foreign;
  foreign.target = 0;
  foreign.arguments = {{asm_::Int(kOther), false}, {asm_::Text("Foreign"), false}};
  a.AddCallRecord(foreign);
  a.Return();
  AddExtraScript(a);
  for (const char* file : {"anim_used", "anim_foreign"}) chara_test::WriteClipFile(file);
  Actor& chara = Chara(kChara);
  chara.AddClip(0, "anim_used", "Used", "", "", true);
  chara.AddClip(0, "anim_foreign", "Foreign", "", "", true);
  Start(CommandChr::kLoadAnimeClip, {Id(), "\"anim_used\"", "\"Used\"", "\"\"", "\"\""});

  Start(CommandChr::kLoadAniClips, {Id(), "\"AniUses\"", "1"}, {.async = true});
  EXPECT_EQ(Record("Used").referenceCount, 2);
  EXPECT_EQ(Record("Foreign").referenceCount, 0);
  Start(CommandChr::kReleaseAniClips, {Id(), "\"AniUses\"", "1"}, {.async = true});  // flag 1: skipped
  EXPECT_EQ(Record("Used").referenceCount, 2);
  Start(CommandChr::kReleaseAniClips, {Id(), "\"AniUses\"", "1"});
  EXPECT_EQ(Record("Used").referenceCount, 1);
  EXPECT_NE(Record("Used").resource, nullptr);
}

// Asset names from scripts stay in the data folders: a refused one loads nothing and goes to the
// script error; long clip names are cut on a whole character and found again by the full name.
TEST_F(ChrAniCommandTest, ScriptNamesAreCheckedAndCut) {
  tenvo::script::Thread* refused = Start(CommandChr::kLoadAnimeClip, {Id(), "\"../x\"", "\"Bad\"", "\"\"", "\"\""});
  EXPECT_EQ(Chara(kChara).FindClip("Bad"), -1);
  EXPECT_EQ(std::string(refused->GetLastScriptError()), "script: the data path ../x leaves the data folders; refused");
  chara_test::WriteClipFile("anim_long");
  std::string name;
  for (int i = 0; i < 12; ++i) name += "あ";  // 36 bytes: 10 characters (30 bytes) fit
  Start(CommandChr::kLoadAnimeClip, {Id(), "\"anim_long\"", "\"" + name + "\"", "\"\"", "\"\""});
  const int32_t at = Chara(kChara).FindClip(name.c_str());
  ASSERT_GE(at, 0);
  EXPECT_EQ(std::string(Chara(kChara).clips[static_cast<uint64_t>(at)].name.CStr()), name.substr(0, 30));
  Start(CommandChr::kReleaseAnimeClip, {Id(), "\"" + name + "\""});
  EXPECT_EQ(Chara(kChara).clips[static_cast<uint64_t>(at)].referenceCount, 0);
  EXPECT_EQ(LogText(), "");
}

// "AniFirstLast" keeps its first and last of 32 parameters in globals 0 and 1.
std::string FirstLastScript() {
  std::string text = "global first\nglobal last\nfunction AniFirstLast\n";
  for (int i = 0; i < 32; ++i) text += "  param p" + std::to_string(i) + " = 0\n";
  return text + "  push_local -4\n  pop_global 0\n  push_local -128\n  pop_global 1\n  return\n";
}

TEST_F(ChrAniCommandTest, ExtraAniScriptsLoadUnderACutNameAndAnswerOnlyBesideAnOwnScript) {
  const std::string name(40, 'x');
  WriteScript("ani/" + name.substr(0, 27), FirstLastScript());
  Start(CommandChr::kLoadAniScript, {Id(), "\"" + name + "\""});
  ASSERT_EQ(Chara(kChara).extraScripts.GetCount(), 1u);
  EXPECT_EQ(Result(Start(CommandChr::kHasAniFunction, {Id(), "\"AniFirstLast\""})).GetInt(), 1);
  EXPECT_EQ(Result(Start(CommandChr::kHasAniFunction, {Id(), "\"AniNone\""})).GetInt(), 0);
  // A name out of the data folders loads nothing.
  Start(CommandChr::kLoadAniScript, {Id(), "\"../x\""});
  EXPECT_EQ(Chara(kChara).extraScripts.GetCount(), 1u);
  ClearLog();

  // 40 values: arguments 3 to 34 are the function's 32.
  std::vector<std::string> arguments = {Id(), "\"AniFirstLast\""};
  for (int i = 0; i < 40; ++i) arguments.push_back(std::to_string(100 + i));
  Start(CommandChr::kCallAniFunction, arguments);
  const uint32_t* globals = Chara(kChara).extraScripts[0]->GetGlobalValues();
  EXPECT_EQ(Value(globals[0]).GetInt(), 100);
  EXPECT_EQ(Value(globals[1]).GetInt(), 131);
  EXPECT_EQ(LogText(), "");
  Start(CommandChr::kCallAniFunction, {Id(), "\"AniNone\""});
  EXPECT_EQ(LogText(), "Ani関数が見つかりません (chrid=1)(AniNone)\n");
  ClearLog();

  // Without its own ani script the extra scripts do not count.
  vrx::script::Script* own = Chara(kChara).aniScript;
  Chara(kChara).aniScript = nullptr;
  EXPECT_EQ(Result(Start(CommandChr::kHasAniFunction, {Id(), "\"AniFirstLast\""})).GetInt(), 0);
  Start(CommandChr::kCallAniFunction, {Id(), "\"AniFirstLast\"", "7"});
  Chara(kChara).aniScript = own;
  EXPECT_EQ(Value(globals[0]).GetInt(), 100);
  EXPECT_EQ(LogText(), "Ani関数が見つかりません (chrid=1)(AniFirstLast)\n");
  EXPECT_EQ(Result(Start(CommandChr::kHasAniFunction, {"0xFFFF", "\"AniFirstLast\""})).GetInt(), 0);
}

// Flags 1 and 4 copy the source's clip and frame with speed 0, so the target holds its pose;
// flag 2 moves the target onto the source.
TEST_F(ChrAniCommandTest, CopyAnimeCopiesClipsFramesAndPlacement) {
  chara_test::WriteClipFile("anim_a", 1.0f);
  for (uint32_t id : {kChara, kOther}) {
    Chara(id).AddClip(0, "anim_a", "A", "", "", true);
    Start(CommandChr::kLoadAnimeClip, {std::to_string(id), "\"anim_a\"", "\"A\"", "\"\"", "\"\""});
  }
  tenvo::AnimationController* source = Chara(kOther).animationController;
  tenvo::AnimationController* target = Chara(kChara).animationController;
  ASSERT_TRUE(source->Play("A", 0.0f, 0, 0, true));
  source->SetTime(0, 0.4f);
  source->SetSpeed(0, 1.5f);
  Chara(kOther).GetTransform()->position = vmath::Vector3(3.0f, 0.0f, 1.0f);

  Start(CommandChr::kCopyAnime, {Id(), std::to_string(kOther), "5"});
  ASSERT_TRUE(target->IsPlaying("A", 0));
  EXPECT_FLOAT_EQ(target->GetTime(0), 0.4f);
  EXPECT_EQ(target->GetSpeed(0), 0.0f);
  EXPECT_FALSE(target->IsSlotPlaying(1));
  EXPECT_NE(Chara(kChara).GetTransform()->position.x, 3.0f);
  Frames(3);
  EXPECT_FLOAT_EQ(target->GetTime(0), 0.4f);

  Start(CommandChr::kCopyAnime, {Id(), std::to_string(kOther), "3"});
  EXPECT_FLOAT_EQ(target->GetSpeed(0), 1.5f);
  chara_test::ExpectNear(Chara(kChara).GetTransform()->position, vmath::Vector3(3.0f, 0.0f, 1.0f));
  chara_test::ExpectNear(Chara(kChara).GetTransform()->previousPosition, vmath::Vector3(3.0f, 0.0f, 1.0f));
  EXPECT_EQ(LogText(), "");
}

}  // namespace
}  // namespace script_command_chr_ani_test
