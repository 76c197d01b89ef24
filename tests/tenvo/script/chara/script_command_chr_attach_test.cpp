// The character group's attach-object commands on a bench chara carrying "prop" models: loads that
// keep an id's first model, loads in an asynchronous section that wait in the pending list, binds
// that leave a bound object where it is, saved bindings, the offset matrix, clones on every node,
// material parts and the queries.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "chara/actor/chara_actor.h"
#include "chara/model/chara_attach_object.h"
#include "chara/model/chara_model_part_set.h"
#include "core/graphics/model/dag_node.h"
#include "core/graphics/model/model_instance.h"
#include "core/script/script_value.h"
#include "core/thread/vrx_spin_lock.h"
#include "platform/vectormath/vectormath.h"
#include "script/chara/script_command_chr.h"
#include "script/manager/script_thread.h"
#include "tenvo/support/script_command_fixture.h"

namespace script_command_chr_attach_test {
namespace {

using tenvo::chara::AttachObject;
using tenvo::script::CommandChr;

constexpr uint32_t kCarrier = 1;

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

class ChrAttachCommandTest : public script_test::CharaCommandFixture {
 protected:
  void SetUp() override {
    CharaCommandFixture::SetUp();
    chara_test::CharaModel prop;
    prop.extraNodes = {{"grip", "root", 0.0f, 0.1f, 0.0f}};
    WriteCharaModel("prop", prop);
    WriteCharaModel("stick", {});
    Make({{.chrId = kCarrier}});
    ClearLog();
  }
  tenvo::script::Thread* Run(uint32_t index, std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), std::to_string(kCarrier));
    return Start(index, arguments);
  }
  int32_t Ask(uint32_t index, const std::vector<std::string>& arguments) {
    const vrx::script::Value value = Result(Run(index, arguments));
    EXPECT_TRUE(value.IsInt());
    return value.GetInt();
  }
  AttachObject* Object(int32_t id) { return Chara(kCarrier).FindAttachObject(id); }
  // The name of the chara node the object is bound at; "-" while unbound.
  std::string BoundAt(int32_t id) {
    const AttachObject* object = Object(id);
    if (object == nullptr || object->binding == nullptr || object->binding->node == nullptr) return "-";
    return object->binding->node->GetName();
  }
  bool Pending(int32_t id) {
    vrx::SpinLockGuard guard(Chara(kCarrier).attachLock);
    for (const AttachObject* object : Chara(kCarrier).pendingAttachObjects) {
      if (object->id == id) return true;
    }
    return false;
  }
  // A thread that loads `id` in an asynchronous section and tries to bind it there, run until
  // the section has ended on the loading thread; its end command is still to run here.
  tenvo::script::Thread* LoadInSection(int32_t id) {
    const std::string load = "  push 0\n  push \"prop\"\n  push " + std::to_string(id) + "\n  push 1\n  command 1 " +
                             std::to_string(CommandChr::kAttachLoadModel) + " 4\n  drop_values 4\n";
    const std::string bind = "  push \"\"\n  push \"Head\"\n  push " + std::to_string(id) + "\n  push 1\n  command 1 " +
                             std::to_string(CommandChr::kAttach) + " 4\n  drop_values 4\n";
    vrx::script::Script* script =
        AssembleScript("function Main\n  command 0 16 0\n" + load + bind + "  command 0 17 0\n  return\n");
    sections_.push_back(std::make_unique<tenvo::script::Thread>("async"));
    tenvo::script::Thread* thread = sections_.back().get();
    EXPECT_TRUE(thread->CallByName(script, "Main", nullptr, 0));
    thread->Update(field_bench::kFrame);  // the section goes to the loading thread
    RunLoadingJobs();
    EXPECT_FALSE(thread->IsAsyncRunning());
    return thread;
  }

  std::vector<std::unique_ptr<tenvo::script::Thread>> sections_;
};

// An id keeps its first model: a second load under another name fails silently; the load flags
// set the attach flags also on an object that exists; the queries answer 0 for what is missing.
TEST_F(ChrAttachCommandTest, AnIdKeepsItsFirstModelAndTheQueriesSeeIt) {
  Run(CommandChr::kAttachLoadModel, {"3", Quoted("prop"), "0"});
  ASSERT_NE(Object(3), nullptr);
  tenvo::script::Thread* second = Run(CommandChr::kAttachLoadModel, {"3", Quoted("stick"), "3"});
  EXPECT_EQ(std::string(second->GetLastScriptError()), "アタッチ品のロードに失敗(stick)");
  EXPECT_STREQ(Object(3)->GetModelName(), "prop");
  Run(CommandChr::kAttachLoadModel, {"3", Quoted("prop"), "3"});
  EXPECT_EQ(Object(3)->flags, AttachObject::kFlagFollowOwner | AttachObject::kFlagCollider);
  const struct {
    std::string id, name;
    int32_t expected;
  } cases[] = {{"3", "", 1}, {"3", "prop", 1}, {"3", "stick", 0}, {"4", "", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id + " " + c.name);
    EXPECT_EQ(Ask(CommandChr::kHasAttach, {c.id, Quoted(c.name)}), c.expected);
  }
  EXPECT_EQ(Result(Start(CommandChr::kHasAttach, {"999", "3", Quoted("")})).GetInt(), 0);
  EXPECT_EQ(Ask(CommandChr::kHasAttachedModel, {Quoted("prop"), Quoted("")}), 0);  // not bound
  Run(CommandChr::kAttachRelease, {"3"});
  EXPECT_EQ(Object(3), nullptr);
  EXPECT_EQ(LogText(), "");
  // A name that leaves the data folders never reaches the resource cache.
  tenvo::script::Thread* refused = Run(CommandChr::kAttachLoadModel, {"5", Quoted("../prop"), "0"});
  EXPECT_EQ(Object(5), nullptr);
  EXPECT_EQ(std::string(refused->GetLastScriptError()), "アタッチ品のロードに失敗(../prop)");
  EXPECT_NE(LogText().find("../prop"), std::string::npos);
}

// Loaded in an asynchronous section, the object waits in the pending list, unbound (the bind is
// not run there), until the chara's next state update or the section's end command.
TEST_F(ChrAttachCommandTest, ALoadInAnAsynchronousSectionWaitsForTheUpdateOrTheSectionsEnd) {
  tenvo::script::Thread* first = LoadInSection(3);
  EXPECT_TRUE(Pending(3));
  EXPECT_EQ(Object(3), nullptr);
  Step();
  EXPECT_NE(Object(3), nullptr);
  EXPECT_EQ(BoundAt(3), "-");
  first->Update(field_bench::kFrame);
  EXPECT_EQ(first->GetRunState(), 0u);

  tenvo::script::Thread* second = LoadInSection(4);
  EXPECT_EQ(Object(4), nullptr);
  second->Update(field_bench::kFrame);  // the end command
  EXPECT_EQ(second->GetRunState(), 0u);
  EXPECT_NE(Object(4), nullptr);
  EXPECT_FALSE(Pending(4));
  EXPECT_EQ(BoundAt(4), "-");
}

// A bound object stays where it is; the bound query sees the model and its node; save, unbind and
// restore put it back at its node with its offset; a restore without a saved record changes
// nothing; a bind of a missing id goes to the script error.
TEST_F(ChrAttachCommandTest, BindsSavedBindingsAndRestores) {
  Run(CommandChr::kAttachLoadModel, {"3", Quoted("prop"), "0"});
  Run(CommandChr::kAttach, {"3", Quoted("Head"), Quoted("grip")});
  EXPECT_EQ(BoundAt(3), "Head");
  Run(CommandChr::kAttach, {"3", Quoted("Spine2"), Quoted("")});
  EXPECT_EQ(BoundAt(3), "Head");
  EXPECT_EQ(Ask(CommandChr::kHasAttachedModel, {Quoted("prop"), Quoted("")}), 1);
  EXPECT_EQ(Ask(CommandChr::kHasAttachedModel, {Quoted("prop"), Quoted("Head")}), 1);
  EXPECT_EQ(Ask(CommandChr::kHasAttachedModel, {Quoted("prop"), Quoted("Spine2")}), 0);
  EXPECT_EQ(Ask(CommandChr::kHasAttachedModel, {Quoted("stick"), Quoted("")}), 0);

  Run(CommandChr::kAttachSetOffset, {"3", "1.0", "2.0", "3.0", "0.0", "0.0", "0.0", "1.0", "1.0", "1.0"});
  Run(CommandChr::kAttachSaveState, {"3", "0"});
  Run(CommandChr::kDetach, {"3"});
  EXPECT_EQ(BoundAt(3), "-");
  Run(CommandChr::kAttachSetOffset, {"3", "0.0", "0.0", "0.0", "0.0", "0.0", "0.0", "1.0", "1.0", "1.0"});
  Run(CommandChr::kAttachSaveState, {"3", "1"});
  EXPECT_EQ(BoundAt(3), "Head");
  chara_test::ExpectNear(Object(3)->offsetMatrix.col[3].GetXYZ(), vmath::Vector3(1.0f, 2.0f, 3.0f));
  Run(CommandChr::kDetach, {"3"});
  Run(CommandChr::kAttachSaveState, {"3", "1"});  // the record went with the restore
  EXPECT_EQ(BoundAt(3), "-");

  tenvo::script::Thread* missing = Run(CommandChr::kAttach, {"9", Quoted("Head"), Quoted("")});
  EXPECT_EQ(std::string(missing->GetLastScriptError()), "アタッチに失敗(chrid = 1, id = 9, node = Head, locator = )");
  EXPECT_EQ(LogText(), "");
}

// Scale 2 and a 90-degree turn about y: the rows of the offset (points as row vectors) are the
// scaled turned axes, the position last.
TEST_F(ChrAttachCommandTest, TheOffsetIsScaledTurnedAndMoved) {
  Run(CommandChr::kAttachLoadModel, {"3", Quoted("prop"), "0"});
  Run(CommandChr::kAttachSetOffset, {"3", "1.0", "2.0", "3.0", "0.0", "90.0", "0.0", "2.0", "2.0", "2.0"});
  const vmath::Matrix4& m = Object(3)->offsetMatrix;
  // Row i of the row-vector form is column i here.
  const vmath::Vector4 expected[4] = {vmath::Vector4(0.0f, 0.0f, -2.0f, 0.0f), vmath::Vector4(0.0f, 2.0f, 0.0f, 0.0f),
                                       vmath::Vector4(2.0f, 0.0f, 0.0f, 0.0f), vmath::Vector4(1.0f, 2.0f, 3.0f, 1.0f)};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(m.col[i].x, expected[i].x, 1e-5f);
    EXPECT_NEAR(m.col[i].y, expected[i].y, 1e-5f);
    EXPECT_NEAR(m.col[i].z, expected[i].z, 1e-5f);
    EXPECT_NEAR(m.col[i].w, expected[i].w, 1e-5f);
  }
}

// "" clones the source onto every node of the chara's model, ids counting up, each bound at its
// node; a text clones onto the nodes whose names hold it; a missing source makes none.
TEST_F(ChrAttachCommandTest, ClonesGoOntoEveryNodeTheTextNames) {
  Run(CommandChr::kAttachLoadModel, {"3", Quoted("prop"), "0"});
  std::vector<std::string> nodes;
  Chara(kCarrier).modelInstance->GetRoot()->ForEach([&nodes](vrx::DAGNode* node) { nodes.push_back(node->GetName()); });
  ASSERT_GT(nodes.size(), 3u);
  EXPECT_EQ(Ask(CommandChr::kAttachClone, {"3", "10", Quoted(""), Quoted("")}), static_cast<int32_t>(nodes.size()));
  for (size_t i = 0; i < nodes.size(); ++i) EXPECT_EQ(BoundAt(10 + static_cast<int32_t>(i)), nodes[i]) << i;
  EXPECT_EQ(Ask(CommandChr::kAttachClone, {"3", "100", Quoted("_Point"), Quoted("")}), 3);
  EXPECT_EQ(BoundAt(100), "Head_Point");
  EXPECT_EQ(Ask(CommandChr::kAttachClone, {"7", "200", Quoted(""), Quoted("")}), 0);
}

// A material part starts disabled, is switched by its key and removed; a key in use keeps its part.
TEST_F(ChrAttachCommandTest, MaterialPartsByKey) {
  Run(CommandChr::kAttachLoadModel, {"3", Quoted("prop"), "0"});
  Run(CommandChr::kAttachLoadMaterial, {"3", "5", Quoted("stick")});
  ASSERT_NE(Object(3)->partSet, nullptr);
  tenvo::ModelPartSet::Part* part = Object(3)->partSet->FindPart(5);
  ASSERT_NE(part, nullptr);
  EXPECT_FALSE(part->enabled);
  Run(CommandChr::kAttachLoadMaterial, {"3", "5", Quoted("prop")});
  EXPECT_EQ(Object(3)->partSet->FindPart(5), part);
  Run(CommandChr::kAttachEnableMaterial, {"3", "5", "1"});
  EXPECT_TRUE(part->enabled);
  Run(CommandChr::kAttachEnableMaterial, {"3", "6", "1"});
  Run(CommandChr::kAttachReleaseMaterial, {"3", "-1"});
  EXPECT_EQ(Object(3)->partSet->FindPart(5), nullptr);
}

// A clip only the chara registers plays on an attach model that does not follow the chara's slots;
// one that follows them and has taken no such clip fails, logged and handed to the script error.
TEST_F(ChrAttachCommandTest, TheAttachModelPlaysAClipTheCharaRegisters) {
  chara_test::WriteClipFile("anim_swing", 1.0f);
  ASSERT_GE(Chara(kCarrier).AddClip(0, "anim_swing", "AniSwing", "", "", true), 0);
  Run(CommandChr::kAttachLoadModel, {"3", Quoted("prop"), "0"});
  Run(CommandChr::kAttachLoadModel, {"4", Quoted("prop"), "1"});
  for (const char* id : {"3", "4"}) Run(CommandChr::kAttach, {id, Quoted("Head"), Quoted("")});
  Run(CommandChr::kAttachPlayAnimeClip, {"3", Quoted("AniSwing"), "0.0", "0", "0"});
  EXPECT_EQ(Ask(CommandChr::kAttachIsAnimeClipPlaying, {"3", Quoted("AniSwing"), "0"}), 1);
  EXPECT_EQ(LogText(), "");
  tenvo::script::Thread* follower = Run(CommandChr::kAttachPlayAnimeClip, {"4", Quoted("AniSwing"), "0.0", "0", "0"});
  EXPECT_EQ(std::string(follower->GetLastScriptError()), "アニメクリップの再生に失敗(AniSwing)(chrid=1, attach_id=4)");
  EXPECT_NE(LogText().find("アニメクリップが見つかりません(AniSwing)"), std::string::npos);
  EXPECT_EQ(Ask(CommandChr::kAttachIsAnimeClipPlaying, {"4", Quoted("AniSwing"), "0"}), 0);
}

// The waits end when a clip that does not loop stops, at its end for a frame beyond it, at once
// for slot 2 (logged) and when the object goes; a frame query of a missing id stores nothing.
TEST_F(ChrAttachCommandTest, TheAttachWaitsEndWithTheClipTheSlotOrTheObject) {
  chara_test::WriteClipFile("anim_swing", 1.0f);
  ASSERT_GE(Chara(kCarrier).AddClip(0, "anim_swing", "AniSwing", "", "", true), 0);
  Run(CommandChr::kAttachLoadModel, {"3", Quoted("prop"), "0"});
  Run(CommandChr::kAttach, {"3", Quoted("Head"), Quoted("")});
  Run(CommandChr::kAttachPlayAnimeClip, {"3", Quoted("AniSwing"), "0.0", "0", "0"});
  tenvo::script::Thread* clip = Run(CommandChr::kAttachWaitAnimeClip, {"3", "0"});
  tenvo::script::Thread* frame = Run(CommandChr::kAttachWaitAnimeFrame, {"3", "90.0", "0"});
  tenvo::script::Thread* loop = Run(CommandChr::kAttachWaitAnimeLoop, {"3", "0"});
  EXPECT_TRUE(Waiting(clip));
  EXPECT_TRUE(Waiting(frame));
  EXPECT_TRUE(Waiting(loop));
  Frames(30);
  EXPECT_TRUE(Waiting(loop));
  EXPECT_NEAR(Result(Run(CommandChr::kAttachGetAnimeFrame, {"3", "0"})).GetFloat(), 15.0f, 1.0f);  // half a second
  for (int i = 0; i < 120 && !(Finished(clip) && Finished(frame) && Finished(loop)); ++i) Frames(1);
  EXPECT_TRUE(Finished(clip));
  EXPECT_TRUE(Finished(frame));
  EXPECT_TRUE(Finished(loop));

  ClearLog();
  EXPECT_TRUE(Finished(Run(CommandChr::kAttachWaitAnimeClip, {"3", "2"})));
  EXPECT_FLOAT_EQ(Result(Run(CommandChr::kAttachGetAnimeFrame, {"3", "2"})).GetFloat(), 0.0f);
  EXPECT_NE(LogText().find("アニメスロット番号が不正(2)"), std::string::npos);
  EXPECT_TRUE(Untouched(Run(CommandChr::kAttachGetAnimeFrame, {"9", "0"})));

  Run(CommandChr::kAttachPlayAnimeClip, {"3", Quoted("AniSwing"), "0.0", "1", "0"});
  tenvo::script::Thread* looping = Run(CommandChr::kAttachWaitAnimeLoop, {"3", "0"});
  Frames(2);
  EXPECT_TRUE(Waiting(looping));
  Run(CommandChr::kAttachRelease, {"3"});
  Frames(1);
  EXPECT_TRUE(Finished(looping));
}

}  // namespace
}  // namespace script_command_chr_attach_test
