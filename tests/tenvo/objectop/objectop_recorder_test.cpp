// The object operation recorder: which records count as the same, the order a replay applies
// them in, the key of long and empty names, and that a replay records nothing.
#include "objectop/objectop_recorder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/text/vrx_hash.h"

namespace objectop_recorder_test {
namespace {

using namespace tenvo::fieldmap;

std::vector<int32_t> Replayed(ObjectOperationRecorder& recorder, int32_t kind, const char* name) {
  std::vector<int32_t> codes;
  recorder.Replay(kind, vrx::ComputeNameHash(name),
                  [&](const ObjectOperation& op) { codes.push_back(op.operation * 0x10000 + static_cast<int32_t>(op.args[0])); });
  return codes;
}

TEST(ObjectOperationRecorderTest, TheSameOperationIsKeptOnceAsTheLatest) {
  ObjectOperationRecorder recorder;
  recorder.RecordSetFlags(kOperationTargetObject, "door", 0x400);
  recorder.RecordSetFlags(kOperationTargetObject, "door", 0x400);
  EXPECT_EQ(recorder.GetCount(), 1u);
  recorder.RecordSetFlags(kOperationTargetObject, "door", 0x2);
  EXPECT_EQ(recorder.GetCount(), 2u);
  // Set, clear and set again: the second set is the latest, so the flag ends set.
  recorder.RecordClearFlags(kOperationTargetObject, "door", 0x400);
  recorder.RecordSetFlags(kOperationTargetObject, "door", 0x400);
  EXPECT_EQ(recorder.GetCount(), 3u);
  EXPECT_EQ(Replayed(recorder, kOperationTargetObject, "door"),
            (std::vector<int32_t>{0x2, 0x10000 + 0x400, 0x400}));

  // Records differ by kind, name, text and every argument word.
  ObjectOperation clip(kOperationTargetObject, "door", kOperationClip, "open");
  recorder.Record(clip);
  clip.text = "close";
  recorder.Record(clip);
  clip.SetInt(11, 1);
  recorder.Record(clip);
  recorder.RecordSetFlags(kOperationTargetEffectActor, "door", 0x2);
  recorder.RecordSetFlags(kOperationTargetObject, "gate", 0x2);
  EXPECT_EQ(recorder.GetCount(), 8u);
  // A replay applies only the kind and name asked for.
  EXPECT_EQ(Replayed(recorder, kOperationTargetEffectActor, "door"), (std::vector<int32_t>{0x2}));
  EXPECT_EQ(Replayed(recorder, kOperationTargetObject, "gate"), (std::vector<int32_t>{0x2}));
}

TEST(ObjectOperationRecorderTest, NamesAreKeyedByTheirFirst127CharactersAndTheEmptyNameNeverReplays) {
  ObjectOperationRecorder recorder;
  const std::string longName(140, 'a');
  recorder.RecordSetFlags(kOperationTargetObject, longName.c_str(), 0x1);
  ASSERT_EQ(recorder.GetCount(), 1u);
  EXPECT_EQ(recorder.GetRecord(0).targetHash, vrx::ComputeNameHash(std::string(127, 'a').c_str()));

  recorder.RecordSetFlags(kOperationTargetObject, "", 0x1);
  EXPECT_EQ(recorder.GetRecord(1).targetHash, ObjectOperationRecorder::kEmptyNameHash);
  int applied = 0;
  recorder.Replay(kOperationTargetObject, ObjectOperationRecorder::kEmptyNameHash,
                  [&](const ObjectOperation&) { ++applied; });
  EXPECT_EQ(applied, 0);
}

TEST(ObjectOperationRecorderTest, AReplayRecordsNothingAndClearEmptiesTheList) {
  ObjectOperationRecorder recorder;
  recorder.RecordAlpha(kOperationTargetObject, "door", 0.5f, 1.0f, 2);
  recorder.Replay(kOperationTargetObject, vrx::ComputeNameHash("door"), [&](const ObjectOperation& op) {
    EXPECT_FLOAT_EQ(op.GetFloat(0), 0.5f);
    EXPECT_FLOAT_EQ(op.GetFloat(1), 1.0f);
    EXPECT_EQ(op.GetInt(2), 2);
    recorder.RecordVisible(kOperationTargetObject, "door", true);
  });
  EXPECT_EQ(recorder.GetCount(), 1u);
  recorder.RecordClipTime("door", 0.5f, 1);
  recorder.Clear();
  EXPECT_EQ(recorder.GetCount(), 0u);
  EXPECT_TRUE(Replayed(recorder, kOperationTargetObject, "door").empty());
}

}  // namespace
}  // namespace objectop_recorder_test
