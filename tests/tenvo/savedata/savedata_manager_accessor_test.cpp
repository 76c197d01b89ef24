/*
 * Checks the contract between the save-data manager and the accessor installed in it: installing
 * calls Setup, later updates are passed on with their time step, and destroying the manager
 * destroys the accessor. A fake accessor appends these events to a list that the test compares at
 * the end.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/savedata/savedata_accessor.h"
#include "savedata/savedata_manager.h"

namespace savedata_manager_accessor_test {

// Records what the manager asks of its accessor.
class RecordingAccessor : public vrx::savedata::Accessor {
 public:
  explicit RecordingAccessor(std::vector<std::string>* calls) : calls_(calls) {}
  // Writes to a borrowed list, so the list has to outlive the accessor.
  ~RecordingAccessor() override { calls_->push_back("destroyed"); }
  void Setup(const vrx::savedata::SystemDataDescription*, uint32_t) override { calls_->push_back("Setup"); }
  void Update(float dt) override { calls_->push_back("Update " + std::to_string(dt)); }
  bool OpenSaveDialog(const vrx::savedata::CommonDialogLayoutParam&, const vrx::savedata::SlotListParam*) override {
    return false;
  }
  bool OpenLoadDialog(const vrx::savedata::CommonDialogLayoutParam&, const vrx::savedata::SlotListParam*) override {
    return false;
  }
  bool OpenDeleteDialog(const vrx::savedata::CommonDialogLayoutParam&, const vrx::savedata::SlotListParam*) override {
    return false;
  }
  bool AutoSave(int32_t) override { return false; }
  bool AutoLoad(int32_t) override { return false; }
  bool WriteFile(int32_t, const vrx::savedata::AccessRequest&) override { return false; }
  bool ReadFile(int32_t, const vrx::savedata::AccessRequest&) override { return false; }
  bool SearchSaveDataDir(const vrx::savedata::SlotListParam*, vrx::savedata::SaveDataList*) override { return false; }
  bool IsIdle() const override { return true; }
  vrx::savedata::AccessResult GetResult() const override { return vrx::savedata::kAccessNone; }
  int32_t GetSelectedSlot() const override { return -1; }

 private:
  std::vector<std::string>* calls_;
};

TEST(SavedataManagerAccessorTest, TheManagerSetsUpOwnsAndStepsItsAccessor) {
  // Declared outside the block so that it still exists when the manager's destruction adds the
  // last entry.
  std::vector<std::string> calls;
  {
    tenvo::savedata::Manager manager;
    // No accessor is set yet; the update must cope with that and leaves no entry.
    manager.Update(0.5f);
    // Ownership of the raw pointer passes to the manager, so the test does not delete it.
    manager.SetAccessor(new RecordingAccessor(&calls));
    manager.Update(0.25f);
    manager.Update(0.5f);
  }
  // std::to_string prints six decimals, so 0.25f appears as 0.250000.
  EXPECT_EQ(calls, (std::vector<std::string>{"Setup", "Update 0.250000", "Update 0.500000", "destroyed"}));
}

}  // namespace savedata_manager_accessor_test
