// The character command group's frame: its table of 223 commands and their flag words, what a
// command does with an id that names nobody or with missing arguments, the loaded guard and its
// kept script error.
#include "script/chara/script_command_chr.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

#include "chara/actor/chara_actor.h"
#include "core/script/script_command.h"
#include "script/manager/script_thread.h"
#include "tenvo/support/script_command_fixture.h"

namespace script_command_chr_test {
namespace {

using tenvo::script::CommandChr;
using vrx::script::command::CommandFlag;

// The table alone: only the eight loading and creating commands pass the asynchronous mask, all
// pass a normal run's; indices from 223 keep no flag word.
TEST(ChrCommandTableTest, EveryIndexHasItsFlagWord) {
  CommandChr group;
  const std::set<uint32_t> async = {28, 33, 35, 37, 72, 112, 172, 192};
  for (uint32_t index = 0; index < CommandChr::kCount; ++index) {
    SCOPED_TRACE(index);
    const uint32_t flags = group.GetFlags(index);
    EXPECT_EQ(flags, async.count(index) != 0 ? CommandFlag::kAsync : CommandFlag::kNormal);
    EXPECT_EQ((flags & CommandFlag::kAsync) != 0, async.count(index) != 0);
    EXPECT_NE(flags & 0xFFFFFFFFu, 0u);
  }
  EXPECT_EQ(group.FindUnusedIndex(), 0xFFFFFFFFu);
  EXPECT_EQ(group.GetFlags(223), 0u);
  EXPECT_EQ(group.AddFlags(230, 1), 230u);
  EXPECT_EQ(group.GetFlags(230), 0u);
}

class ChrCommandTest : public script_test::CharaCommandFixture {
 protected:
  static constexpr uint32_t kHidden = 5;
  static constexpr uint32_t kShown = 6;

  void SetUp() override {
    CharaCommandFixture::SetUp();
    Make({{kHidden}, {kShown}});
    Chara(kHidden).SetCharaHidden(true);
  }
};

// Every index below 223 is bound and runs (here without arguments, so every chr id reads 0 and
// names nobody, and nothing is refused); 223 and 255 run nothing.
TEST_F(ChrCommandTest, EveryIndexRunsAndNoneFromTheEnd) {
  CommandChr group;
  tenvo::script::Thread* thread = Start(CommandChr::kNoOperation, {});
  for (uint32_t index = 0; index < CommandChr::kCount; ++index) EXPECT_TRUE(group.Execute(thread, index)) << index;
  EXPECT_FALSE(group.Execute(thread, 223));
  EXPECT_FALSE(group.Execute(thread, 255));
  EXPECT_EQ(thread->GetScriptErrorCount(), 0u);
  // Through the interpreter: an index past the table is passed over and the script goes on.
  for (uint32_t index : {223u, 255u}) {
    const tenvo::script::Thread* past = Start(index, {"1"});
    EXPECT_TRUE(Finished(past)) << index;
    EXPECT_TRUE(Untouched(past)) << index;
  }
}

// Index 76 runs and stores nothing; a command whose chr id names nobody does nothing and leaves
// register 0; a query given fewer arguments reads the missing name as "".
TEST_F(ChrCommandTest, UnresolvedIdsAndMissingArgumentsLeaveRegisterZero) {
  EXPECT_TRUE(Untouched(Start(CommandChr::kNoOperation, {"1", "2"})));
  EXPECT_TRUE(Untouched(Start(CommandChr::kLoadAnimeClipGroup, {"0xFFFF", "0"})));
  EXPECT_TRUE(Untouched(Start(CommandChr::kReleaseAnimeClip, {"0xFFFF", "\"AniWait\""})));
  const tenvo::script::Thread* query = Start(CommandChr::kHasAnimeClip, {std::to_string(kShown)});
  EXPECT_EQ(Result(query).GetInt(), 0);
  EXPECT_TRUE(Finished(query));
  EXPECT_EQ(LogText(), "");
}

// In an asynchronous run a flag-2 command runs and a flag-1 command is skipped without a word.
TEST_F(ChrCommandTest, AnAsynchronousRunTakesOnlyTheLoadingCommands) {
  tenvo::chara::Actor& chara = Chara(kShown);
  chara_test::WriteClipFile("anim_wait");
  const RunOptions async{.owner = &chara, .async = true};
  Start(CommandChr::kLoadAnimeClip, {"0xFFFE", "\"anim_wait\"", "\"Loaded\"", "\"\"", "\"\""}, async);
  const int32_t at = chara.FindClip("Loaded");
  ASSERT_GE(at, 0);
  EXPECT_EQ(chara.clips[static_cast<uint64_t>(at)].referenceCount, 1);
  Start(CommandChr::kReleaseAnimeClip, {"0xFFFE", "\"Loaded\""}, async);
  EXPECT_EQ(chara.clips[static_cast<uint64_t>(at)].referenceCount, 1);
  Start(CommandChr::kReleaseAnimeClip, {"0xFFFE", "\"Loaded\""}, {.owner = &chara});
  EXPECT_EQ(chara.clips[static_cast<uint64_t>(at)].referenceCount, 0);
}

// The loaded guard refuses a hidden chara through the script error alone; a later error replaces
// the text and the count grows.
TEST_F(ChrCommandTest, TheLoadedGuardKeepsItsTextOnTheThreadAndLogsNothing) {
  tenvo::script::Thread* thread = Start(CommandChr::kNoOperation, {});
  EXPECT_TRUE(CommandChr::IsOperable(thread, &Chara(kShown)));
  EXPECT_EQ(thread->GetScriptErrorCount(), 0u);
  EXPECT_FALSE(CommandChr::IsOperable(thread, &Chara(kHidden)));
  const std::string name = Chara(kHidden).GetDisplayName();
  EXPECT_EQ(std::string(thread->GetLastScriptError()), "ロードされていないキャラを操作しようとしてます(" + name + ", chrid=5)");
  EXPECT_EQ(thread->GetScriptErrorCount(), 1u);
  EXPECT_EQ(LogText(), "");
  thread->ScriptError(tenvo::script::kMessageClipLoadScriptError, 6, "a", "b");
  EXPECT_EQ(std::string(thread->GetLastScriptError()), "アニメクリップのロードに失敗(chrid = 6, name = a, filename = b)");
  EXPECT_EQ(thread->GetScriptErrorCount(), 2u);
}

}  // namespace
}  // namespace script_command_chr_test
