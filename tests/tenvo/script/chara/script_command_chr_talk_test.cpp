// The character group's talk, naming and query commands on bench charas: talk reach and talk
// functions, names cut on a whole character, notice records, face tags, asset and status names,
// distances to charas and to battle target codes, Ani parameters, local copies in both kinds of
// run, and a model brought up to date at once.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "battle/field/battle_turn_area_actor.h"
#include "battle/manager/battle_manager.h"
#include "chara/actor/chara_actor.h"
#include "chara/body/chara_face_controller.h"
#include "core/graphics/model/dag_node.h"
#include "core/graphics/model/model_instance.h"
#include "core/script/script_value.h"
#include "datatable/chara/datatable_battle.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/world/datatable_npc.h"
#include "platform/vectormath/vectormath.h"
#include "script/chara/script_command_chr.h"
#include "tenvo/support/script_command_fixture.h"

namespace script_command_chr_talk_test {
namespace {

using tenvo::chara::Actor;
using tenvo::script::CommandChr;

constexpr uint32_t kTalker = 1;
constexpr uint32_t kOther = 2;
constexpr uint32_t kNobody = 999;

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

class ChrTalkCommandTest : public script_test::CharaCommandFixture {
 protected:
  void SetUp() override {
    CharaCommandFixture::SetUp();
    Make({{.chrId = kTalker, .position = {0.0f, 0.0f, 0.0f}}, {.chrId = kOther, .position = {4.0f, 0.0f, 0.0f}}});
    ClearLog();
  }
  void TearDown() override {
    battles_.battleArea = nullptr;
    CharaCommandFixture::TearDown();
  }
  float Float(uint32_t index, const std::vector<std::string>& arguments) {
    const vrx::script::Value value = Result(Start(index, arguments));
    EXPECT_TRUE(value.IsFloat());
    return value.GetFloat();
  }
  int32_t Int(uint32_t index, const std::vector<std::string>& arguments) {
    const vrx::script::Value value = Result(Start(index, arguments));
    EXPECT_TRUE(value.IsInt());
    return value.GetInt();
  }
};

// A reach of 0 or less brings back 0.75; a talk function call without its second name empties it;
// names longer than their field are cut before the character that does not fit; a display name
// call without a name brings back the table's.
TEST_F(ChrTalkCommandTest, TalkReachFunctionsAndNames) {
  Actor& talker = Chara(kTalker);
  for (const auto& [reach, expected] : std::vector<std::pair<std::string, float>>{
           {"2.5", 2.5f}, {"0.0", 0.75f}, {"3.0", 3.0f}, {"-1.0", 0.75f}}) {
    Start(CommandChr::kSetTalkRange, {"1", reach});
    EXPECT_FLOAT_EQ(talker.talkRange, expected) << reach;
  }
  Start(CommandChr::kSetTalkFunction, {"1", Quoted("npc.Talk"), Quoted("npc.Second")});
  EXPECT_STREQ(talker.talkFunction.CStr(), "npc.Talk");
  EXPECT_STREQ(talker.talkFunction2.CStr(), "npc.Second");
  Start(CommandChr::kSetTalkFunction, {"1", Quoted("npc.Other")});
  EXPECT_STREQ(talker.talkFunction.CStr(), "npc.Other");
  EXPECT_TRUE(talker.talkFunction2.IsEmpty());

  const std::string tableName = talker.GetDisplayName();
  std::string longName;
  for (int i = 0; i < 23; ++i) longName += "名";  // 69 bytes
  Start(CommandChr::kSetDisplayName, {"1", Quoted(longName)});
  EXPECT_EQ(std::string(talker.GetDisplayName()), longName.substr(0, 63));  // 21 whole characters
  Start(CommandChr::kSetTalkFunction, {"1", Quoted("x" + longName)});
  EXPECT_EQ(talker.talkFunction.GetLength(), 61u);  // "x" and 20 characters; a 21st would need 64
  Start(CommandChr::kSetDisplayName, {"1"});
  EXPECT_EQ(std::string(talker.GetDisplayName()), tableName);
  EXPECT_EQ(LogText(), "");
}

// The notice record is made on first use with its angle in radians and its name cut like the
// others; applying an NPC placement removes it.
TEST_F(ChrTalkCommandTest, NoticeRecordsUntilAPlacementIsApplied) {
  Actor& talker = Chara(kTalker);
  EXPECT_FALSE(talker.notice.set);
  std::string longName(70, 'n');
  Start(CommandChr::kSetNotice, {"1", Quoted(longName), "2.5", "90.0"});
  EXPECT_TRUE(talker.notice.set);
  EXPECT_EQ(std::string(talker.notice.name.CStr()), longName.substr(0, 63));
  EXPECT_FLOAT_EQ(talker.notice.distance, 2.5f);
  EXPECT_NEAR(talker.notice.angle, 1.5707963f, 1e-6f);
  Start(CommandChr::kSetTalkFunction, {"1", Quoted("npc.Talk"), Quoted("npc.Second")});
  tenvo::datatable::NPCTableData row{};
  talker.SetNpcPlacement(&row, false);
  EXPECT_FALSE(talker.notice.set);
  EXPECT_TRUE(talker.notice.name.IsEmpty());
  EXPECT_TRUE(talker.talkFunction2.IsEmpty());
  talker.npcPlacement = nullptr;  // the row goes with the test
}

// The face tags at the head of the text reach the chara's face, each once; a chara without a face
// takes none.
TEST_F(ChrTalkCommandTest, FaceTagsReachTheFace) {
  Actor& talker = Chara(kTalker);
  if (talker.faceController == nullptr) talker.faceController = new tenvo::chara::FaceController(&talker, nullptr);
  std::vector<std::string> tags;
  talker.faceController->onFaceCode = [&tags](int letter, const char* text, bool automatic) {
    tags.push_back(std::string(1, static_cast<char>(letter)) + ":" + text + (automatic ? "!" : ""));
  };
  Start(CommandChr::kFaceTag, {"1", Quoted("#E[a1]#M[b]hello #S[c]")});
  EXPECT_EQ(tags, (std::vector<std::string>{"E:a1", "M:b"}));
  Start(CommandChr::kFaceTag, {std::to_string(kNobody), Quoted("#E[a1]")});
  EXPECT_EQ(tags.size(), 2u);
}

// The name queries answer 1 only for the chara's own asset and status names, and 0 for another
// name, a chara without a status row or an id that names nobody.
TEST_F(ChrTalkCommandTest, AssetAndStatusNameQueries) {
  Actor& talker = Chara(kTalker);
  const std::string asset = talker.GetAssetName();
  ASSERT_NE(talker.statusParam, nullptr);
  const std::string status = talker.statusParam->name;
  const struct {
    uint32_t index;
    std::string chrId, name;
    int32_t expected;
  } cases[] = {
      {CommandChr::kIsAsset, "1", asset, 1},          {CommandChr::kIsAsset, "1", asset + "x", 0},
      {CommandChr::kIsAsset, "1", "", 0},             {CommandChr::kIsAsset, "999", asset, 0},
      {CommandChr::kIsStatusName, "1", status, 1},    {CommandChr::kIsStatusName, "2", status, 0},
      {CommandChr::kIsStatusName, "1", "", 0},        {CommandChr::kIsStatusName, "999", status, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.index) + " " + c.chrId + " " + c.name);
    EXPECT_EQ(Int(c.index, {c.chrId, Quoted(c.name)}), c.expected);
  }
  talker.statusParam = nullptr;
  EXPECT_EQ(Int(CommandChr::kIsStatusName, {"1", Quoted(status)}), 0);
}

// Between charas the distance of their surfaces (touching reads 0 or below); to a battle target
// code the distance from the chara's surface to the point; 0.0 when either id names nothing.
TEST_F(ChrTalkCommandTest, DistancesToCharasAndToBattleTargetCodes) {
  const float radii = Chara(kTalker).GetCollisionRadius() + Chara(kOther).GetCollisionRadius();
  EXPECT_NEAR(Float(CommandChr::kGetDistance, {"1", "2"}), 4.0f - radii, 1e-4f);
  Chara(kOther).GetTransform()->position = vmath::Vector3(radii, 0.0f, 0.0f);
  EXPECT_LE(Float(CommandChr::kGetDistance, {"1", "2"}), 1e-5f);
  Chara(kOther).GetTransform()->position = vmath::Vector3(radii * 0.5f, 0.0f, 0.0f);
  EXPECT_LT(Float(CommandChr::kGetDistance, {"1", "2"}), 0.0f);

  tenvo::battle::TurnAreaActor area;
  battles_.battleArea = &area;
  battles_.turnAreaCenter = vmath::Vector3(0.0f, 0.0f, 6.0f);
  EXPECT_NEAR(Float(CommandChr::kGetDistance, {"1", "0xFFD0"}), 6.0f - Chara(kTalker).GetCollisionRadius(), 1e-4f);
  EXPECT_FLOAT_EQ(Float(CommandChr::kGetDistance, {"1", std::to_string(kNobody)}), 0.0f);
  EXPECT_FLOAT_EQ(Float(CommandChr::kGetDistance, {std::to_string(kNobody), "2"}), 0.0f);
}

// The first row of the chara's asset and the key gives the column; another key, a column outside
// 0-5 or an id that names nobody give 0.0, and so does a chara of another asset.
TEST_F(ChrTalkCommandTest, AniParametersByAssetKeyAndColumn) {
  const std::string asset = Chara(kTalker).GetAssetName();
  LoadRows(tenvo::datatable::kHolderAniParam, "", 40,
           {table_test::Row().Str(0, "other").U32(8, 3).F32(12, 9.0f),
            table_test::Row().Str(0, asset).U32(8, 3).F32(12, 1.5f).F32(32, 6.5f),
            table_test::Row().Str(0, asset).U32(8, 3).F32(12, 8.0f)});
  const struct {
    std::string chrId, key, column;
    float expected;
  } cases[] = {{"1", "3", "0", 1.5f},  {"1", "3", "5", 6.5f}, {"1", "3", "6", 0.0f},
               {"1", "3", "-1", 0.0f}, {"1", "4", "0", 0.0f}, {"999", "3", "0", 0.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.chrId + " " + c.key + " " + c.column);
    EXPECT_FLOAT_EQ(Float(CommandChr::kGetAniParam, {c.chrId, c.key, c.column}), c.expected);
  }
  Chara(kOther).assetName = "other";
  Chara(kOther).nameRow = nullptr;
  Chara(kOther).statusParam = nullptr;
  ASSERT_STREQ(Chara(kOther).GetAssetName(), "other");
  EXPECT_FLOAT_EQ(Float(CommandChr::kGetAniParam, {"2", "3", "0"}), 9.0f);
}

// A local copy of the template is made for the thread's owner, in a normal and in an asynchronous
// run alike, and not without an owner.
TEST_F(ChrTalkCommandTest, LocalCopiesInBothKindsOfRun) {
  Actor& owner = Chara(kOther);
  Start(CommandChr::kCreateLocal, {"1", "22001", "0"}, {.owner = &owner});
  Start(CommandChr::kCreateLocal, {"1", "22002", "0"}, {.owner = &owner, .async = true});
  RunLoadingJobs();
  Frames(1);
  for (uint32_t id : {22001u, 22002u}) {
    SCOPED_TRACE(id);
    tenvo::script::Thread* asking = Start(CommandChr::kNoOperation, {}, {.owner = &owner});
    const Actor* copy = asking->GetActor(id);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->owner, &owner);
    EXPECT_STREQ(copy->GetAssetName(), Chara(kTalker).GetAssetName());
  }
  ClearLog();
  Start(CommandChr::kCreateLocal, {"1", "22003", "0"});
  EXPECT_NE(LogText().find("22003"), std::string::npos);  // refused by the field for want of an owner
}

// The update at once carries a new position to the model with no time passing.
TEST_F(ChrTalkCommandTest, UpdateNowBringsTheModelUpToDate) {
  Actor& talker = Chara(kTalker);
  ASSERT_NE(talker.modelInstance, nullptr);
  const vrx::DAGNode* root = talker.modelInstance->GetRoot();
  ASSERT_NE(root, nullptr);
  talker.GetTransform()->position = vmath::Vector3(2.0f, 0.0f, -3.0f);
  EXPECT_GT(vmath::Length(root->transform.worldMatrix.GetTranslation() - vmath::Vector3(2.0f, 0.0f, -3.0f)), 1.0f);
  Start(CommandChr::kUpdateNow, {"1"});
  const vmath::Vector3 at = root->transform.worldMatrix.GetTranslation();
  EXPECT_NEAR(at.x, 2.0f, 1e-4f);
  EXPECT_NEAR(at.z, -3.0f, 1e-4f);
}

}  // namespace
}  // namespace script_command_chr_talk_test
