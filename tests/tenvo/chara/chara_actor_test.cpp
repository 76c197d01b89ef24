// The chara as a scene actor and what this issue builds of it: its type, the threads per kind, the
// Ani functions (lookup order, the running-function rule, defaults, the battle wait, "is_armed"),
// the clip registry with its animation controller (load on play, the default group, releases
// while playing, cuts and fades), the clip walk of LoadAniClips over assembled scripts, and the
// clip commands of the character group.
#include "chara/actor/chara_actor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "battle/combat/battle_object.h"
#include "battlestatus/battlestatus_record.h"
#include "tenvo/support/field/chara_fixture.h"
#include "chara/actor/chara_links.h"
#include "core/animation/animation_curve.h"
#include "core/graphics/model/dag_node.h"
#include "core/graphics/model/model_animation.h"
#include "core/graphics/model/model_instance.h"
#include "core/script/script_file.h"
#include "core/script/script_value.h"
#include "core/text/vrx_hash.h"
#include "script/manager/script_chara_link.h"
#include "script/chara/script_command_chr.h"
#include "script/manager/script_manager.h"
#include "script/manager/script_thread.h"
#include "tools/script_assembler/script_assembler.h"
#include "vrx/core/resource/resource_fixture.h"

namespace chara_actor_test {
namespace {

using tenvo::AnimationController;
using tenvo::chara::Actor;
using chara_test::WriteClipFile;
using vrx::script::Value;

// The Ani functions keep what they were called with in globals 1 to 3 and count their starts in
// global 4; "AniHold" then waits a second, so it keeps running.
constexpr char kAniScript[] = R"(global is_armed
global a
global b
global f
global starts
function AniWait
  param pa
  param pb
  param pf
  push_local -4
  pop_global 1
  push_local -8
  pop_global 2
  push_local -12
  pop_global 3
  push_global 4
  push 1
  add
  pop_global 4
  return
function AniHold
  param pa
  param pb
  param pf
  push_global 4
  push 1
  add
  pop_global 4
  push 1.0
  command 0 6 1
  drop_values 1
  return
function AniTwo
  param pa
  param pb = 0.25
  param pf = 4
  push_local -4
  pop_global 1
  push_local -8
  pop_global 2
  push_local -12
  pop_global 3
  return
function AniBtlWeak
  param pa
  param pb
  param pf
  push 11
  pop_global 3
  return
function AniBtlWait
  param pa
  param pb
  param pf
  push 22
  pop_global 3
  return
)";

// Gives each test one chara, id 7, put together by hand instead of through Setup: a script
// manager, a model instance with the nodes "root" and "hips", and an animation controller bound to
// both. Script threads are not made here, so a test that needs them calls CreateScriptThreads
// itself. What SetUp puts in place by hand, TearDown takes down by hand, since chara_ is a member
// and outlives TearDown.
class CharaTest : public resource_test::ResourceFixture {
 protected:
  void SetUp() override {
    ResourceFixture::SetUp();
    scripts_ = std::make_unique<tenvo::script::Manager>();
    tenvo::script::Manager::SetInstance(scripts_.get());
    scripts_->Initialize();
    // The real link, with "ani/common" answered by the test.
    tenvo::chara::ScriptLink link = tenvo::chara::GetScriptLink();
    // Only this entry of the copied link is changed. The lambda captures nothing, so it reads the
    // static common_, and a test can set common_ at any later moment and have the next lookup see
    // it.
    link.aniCommon = [] { return common_; };
    tenvo::chara::InstallScriptLink(&link);
    // common_ is static and would otherwise still point at a script that an earlier test has
    // destroyed.
    common_ = nullptr;

    root_ = new vrx::DAGNode;
    root_->SetName("root");
    auto* hips = new vrx::DAGNode;
    hips->SetName("hips");
    root_->AddChild(hips);
    instance_->SetRoot(root_);
    chara_.chrId = 7;
    chara_.modelInstance = instance_.get();
    chara_.animationController = new Actor::CharaAnimationController(&chara_, instance_.get());
    // Drops what the set-up itself printed, so the searches in Log() see only the messages of the
    // test body.
    capture_.Clear();
  }
  void TearDown() override {
    // The threads go first, while the manager and the assembled scripts they may still be running
    // in exist.
    chara_.ReleaseScriptThreads();
    for (auto& clip : chara_.clips) {
      // Gives back one cache reference per record that still holds a resource, whatever its
      // referenceCount says. The cache belongs to the base fixture, so this has to come before
      // ResourceFixture::TearDown.
      if (clip.resource != nullptr) cache_->Release(clip.resource);
      clip.resource = nullptr;
    }
    delete chara_.animationController;
    // chara_ is destroyed only after TearDown has returned, so the pointer must not be left on the
    // deleted controller.
    chara_.animationController = nullptr;
    chara_.modelInstance = nullptr;  // the test's own
    // Replaces the link from SetUp, so that the answer for "ani/common" does not reach into later
    // tests.
    tenvo::script::InstallCharaScriptLink();
    // The instance pointer is cleared before the manager is destroyed, so nothing can fetch a
    // manager that is gone.
    tenvo::script::Manager::SetInstance(nullptr);
    scripts_.reset();
    ResourceFixture::TearDown();
  }

  // A script object over an assembled image the test keeps.
  vrx::script::Script* Assemble(const std::string& name, const std::string& text) {
    // Text errors only fail an expectation and do not stop the test, so after a bad script the
    // later failures follow from the first one; its message is in the error text.
    tools::script::ScriptAssembler assembler;
    std::string error;
    EXPECT_TRUE(tools::script::AssembleText(text, &assembler, &error)) << error;
    return Keep(name, assembler);
  }
  // Builds the image, copies its bytes to the heap and sets a script up over them. Setup gets a
  // pointer into those bytes, so they have to live as long as the script does. The local image
  // dies with this call, and images_ keeps the copy. The walk tests call this directly with an
  // assembler they filled by hand.
  vrx::script::Script* Keep(const std::string& name, const tools::script::ScriptAssembler& assembler) {
    tools::script::ScriptImage image;
    std::string error;
    EXPECT_TRUE(assembler.Build(&image, &error)) << error;
    images_.push_back(std::make_unique<std::vector<uint8_t>>(image.bytes));
    scriptObjects_.push_back(std::make_unique<vrx::script::Script>());
    EXPECT_TRUE(scriptObjects_.back()->Setup(images_.back()->data(), static_cast<uint32_t>(images_.back()->size()),
                                             name.c_str()));
    return scriptObjects_.back().get();
  }
  // Returns the raw word of a global, to be wrapped in Value by the caller. The index follows the
  // order of the "global" lines: in kAniScript 0 is is_armed, 1 to 3 are a, b and f, and 4 is
  // starts. There is no range check.
  uint32_t Global(const vrx::script::Script* script, uint32_t i) { return script->GetGlobalValues()[i]; }

  // The count the resource cache holds for a file, not the referenceCount of a clip record: a
  // record can count two users over one cache reference. A file that the cache does not know reads
  // as 0, the same as a released one.
  int RefCount(const char* name) {
    vrx::ResourceInfo* record = Find(name, vrx::kResourceTypeModel);
    return record != nullptr ? record->refCount.load() : 0;
  }
  // The name must be registered: the result of FindClip is cast to unsigned and used as an index
  // without a check. Each call looks the record up again, so a test need not hold a reference
  // across AddClip.
  Actor::ClipRecord& Record(const char* name) { return chara_.clips[static_cast<uint64_t>(chara_.FindClip(name))]; }
  // Joins both outputs, so a search need not know which of the two a message goes to.
  std::string Log() const { return capture_.StandardOutput() + capture_.Debugger(); }

  static inline vrx::script::Script* common_ = nullptr;
  std::unique_ptr<tenvo::script::Manager> scripts_;
  // Declared before scriptObjects_ and therefore destroyed after it: the scripts go before the
  // bytes they were set up over.
  std::vector<std::unique_ptr<std::vector<uint8_t>>> images_;
  std::vector<std::unique_ptr<vrx::script::Script>> scriptObjects_;
  // Declared before chara_, so the instance outlives the chara that points to it.
  std::unique_ptr<vrx::ModelInstance> instance_ = std::make_unique<vrx::ModelInstance>(nullptr, 0);
  vrx::DAGNode* root_ = nullptr;
  Actor chara_;
};

TEST_F(CharaTest, IsASceneActorOfItsOwnTypeThatEnvironmentsNeverHide) {
  EXPECT_STREQ(chara_.GetTypeName(), "Chara");
  EXPECT_EQ(chara_.GetTypeHash(), 0xB6B51E3Au);
  EXPECT_EQ(chara_.GetTypeId(), 64u);
  // The first argument of ChangeFlags holds the bits to set, the second the bits to clear. This
  // call hides the chara and the one further down shows it again, so the environment call is
  // checked from both states.
  chara_.ChangeFlags(0, vrx::kActorVisible);
  chara_.ApplyEnvironmentVisibility(3);
  EXPECT_EQ(chara_.GetFlags() & vrx::kActorVisible, 0u);  // untouched, as it was
  chara_.ChangeFlags(vrx::kActorVisible, 0);
  chara_.ApplyEnvironmentVisibility(3);
  EXPECT_EQ(chara_.GetFlags() & vrx::kActorVisible, vrx::kActorVisible);
}

// The type and name hashes the field compares actors and nodes by.
TEST_F(CharaTest, NameHashesOfTheFieldsTypes) {
  struct Case {
    const char* name;
    uint32_t hash;
  };
  const Case cases[] = {{"Chara", 0xB6B51E3A},          {"map", 0x6C525544},       {"monster", 0xDBA1390B},
                        {"EventBox", 0x21DBBEC8},       {"LookPoint", 0x871041FD}, {"MapObject", 0xD8C17076},
                        {"FieldTerrain", 0x337225AB},   {"Path", 0x5499DBCE},      {"PlantActor", 0x0BDB35DB},
                        {"NavigationPath", 0x8C783807}, {"DropItem", 0xD2E025FF},  {"VFX", 0xAB1C45AA},
                        {"PointLight", 0xCEDC18A5},     {"SpotLightActor", 0x1EF37C34},
                        {"LightProbe", 0x4A4A149C}};
  // A change to the hash function fails the rows together, a mistyped constant fails a single row,
  // which the printed name identifies.
  for (const Case& c : cases) EXPECT_EQ(vrx::ComputeNameHash(c.name), c.hash) << c.name;
}

// Creates the threads of three kinds and checks that they come as a whole set or not at all: a sub
// chara gets none, the menu and NPC kinds get every one.
TEST_F(CharaTest, ThreadsControllersAndModifierByKind) {
  struct Case {
    uint32_t kind;
    bool threads;
  };
  for (const Case c : {Case{tenvo::chara::kCharaKindSubChara, false}, Case{tenvo::chara::kCharaKindMenu, true},
                       Case{tenvo::chara::kCharaKindNpc, true}}) {
    // A fresh actor per kind, so threads created for one kind cannot be mistaken for those of the
    // next.
    Actor chara;
    chara.kind = c.kind;
    chara.chrId = 12;
    chara.CreateScriptThreads();
    for (uint32_t i = 0; i < Actor::kScriptThreadCount; ++i) {
      EXPECT_EQ(chara.scriptThreads[i] != nullptr, c.threads) << c.kind << " " << i;
    }
    if (c.threads) {
      // The chara id is padded to three digits in the thread name: id 12 gives "CHR012".
      EXPECT_STREQ(static_cast<vrx::script::Thread*>(chara.scriptThreads[Actor::ANI_THREAD_0])->GetName(),
                   "CHR012_ANI_THREAD_0");
    }
    // Kinds 4 and 5 have no move or turn controller and kind 4 no swaying-bone modifier; the
    // controllers of the other kinds come with their own parts.
    EXPECT_EQ(chara.moveController, nullptr);
    EXPECT_EQ(chara.turnController, nullptr);
    EXPECT_EQ(chara.dynamicBoneModifier, nullptr);
  }
}

// Walks the checks of PlayAni in their order by removing one cause of failure at a time: a bad
// index, then a good index without a script, then a script without the function.
TEST_F(CharaTest, PlayAniChecksTheThreadThenTheScriptThenTheFunction) {
  // A bad thread index is reported before anything else, even without an ani script.
  EXPECT_FALSE(chara_.PlayAni(5, "AniWait", 0.0f, 1.0f, 0));
  EXPECT_NE(Log().find("スレッドIDが不正です"), std::string::npos);
  capture_.Clear();
  // Without an ani script nothing plays and nothing is said.
  chara_.CreateScriptThreads();
  EXPECT_FALSE(chara_.PlayAni(2, "AniWait", 0.0f, 1.0f, 0));
  // Searches for the common start of the Ani function messages, so a different message of that
  // family would fail here too.
  EXPECT_EQ(Log().find("Ani関数"), std::string::npos);
  chara_.aniScript = Assemble("ani", kAniScript);
  // Now that a script is there, a missing name is an error worth a message, and it carries the
  // chara id and the function name.
  EXPECT_FALSE(chara_.PlayAni(2, "AniNothing", 0.0f, 1.0f, 0));
  EXPECT_NE(Log().find("Ani関数が見つかりません (chrid=7)(AniNothing)"), std::string::npos);
}

// "AniHold" raises its start count before it waits, so the count tells a real start from a refused
// one. Traced: the first play gives 1, the refused one leaves 1, thread 3 gives 2 and the forced
// restart on thread 2 gives 3.
TEST_F(CharaTest, ARunningFunctionIsLeftAloneUnlessForced) {
  vrx::script::Script* ani = Assemble("ani", kAniScript);
  chara_.aniScript = ani;
  chara_.CreateScriptThreads();
  EXPECT_TRUE(chara_.PlayAni(2, "AniHold", 0.0f, 1.0f, 0));
  // The count has already gone up when PlayAni returns: the function runs inside the call up to
  // its first wait.
  EXPECT_EQ(Value(Global(ani, 4)).GetInt(), 1);
  EXPECT_FALSE(chara_.PlayAni(2, "AniHold", 0.0f, 1.0f, 0));
  EXPECT_EQ(Value(Global(ani, 4)).GetInt(), 1);
  // Another thread, or the flag 1, starts it.
  EXPECT_TRUE(chara_.PlayAni(3, "AniHold", 0.0f, 1.0f, 0));
  EXPECT_TRUE(chara_.PlayAni(2, "AniHold", 0.0f, 1.0f, tenvo::chara::AniFlag::kRestart));
  EXPECT_EQ(Value(Global(ani, 4)).GetInt(), 3);
  // A function that has ended is started again.
  EXPECT_TRUE(chara_.PlayAni(1, "AniWait", 0.0f, 1.0f, 0));
  EXPECT_TRUE(chara_.PlayAni(1, "AniWait", 0.0f, 1.0f, 0));
}

TEST_F(CharaTest, DefaultsReplaceTheValuesTheFlagsName) {
  vrx::script::Script* ani = Assemble("ani", kAniScript);
  chara_.aniScript = ani;
  chara_.CreateScriptThreads();
  // Two defaults: the values come from them, the flags word 14 passes as it is.
  ASSERT_TRUE(chara_.PlayAni(2, "AniTwo", 0.2f, 1.0f, 14));
  EXPECT_FLOAT_EQ(Value(Global(ani, 1)).GetFloat(), 0.25f);
  EXPECT_FLOAT_EQ(Value(Global(ani, 2)).GetFloat(), 4.0f);  // an integer default becomes a float
  EXPECT_EQ(Value(Global(ani, 3)).GetInt(), 14);
  // Without default flags the caller's values pass, the flags masked to 30 bits.
  ASSERT_TRUE(chara_.PlayAni(2, "AniWait", 0.5f, 1.5f, static_cast<int32_t>(0x40000001)));
  EXPECT_FLOAT_EQ(Value(Global(ani, 1)).GetFloat(), 0.5f);
  EXPECT_FLOAT_EQ(Value(Global(ani, 2)).GetFloat(), 1.5f);
  EXPECT_EQ(Value(Global(ani, 3)).GetInt(), 1);
}

// "AniShared" exists in both the extra and the common script, which makes the order visible: the
// extra script answers first. "AniCommonOnly" shows the difference between the two queries:
// FindAniFunction reaches the common script, HasAniFunction stops before it.
TEST_F(CharaTest, LookupOrderAndWhatHasAniFunctionSees) {
  chara_.aniScript = Assemble("ani", "function AniOwn\n  return\n");
  vrx::script::Script* extra = Assemble("extra", "function AniShared\n  return\n");
  common_ = Assemble("common", "function AniShared\n  return\nfunction AniCommonOnly\n  return\n");
  chara_.extraScripts.PushBack(extra);
  uint32_t index = 0;
  EXPECT_EQ(chara_.FindAniFunction("AniShared", &index), extra);
  EXPECT_EQ(chara_.FindAniFunction("AniCommonOnly", &index), common_);
  EXPECT_TRUE(chara_.HasAniFunction("AniShared"));
  EXPECT_FALSE(chara_.HasAniFunction("AniCommonOnly"));
  EXPECT_EQ(chara_.FindAniFunction("AniNothing", &index), nullptr);
  // On a miss the index is overwritten as well, so the caller does not keep the index of the
  // lookup before.
  EXPECT_EQ(index, vrx::script::kNoFunction);
}

// Each case reads global 3, where the two battle functions leave 11 or 22. With a maximum of 100
// the limit is 20 and belongs to the weak side: 20 plays the weak clip, 21 the normal wait. The
// same 20 on a monster plays the normal wait.
TEST_F(CharaTest, BattleWaitPicksTheWeakClipAtAFifthOfMaxHp) {
  vrx::script::Script* ani = Assemble("ani", kAniScript);
  chara_.aniScript = ani;
  chara_.CreateScriptThreads();
  tenvo::battle::Status status;
  // The object gets a pointer to the local status, so the hp values written in the loop reach the
  // chara without another call.
  chara_.battleObject = new tenvo::battle::Object(&status, &chara_);
  struct Case {
    int32_t hp;
    int32_t maxHp;
    uint32_t kind;
    int32_t played;  // 11 weak, 22 wait, 0 nothing
  };
  const Case cases[] = {{20, 100, tenvo::chara::kCharaKindPlayer, 11},
                        {21, 100, tenvo::chara::kCharaKindPlayer, 22},
                        {20, 100, tenvo::chara::kCharaKindMonster, 22},
                        {0, 4, tenvo::chara::kCharaKindPlayer, 0}};
  for (const Case& c : cases) {
    status.hp = c.hp;
    status.maxHp = c.maxHp;
    chara_.kind = c.kind;
    // Clears the mark of the case before. Without this the last row, which expects 0, would read
    // the 22 that the monster row left behind.
    ani->GetGlobalValues()[3] = Value::FromInt(0).GetWord();
    EXPECT_TRUE(chara_.PlayBtlWaitAni(0.3f, 0)) << c.hp;
    EXPECT_EQ(Value(Global(ani, 3)).GetInt(), c.played) << c.hp << "/" << c.maxHp;
  }
}

TEST_F(CharaTest, IsArmedReadsTheGlobalByItsKind) {
  vrx::script::Script* ani = Assemble("ani", kAniScript);
  // Without an ani script there is no global to read, and the chara counts as unarmed.
  EXPECT_FALSE(chara_.IsArmed());
  chara_.aniScript = ani;
  struct Case {
    uint32_t word;
    bool armed;
  };
  // A float has to reach a whole 1 to count: 0.5 is not zero and still reads as unarmed, 1.5 as
  // armed. An integer counts when it is not zero. A string value reads as unarmed, whatever its
  // offset is.
  for (const Case& c : {Case{Value::FromFloat(0.5f).GetWord(), false}, Case{Value::FromFloat(1.5f).GetWord(), true},
                        Case{Value::FromInt(2).GetWord(), true}, Case{Value::FromInt(0).GetWord(), false},
                        Case{Value::FromString(4).GetWord(), false}}) {
    // Writes the whole word including its type, because the type decides how IsArmed reads the
    // value.
    ani->GetGlobalValues()[0] = c.word;
    EXPECT_EQ(chara_.IsArmed(), c.armed) << std::hex << c.word;
  }
}

TEST_F(CharaTest, ResidentEffectRunsOncePerLoad) {
  // The function adds 1 to its own global on each run, so two calls of LoadResidentEffect that
  // leave 1 prove that the second one did not enter the script. No script threads have been
  // created here, so the function does not depend on them.
  chara_.aniScript = Assemble("ani", "global runs\nfunction LoadResidentEffect\n  push_global 0\n  push 1\n  add\n"
                                     "  pop_global 0\n  return\n");
  chara_.LoadResidentEffect();
  chara_.LoadResidentEffect();
  EXPECT_EQ(Value(Global(chara_.aniScript, 0)).GetInt(), 1);
  Actor plain;
  plain.aniScript = Assemble("plain", "function AniWait\n  return\n");
  plain.LoadResidentEffect();
  // A script without the function is marked as done too, and no message about a missing Ani
  // function appears. It is therefore normal for a chara to have no resident effect.
  EXPECT_TRUE(plain.residentEffectLoaded);
  EXPECT_EQ(Log().find("Ani関数"), std::string::npos);
}

// ---- Clip registry and controller ----------------------------------------------------------

TEST_F(CharaTest, ABadSlotIsReportedAndLoadsNothing) {
  WriteClipFile("anim_wait");
  chara_.AddClip(0, "anim_wait", "AniWait", "", "", true);
  // The slot is checked before the clip is looked at: the name is registered and the file exists,
  // yet the reference count stays 0.
  EXPECT_FALSE(chara_.animationController->Play("AniWait", 0.0f, 0, 5, true));
  EXPECT_NE(Log().find("アニメスロット番号が不正(5)"), std::string::npos);
  EXPECT_EQ(Record("AniWait").referenceCount, 0);
}

TEST_F(CharaTest, ARegisteredClipLoadsAndBindsOnItsFirstPlayOnly) {
  WriteClipFile("anim_wait");
  ASSERT_EQ(chara_.AddClip(0, "anim_wait", "AniWait", "", "", true), 0);
  // AddClip only writes a record. The file does not enter the cache until something plays or loads
  // the clip.
  EXPECT_EQ(RefCount("anim_wait"), 0);
  ASSERT_TRUE(chara_.animationController->Play("AniWait", 0.0f, 0, 0, true));
  EXPECT_EQ(RefCount("anim_wait"), 1);
  const int32_t bound = Record("AniWait").modelIndex;
  EXPECT_GE(bound, 0);
  // A restart of a loaded clip goes through the same path and must neither take another reference
  // nor bind the clip to the model a second time.
  ASSERT_TRUE(chara_.animationController->Play("AniWait", 0.0f, AnimationController::kPlayRestart, 0, true));
  EXPECT_EQ(RefCount("anim_wait"), 1);
  EXPECT_EQ(Record("AniWait").referenceCount, 1);
  EXPECT_EQ(Record("AniWait").modelIndex, bound);
  EXPECT_EQ(chara_.animationController->GetClipIndex(0), bound);
  // A registered clip whose file is missing fails to play with the missing-clip message.
  chara_.AddClip(0, "no_such_file", "AniGone", "", "", true);
  // The failure is reported twice, by the chara that could not load the file and by the controller
  // that then has no clip to play. Slot 1 keeps the attempt away from the clip in slot 0.
  EXPECT_FALSE(chara_.animationController->Play("AniGone", 0.0f, 0, 1, true));
  EXPECT_NE(Log().find("アニメクリップのロードに失敗(chrid = 7, name = AniGone)"), std::string::npos);
  EXPECT_NE(Log().find("アニメクリップが見つかりません(AniGone)"), std::string::npos);
}

TEST_F(CharaTest, StrideScaleIsTheLegLengthOverTheFilesLeg) {
  WriteClipFile("anim_run", 1.0f, 0.5f);
  // The file was written with a leg length of 0.5, so the scale is 0.8 / 0.5 = 1.6. The leg length
  // must be set before the first play, since the clip is bound to the model there.
  chara_.legLength = 0.8f;
  chara_.AddClip(0, "anim_run", "AniRun", "", "", true);
  ASSERT_TRUE(chara_.animationController->Play("AniRun", 0.0f, 0, 0, true));
  EXPECT_FLOAT_EQ(instance_->GetAnimation()->GetClip(Record("AniRun").modelIndex)->translationScale, 1.6f);
}

TEST_F(CharaTest, TheDefaultGroupIsNeverReleasedAndCountsOneAgainWithoutAReload) {
  WriteClipFile("anim_wait");
  chara_.AddClip(Actor::kClipGroupDefault, "anim_wait", "AniWait", "", "", true);
  ASSERT_TRUE(chara_.LoadClipGroup(Actor::kClipGroupDefault));
  ASSERT_TRUE(chara_.animationController->Play("AniWait", 0.0f, 0, 0, true));
  // The refusal leaves everything as it was: the cache reference stays and slot 0 goes on playing.
  EXPECT_FALSE(chara_.ReleaseClip(Record("AniWait")));
  EXPECT_NE(Log().find("ANI_GROUP_DFのアニメクリップを破棄しようとしています(chrid = 7, name = AniWait)"),
            std::string::npos);
  EXPECT_EQ(RefCount("anim_wait"), 1);
  EXPECT_TRUE(chara_.animationController->IsSlotPlaying(0));
  // Loaded again it counts 1, and the cache was not asked a second time.
  ASSERT_TRUE(chara_.LoadClip(Record("AniWait")));
  EXPECT_EQ(Record("AniWait").referenceCount, 1);
  EXPECT_EQ(RefCount("anim_wait"), 1);
}

TEST_F(CharaTest, AClipReleasedWhilePlayingEmptiesItsSlots) {
  WriteClipFile("anim_talk");
  chara_.AddClip(0, "anim_talk", "AniTalk", "", "", true);
  ASSERT_TRUE(chara_.animationController->Play("AniTalk", 0.0f, 0, 2, true));
  ASSERT_TRUE(chara_.LoadClip(Record("AniTalk")));  // a second reference
  // Two references are open, one from Play and one from LoadClip. This release brings the count to
  // 1 and the slot keeps its clip; the next one brings it to 0, which empties the slot, unbinds
  // the clip from the model and gives the file back.
  EXPECT_TRUE(chara_.ReleaseClip(Record("AniTalk")));
  EXPECT_EQ(chara_.animationController->GetClipIndex(2), Record("AniTalk").modelIndex);
  EXPECT_TRUE(chara_.ReleaseClip(Record("AniTalk")));
  const AnimationController::Slot* slot = chara_.animationController->GetSlot(2);
  EXPECT_EQ(slot->clip, -1);
  EXPECT_EQ(slot->weight, 0.0f);
  EXPECT_EQ(Record("AniTalk").modelIndex, -1);
  EXPECT_EQ(RefCount("anim_talk"), 0);
  // The model's own list of playing clips has to be empty too, or it would still refer to a clip
  // that has been removed.
  EXPECT_TRUE(instance_->GetAnimation()->GetPlaying().IsEmpty());
}

// AddClip returns the index of the record. With the last argument true, a known name returns the
// index it already has (0 here) and the new group and path are dropped. With false a second record
// of the same name is appended, at index 2.
TEST_F(CharaTest, ADuplicateAddKeepsTheFirstRecordWhenAsked) {
  EXPECT_EQ(chara_.AddClip(2, "a", "AniWait", "", "", true), 0);
  EXPECT_EQ(chara_.AddClip(3, "b", "AniRun", "", "", true), 1);
  EXPECT_EQ(chara_.AddClip(4, "c", "AniWait", "", "", true), 0);
  EXPECT_EQ(chara_.clips.GetCount(), 2u);
  // The path is still "a", so the third call changed nothing in the record it found.
  EXPECT_STREQ(Record("AniWait").path.CStr(), "a");
  EXPECT_EQ(chara_.AddClip(4, "c", "AniWait", "", "", false), 2);
}

TEST_F(CharaTest, CutOrFadeTheOtherClipsOfTheSlot) {
  for (const char* file : {"anim_a", "anim_b", "anim_c"}) WriteClipFile(file);
  chara_.AddClip(0, "anim_a", "A", "", "", true);
  chara_.AddClip(0, "anim_b", "B", "", "", true);
  chara_.AddClip(0, "anim_c", "C", "", "", true);
  AnimationController& slots = *chara_.animationController;
  vrx::ModelAnimation& set = *instance_->GetAnimation();
  ASSERT_TRUE(slots.Play("A", 0.0f, 0, 0, true));
  ASSERT_TRUE(slots.Play("B", 0.5f, 0, 0, true));
  const vrx::ModelAnimation::Clip* a = set.GetClip(Record("A").modelIndex);
  EXPECT_TRUE(a->stopping);
  EXPECT_FLOAT_EQ(a->weight.current, 1.0f);  // fading over the blend
  EXPECT_FLOAT_EQ(a->weight.duration, 0.5f);
  EXPECT_FLOAT_EQ(a->weight.target, 0.0f);
  ASSERT_TRUE(slots.Play("C", 0.5f, AnimationController::kPlayCutOthers, 0, true));
  // A was still fading when C started, so the cut has to reach each earlier clip of the slot and
  // not only the latest one.
  for (const char* name : {"A", "B"}) {
    const vrx::ModelAnimation::Clip* clip = set.GetClip(Record(name).modelIndex);
    EXPECT_TRUE(clip->stopping) << name;
    EXPECT_EQ(clip->weight.current, 0.0f) << name;
  }
  // Clips of other slots are left alone.
  ASSERT_TRUE(slots.Play("A", 0.0f, 0, 1, true));
  ASSERT_TRUE(slots.Play("B", 0.2f, AnimationController::kPlayCutOthers, 0, true));
  EXPECT_FALSE(a->stopping);
  EXPECT_EQ(a->weight.current, 1.0f);
}

// ---- LoadAniClips ---------------------------------------------------------------------------

// Scripts whose call lists the walk reads; the recognised callees are known by name hash only, so
// the test's callees carry those hashes in their function entries.
class AniClipWalkTest : public CharaTest {
 protected:
  // A callee with `params` parameters, the last ones with `defaults`, whose entry has `hash`.
  static void Callee(tools::script::ScriptAssembler& a, const std::string& name, uint32_t hash, uint32_t params,
                     const std::vector<tools::script::Word>& defaults = {}) {
    a.BeginFunction(name);
    // Adds the parameters without a default first. "FourClips" has 25 parameters and 2 defaults,
    // so 23 plain ones come before them. The sum in the condition avoids an unsigned subtraction,
    // which would wrap if there were more defaults than parameters.
    for (uint32_t i = 0; i + defaults.size() < params; ++i) a.AddParam();
    for (const tools::script::Word& d : defaults) a.AddParam(d);
    // Overwrites the hash of the entry only; the readable name stays, and it is the name that
    // appears in the messages checked below.
    a.FaultsOfCurrentFunction().nameHash = hash;
    a.Return();
  }
  // Groups the three parts of a record so that the calls below can be written as one braced list:
  // the target index, the kind and the arguments.
  struct CallParts {
    uint32_t target;
    uint16_t kind;
    std::vector<tools::script::CallArgumentSpec> arguments;
  };
  static tools::script::CallRecordSpec Call(const CallParts& parts) {
    tools::script::CallRecordSpec record;
    record.target = parts.target;
    record.kind = parts.kind;
    record.arguments = parts.arguments;
    return record;
  }
  static tools::script::CallArgumentSpec Lit(const tools::script::Word& word) { return {word, false}; }
  // The flag marks an argument whose value is not known without running the script. The word
  // beside it is only a filler and must not be read as the value 0.
  static tools::script::CallArgumentSpec Computed() { return {tools::script::Int(0), true}; }
};

TEST_F(AniClipWalkTest, CollectsWhatTheCalleeTableSaysAndEndsOnRecursion) {
  namespace asm_ = tools::script;
  // Call records name their target by index, which is the order of definition: PlayClip 0,
  // LoadAttach 1, FourClips 2, TwoClips 3, OneClip 4, AniMain 5, Helper 6 and AniOther 7. A callee
  // inserted in between would shift the targets after it.
  asm_::ScriptAssembler a;
  Callee(a, "PlayClip", 0x7BA1CC6B, 2);
  Callee(a, "LoadAttach", 0xA929B3BF, 3);
  Callee(a, "FourClips", 0xE4437750, 25, {asm_::Text("Def23"), asm_::Text("Def24")});
  Callee(a, "TwoClips", 0x2E74BDD7, 13, {asm_::Int(5)});
  Callee(a, "OneClip", 0xE56CD2E3, 1);
  // AniMain: plays for itself and for another chara, loads an attach, uses every table entry,
  // calls Helper (which calls AniMain back) and starts AniOther through command 47 of group 1.
  a.BeginFunction("AniMain");
  // The first argument of PlayClip picks the chara. 0xFFFE means the chara itself and 7 is its own
  // id, so "Self" and "ById" are collected; the record with id 8 is for another chara and
  // "Foreign" is left out.
  a.AddCallRecord(Call({0, 0, {Lit(asm_::Int(0xFFFE)), Lit(asm_::Text("Self"))}}));
  a.AddCallRecord(Call({1 - 1, 0, {Lit(asm_::Int(7)), Lit(asm_::Text("ById"))}}));
  a.AddCallRecord(Call({0, 0, {Lit(asm_::Int(8)), Lit(asm_::Text("Foreign"))}}));
  // The clip name is computed here, so the walk can only report it and go on with the next record.
  a.AddCallRecord(Call({0, 0, {Lit(asm_::Int(0xFFFE)), Computed()}}));
  a.AddCallRecord(Call({1, 0, {Lit(asm_::Int(0xFFFE)), Lit(asm_::Int(3)), Lit(asm_::Text("sword"))}}));
  std::vector<asm_::CallArgumentSpec> four;
  // Passes 23 of the 25 arguments. Positions 0 and 1 are names the walk wants, the "x" entries are
  // ones it must pass over, and positions 23 and 24 come from the callee's defaults "Def23" and
  // "Def24".
  for (int i = 0; i < 23; ++i) four.push_back(Lit(asm_::Text(i == 0 ? "Pos0" : (i == 1 ? "Pos1" : "x"))));
  a.AddCallRecord(Call({2, 0, four}));
  a.AddCallRecord(Call({3, 0, {Lit(asm_::Text("Two0"))}}));  // position 12 falls to an integer default
  a.AddCallRecord(Call({4, 0, {Lit(asm_::Text("One"))}}));
  a.AddCallRecord(Call({0xFFFFFFFF, 3, {Lit(asm_::Int(1)), Lit(asm_::Int(47)), Lit(asm_::Int(0xFFFE)), Lit(asm_::Int(2)),
                                    Lit(asm_::Text("AniOther"))}}));
  a.AddCallRecord(Call({6, 0, {}}));
  a.Return();
  a.BeginFunction("Helper");  // index 6
  // Index 5 is AniMain, which is being walked already, and the next record is Helper itself. Both
  // must be skipped without ending the walk, or "FromHelper" after them would be missing.
  a.AddCallRecord(Call({5, 0, {}}));
  a.AddCallRecord(Call({6, 0, {}}));
  a.AddCallRecord(Call({0, 0, {Lit(asm_::Int(0xFFFE)), Lit(asm_::Text("FromHelper"))}}));
  a.Return();
  a.BeginFunction("AniOther");  // index 7
  // A record of kind 1 has no target index and gives the function by name. It leads back to
  // AniMain too, so the guard against recursion has to cover this way in as well.
  a.AddCallRecord(Call({0xFFFFFFFF, 1, {Lit(asm_::Text("AniMain"))}}));
  a.AddCallRecord(Call({0, 0, {Lit(asm_::Int(0xFFFE)), Lit(asm_::Text("Other"))}}));
  a.Return();
  chara_.aniScript = Keep("ani", a);

  Actor::CollectedClips collected;
  uint32_t index = 0;
  ASSERT_NE(chara_.FindAniFunction("AniMain", &index), nullptr);
  chara_.CollectAniClips(chara_.aniScript, index, collected);
  std::vector<std::string> names;
  for (const auto& clip : collected.clips) names.emplace_back(clip.CStr());
  const std::vector<std::string> expected = {"Self", "ById", "Pos0", "Pos1", "Def23", "Def24", "Two0", "One",
                                             "FromHelper", "Other"};
  // The order of collection is not part of what is checked, so copies of both lists are sorted. A
  // name collected twice would still make the lists differ.
  std::vector<std::string> sortedNames = names;
  std::vector<std::string> sortedExpected = expected;
  std::sort(sortedNames.begin(), sortedNames.end());
  std::sort(sortedExpected.begin(), sortedExpected.end());
  EXPECT_EQ(sortedNames, sortedExpected);
  ASSERT_EQ(collected.attaches.GetCount(), 1u);
  EXPECT_EQ(collected.attaches[0].id, 3);
  EXPECT_STREQ(collected.attaches[0].model.CStr(), "sword");
  // The messages give the script, the function that holds the record and the callee. The second
  // one comes from position 12 of TwoClips, where the default is the integer 5 and not a name.
  EXPECT_NE(Log().find("直値以外が使用されている為解析できません(ani(AniMain): PlayClip)"), std::string::npos);
  EXPECT_NE(Log().find("関数の引数の順番が変わった可能性があります(ani(AniMain): TwoClips)"), std::string::npos);

  // LoadAniClips loads the registered names only; ReleaseAniClips gives them back.
  WriteClipFile("anim_self");
  WriteClipFile("anim_other");
  chara_.AddClip(0, "anim_self", "Self", "", "", true);
  chara_.AddClip(0, "anim_other", "Other", "", "", true);
  chara_.AddClip(0, "anim_unused", "Unused", "", "", true);
  // The walk also yields names without a record, such as "ById" and "Pos0"; these are passed over.
  // "Unused" is registered but no script plays it, so it stays unloaded.
  chara_.LoadAniClips("AniMain", 1);
  EXPECT_EQ(Record("Self").referenceCount, 1);
  EXPECT_EQ(Record("Other").referenceCount, 1);
  EXPECT_EQ(Record("Unused").referenceCount, 0);
  // Releases through the same walk, so each clip loses the one reference that the load gave it.
  chara_.ReleaseAniClips("AniMain", 1);
  EXPECT_EQ(RefCount("anim_self"), 0);
  EXPECT_EQ(Record("Other").referenceCount, 0);
}

TEST_F(AniClipWalkTest, ARecordOutsideTheScriptEndsTheWalk) {
  namespace asm_ = tools::script;
  asm_::ScriptAssembler a;
  Callee(a, "PlayClip", 0x7BA1CC6B, 2);
  a.BeginFunction("AniMain");
  a.AddCallRecord(Call({0, 0, {Lit(asm_::Int(0xFFFE)), Lit(asm_::Text("First"))}}));
  // The walk stops here but keeps what it has gathered: "First" stays in the result and "Never",
  // one record later, is not reached.
  a.AddCallRecord(Call({42, 0, {}}));  // no function 42
  a.AddCallRecord(Call({0, 0, {Lit(asm_::Int(0xFFFE)), Lit(asm_::Text("Never"))}}));
  a.AddCallRecord(Call({0, 0, {Lit(asm_::Int(0xFFFE)), Lit(asm_::Raw(Value::FromString(0xFFFFFF).GetWord()))}}));
  a.Return();
  chara_.aniScript = Keep("ani", a);
  Actor::CollectedClips collected;
  // Index 1 is AniMain, since PlayClip is the only function defined before it.
  chara_.CollectAniClips(chara_.aniScript, 1, collected);
  ASSERT_EQ(collected.clips.GetCount(), 1u);
  EXPECT_STREQ(collected.clips[0].CStr(), "First");
  EXPECT_NE(Log().find("chara: a call list of ani(AniMain) does not fit its script; the walk ends"), std::string::npos);
}

// ---- Clip commands ----------------------------------------------------------------------------

class ClipCommandTest : public CharaTest {
 protected:
  // Runs `command 1 index` with the arguments on a thread owned by the chara.
  void Run(uint32_t index, const std::vector<std::string>& arguments) {
    // Builds a one-function script around the command. The arguments are pushed last to first, so
    // the first one ends on top of the stack. For {"0xFFFE", "\"AniWait\""} the body pushes
    // "AniWait", then 0xFFFE, and calls the command with a count of 2.
    std::string body;
    for (auto it = arguments.rbegin(); it != arguments.rend(); ++it) body += "  push " + *it + "\n";
    body += "  command 1 " + std::to_string(index) + " " + std::to_string(arguments.size()) + "\n";
    // The caller clears the arguments off the stack after the command. The result is in register 0
    // and is moved to global 0, where it can still be read after the thread has finished.
    body += "  drop_values " + std::to_string(arguments.size()) + "\n  push_reg 0\n  pop_global 0\n  return\n";
    vrx::script::Script* script = Assemble("cmd", "global result\nfunction Main\n" + body);
    tenvo::script::Thread thread("test", &chara_);
    // The add and replace commands pass no chara among their arguments; they work on the owner of
    // the thread.
    thread.owner = &chara_;
    thread.Call(script, 0, nullptr, 0);
    result_ = Value(script->GetGlobalValues()[0]);
  }
  Value result_{0};
};

TEST_F(ClipCommandTest, AddReferenceReleaseGroupReplaceAndFind) {
  using tenvo::script::CommandChr;
  WriteClipFile("anim_wait");
  WriteClipFile("anim_wait2");
  Run(CommandChr::kAddAnimeClip, {"2", "\"anim_wait\"", "\"AniWait\"", "\"\"", "\"\""});
  // The same name again, with another group and file. The record count of 1 and group 2 below show
  // that the first registration stands.
  Run(CommandChr::kAddAnimeClip, {"3", "\"anim_other\"", "\"AniWait\"", "\"\"", "\"\""});
  ASSERT_EQ(chara_.clips.GetCount(), 1u);
  EXPECT_EQ(Record("AniWait").group, 2);
  // A reference with the registered asset loads; with another asset it is refused.
  Run(CommandChr::kLoadAnimeClip, {"0xFFFE", "\"anim_wait\"", "\"AniWait\"", "\"\"", "\"\""});
  EXPECT_EQ(Record("AniWait").referenceCount, 1);
  // The asset is compared with the registered one before anything is counted, so the refused call
  // leaves the reference count at 1.
  Run(CommandChr::kLoadAnimeClip, {"0xFFFE", "\"anim_other\"", "\"AniWait\"", "\"\"", "\"\""});
  EXPECT_NE(Log().find("同名のアニメクリップに異なるアセットを上書きしようとしています(chrid = 7, name = AniWait)"),
            std::string::npos);
  EXPECT_EQ(Record("AniWait").referenceCount, 1);
  // An unregistered name is registered in group 0 first; a failed load leaves it unloaded (the
  // script error goes to the script-error hook, the chara logs the failure).
  Run(CommandChr::kLoadAnimeClip, {"0xFFFE", "\"anim_none\"", "\"AniNone\"", "\"\"", "\"\""});
  EXPECT_EQ(Record("AniNone").group, 0);
  EXPECT_EQ(Record("AniNone").referenceCount, 0);
  EXPECT_NE(Log().find("アニメクリップのロードに失敗(chrid = 7, name = AniNone)"), std::string::npos);
  // Release, then a group load.
  Run(CommandChr::kReleaseAnimeClip, {"0xFFFE", "\"AniWait\""});
  EXPECT_EQ(RefCount("anim_wait"), 0);
  // Loads the clips of group 2 by number, so "AniWait" comes back although the command does not
  // name it.
  Run(CommandChr::kLoadAnimeClipGroup, {"0xFFFE", "2"});
  EXPECT_EQ(Record("AniWait").referenceCount, 1);
  // Replace loads the new file of a referenced clip at once.
  Run(CommandChr::kReplaceAnimeClip, {"2", "\"anim_wait2\"", "\"AniWait\"", "\"\"", "\"\""});
  // The old file is given back in the same step, so the record holds one file and not two.
  EXPECT_EQ(RefCount("anim_wait"), 0);
  EXPECT_EQ(RefCount("anim_wait2"), 1);
  // Find: registered names, then the model's own clips.
  Run(CommandChr::kHasAnimeClip, {"0xFFFE", "\"AniWait\""});
  EXPECT_EQ(result_.GetInt(), 1);
  Run(CommandChr::kHasAnimeClip, {"0xFFFE", "\"AniMissing\""});
  EXPECT_EQ(result_.GetInt(), 0);
}

}  // namespace
}  // namespace chara_actor_test
