/*
 * Drives the save data accessor's operations over files below the fixture's root and checks what
 * they leave behind: result code, selected slot, bytes and store calls. A start such as AutoSave
 * only makes a request; the work begins and ends in later Update calls, which RunUntilIdle
 * repeats, so results are read after it. ExecSave and ExecLoad return their result directly and
 * need no updates. A request carries one data pointer, the source of a save and the target of a
 * load.
 */
#include "core/savedata/win32/savedata_accessor_win32.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/store/steam/store_steam.h"
#include "platform/plat_thread.h"
#include "platform/store/plat_store.h"
#include "support/output_capture.h"
#include "tests/vrx/core/savedata/win32/savedata_accessor_fixture.h"

namespace savedata_accessor_win32_test {

using savedata_accessor_fixture::AccessorTest;
using savedata_accessor_fixture::MakeImage;
using vrx::savedata::AccessorWin32;
using vrx::savedata::CommonDialogLayoutParam;
using vrx::savedata::SaveDataList;
using vrx::savedata::SlotListParam;

// The thread each save's time was read on: a worker names itself after its operation.
std::string g_timeReadOn;
// Stands in for the clock in one test. The accessor asks for the time while it saves, so the name
// caught here tells which thread did the saving. The test clears the string first and reads it
// once the accessor is idle again.
plat::LocalTime RecordingNow() {
  g_timeReadOn = plat::GetCurrentThreadName();
  return savedata_accessor_fixture::Now();
}

class AccessorWin32Test : public AccessorTest {
 protected:
  AccessorWin32Test() { accessor_.Setup(nullptr, 0); }

  // Every start, each with what it needs.
  std::vector<std::pair<const char*, std::function<bool()>>> Starts() {
    // The lambdas read the members when they are called, not when the list is built, so the
    // request has to be prepared before a start is run.
    return {
        {"OpenSaveDialog", [this] { return accessor_.OpenSaveDialog(layout_, nullptr); }},
        {"OpenLoadDialog", [this] { return accessor_.OpenLoadDialog(layout_, nullptr); }},
        {"OpenDeleteDialog", [this] { return accessor_.OpenDeleteDialog(layout_, nullptr); }},
        {"AutoSave", [this] { return accessor_.AutoSave(1); }},
        {"AutoLoad", [this] { return accessor_.AutoLoad(1); }},
        {"WriteFile", [this] { return accessor_.WriteFile(0, accessor_.GetCurrentRequest()); }},
        {"ReadFile", [this] { return accessor_.ReadFile(0, accessor_.GetCurrentRequest()); }},
        {"SearchSaveDataDir", [this] { return accessor_.SearchSaveDataDir(&param_, &list_); }},
    };
  }

  // Members rather than locals: SearchSaveDataDir is given the addresses of param_ and list_, and
  // the search runs on after the start has returned.
  CommonDialogLayoutParam layout_;
  SlotListParam param_;
  SaveDataList list_;
};

TEST_F(AccessorWin32Test, AutoSaveRunsOnItsWorkerAndAutoLoadBringsItBack) {
  std::vector<uint8_t> image = MakeImage(50000, 4);
  Prepare(image, "Auto", nullptr);
  plat::SetLocalTimeSourceForTests(RecordingNow);
  g_timeReadOn.clear();
  ASSERT_TRUE(accessor_.AutoSave(2));
  EXPECT_FALSE(accessor_.IsIdle());
  ASSERT_TRUE(RunUntilIdle());
  EXPECT_EQ(g_timeReadOn, "AutoSave");
  EXPECT_EQ(accessor_.GetResult(), vrx::savedata::kAccessSuccess);
  EXPECT_EQ(accessor_.GetSelectedSlot(), -1);

  std::vector<uint8_t> back(image.size());
  // The request still points at image from the save. Without this line the load would write into
  // its own expected value and the comparison would prove nothing.
  accessor_.GetCurrentRequest().data = back.data();
  ASSERT_TRUE(accessor_.AutoLoad(2));
  ASSERT_TRUE(RunUntilIdle());
  EXPECT_EQ(accessor_.GetResult(), vrx::savedata::kAccessSuccess);
  EXPECT_EQ(back, image);
  EXPECT_EQ(accessor_.GetSelectedSlot(), 2);

  // Another application's save leaves the selected slot alone; a missing one is "no data".
  accessor_.GetCurrentRequest().otherApplication = "older";
  // Slot 3 was not saved, so the load ends without data and the selection made by the load of slot
  // 2 stays.
  ASSERT_TRUE(accessor_.AutoLoad(3));
  ASSERT_TRUE(RunUntilIdle());
  EXPECT_EQ(accessor_.GetResult(), vrx::savedata::kAccessNoData);
  EXPECT_EQ(accessor_.GetSelectedSlot(), 2);

  accessor_.GetCurrentRequest().otherApplication = "";
  accessor_.GetCurrentRequest().data = image.data();
  ASSERT_TRUE(accessor_.AutoSave(2));
  ASSERT_TRUE(RunUntilIdle());
  // A save clears the selection even when it writes the very slot that was selected.
  EXPECT_EQ(accessor_.GetSelectedSlot(), -1);
}

// Crosses each start with all of them, itself included, in both phases of an operation: requested
// and running.
TEST_F(AccessorWin32Test, EveryStartIsRefusedWhileAnotherIsPendingOrRunning) {
  std::vector<uint8_t> image = MakeImage(2000, 4);
  Prepare(image, "Busy", nullptr);
  for (const auto& [name, start] : Starts()) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(start());
    // Requested, not yet entered: busy already.
    EXPECT_FALSE(accessor_.IsIdle());
    for (const auto& [otherName, other] : Starts()) EXPECT_FALSE(other()) << otherName << " while pending";
    accessor_.Update(0.0f);
    // One update may already finish a short operation, such as a dialog that closes for want of
    // the UI, and a new start would then be accepted.
    if (!accessor_.IsIdle()) {
      for (const auto& [otherName, other] : Starts()) EXPECT_FALSE(other()) << otherName << " while running";
    }
    ASSERT_TRUE(RunUntilIdle());
  }
}

TEST_F(AccessorWin32Test, OperationsAreAcceptedBeforeSetupAndTheDestructorJoinsAWorker) {
  std::vector<uint8_t> image = MakeImage(300000, 8);
  {
    // Setup is not called on this accessor. It shares root_ with accessor_, which can therefore
    // read the save back. The image lives outside the block because the worker may read it through
    // the request's raw pointer until the destructor has joined it.
    AccessorWin32 fresh(root_.c_str());
    fresh.GetCurrentRequest() = accessor_.GetCurrentRequest();
    fresh.SetCompressionLevel(1);
    fresh.GetCurrentRequest().data = image.data();
    fresh.GetCurrentRequest().size = image.size();
    ASSERT_TRUE(fresh.AutoSave(9));
    fresh.Update(0.0f);
    // Destroyed with the worker possibly still saving: it is joined first.
  }
  std::vector<uint8_t> back(image.size());
  vrx::savedata::AccessRequest load = accessor_.GetCurrentRequest();
  load.data = back.data();
  load.size = back.size();
  // The whole image coming back shows that the destructor waited for the save to be written and
  // did not drop it.
  EXPECT_EQ(accessor_.ExecLoad(9, load, false), vrx::savedata::kAccessSuccess);
  EXPECT_EQ(back, image);
}

TEST_F(AccessorWin32Test, SystemFileRoundTripsThroughSdmem) {
  std::vector<uint8_t> settings(612, 0);
  // The values wrap at 256, so the last byte, at 611, holds 99.
  for (size_t i = 0; i < settings.size(); ++i) settings[i] = static_cast<uint8_t>(i);
  vrx::savedata::AccessRequest request = accessor_.GetCurrentRequest();
  request.data = settings.data();
  request.size = settings.size();
  ASSERT_TRUE(accessor_.WriteFile(0, request));
  ASSERT_TRUE(RunUntilIdle());
  EXPECT_EQ(accessor_.GetResult(), vrx::savedata::kAccessSuccess);
  EXPECT_TRUE(plat::IsFile(SlotFolder("sdmem000/user.dat")));

  // The fill equals the pattern only at 171 and 427, so bytes the read leaves untouched show up in
  // the comparison.
  std::vector<uint8_t> back(612, 0xAB);
  request.data = back.data();
  ASSERT_TRUE(accessor_.ReadFile(0, request));
  ASSERT_TRUE(RunUntilIdle());
  EXPECT_EQ(accessor_.GetResult(), vrx::savedata::kAccessSuccess);
  EXPECT_EQ(back, settings);

  // The search never lists the system directory.
  ASSERT_TRUE(accessor_.SearchSaveDataDir(&param_, &list_));
  ASSERT_TRUE(RunUntilIdle());
  EXPECT_EQ(accessor_.GetResult(), vrx::savedata::kAccessSuccess);
  EXPECT_TRUE(list_.names.IsEmpty());
}

TEST_F(AccessorWin32Test, WithoutTheUiADialogClosesAtOnceAsCancelled) {
  // Created before the dialog is opened, so that the message is caught. The start itself succeeds;
  // the absent UI shows only in the result.
  test::OutputCapture capture;
  ASSERT_TRUE(accessor_.OpenLoadDialog(layout_, nullptr));
  ASSERT_TRUE(RunUntilIdle());
  EXPECT_EQ(accessor_.GetResult(), vrx::savedata::kAccessCancelled);
  EXPECT_NE(capture.Debugger().find("the slot dialog cannot be shown without the UI"), std::string::npos);
}

TEST_F(AccessorWin32Test, EachSaveIsOneStoreWriteBatchWhileTheStoreRuns) {
  plat::store::ResetStoreForTests();
  plat::store::SetRecordingForTests(true);
  std::vector<uint8_t> image = MakeImage(2000, 4);
  Prepare(image, "Batch", nullptr);
  ASSERT_EQ(accessor_.ExecSave(1, nullptr, accessor_.GetCurrentRequest(), false), vrx::savedata::kAccessSuccess);
  // No store manager is set yet, and the save succeeds without a store call.
  EXPECT_TRUE(plat::store::GetCallLogForTests().empty());

  vrx::store::steam::Manager store;
  ASSERT_TRUE(store.Initialize());
  vrx::store::steam::Manager::SetInstance(&store);
  // Drops whatever Initialize recorded, so the log holds the calls of the save alone.
  plat::store::ClearCallLogForTests();
  ASSERT_TRUE(accessor_.AutoSave(1));
  ASSERT_TRUE(RunUntilIdle());
  EXPECT_EQ(plat::store::GetCallLogForTests(), (std::vector<std::string>{"BeginFileWriteBatch", "EndFileWriteBatch"}));

  // A failing save is still one batch.
  plat::store::ClearCallLogForTests();
  plat::SetFileFaultForTests(plat::FileFault::Rename);
  EXPECT_EQ(accessor_.ExecSave(1, nullptr, accessor_.GetCurrentRequest(), false), vrx::savedata::kAccessFailed);
  EXPECT_EQ(plat::store::GetCallLogForTests(), (std::vector<std::string>{"BeginFileWriteBatch", "EndFileWriteBatch"}));
  // The manager is a local of this test, so the global pointer to it is cleared before it goes out
  // of scope.
  vrx::store::steam::Manager::SetInstance(nullptr);
  plat::store::ResetStoreForTests();
}

// The prefix is skipped by its length and not compared: with a four-letter prefix xxxx170 gives
// 170. Digits are read up to the first other character, so save012x gives 12. A name without a
// digit right after the prefix, one shorter than the prefix, a null one or a number above
// 2147483647 gives -1.
TEST(AccessorSlotNumberTest, ParseSlotNumberReadsTheDigitsAfterThePrefixLength) {
  AccessorWin32 accessor("");
  accessor.GetCurrentRequest().slotPrefix = "save";
  struct Case {
    const char* name;
    int32_t slot;
  };
  const Case cases[] = {{"save007", 7},  {"save012x", 12}, {"xxxx170", 170}, {"save", -1},
                        {"sav", -1},     {"savex01", -1},  {"save2147483647", 2147483647},
                        {"save2147483648", -1}, {"save99999999999999999999", -1}};
  for (const Case& c : cases) EXPECT_EQ(accessor.ParseSlotNumber(c.name), c.slot) << c.name;
  EXPECT_EQ(accessor.ParseSlotNumber(nullptr), -1);
}

}  // namespace savedata_accessor_win32_test
