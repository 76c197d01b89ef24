// The store client's remote-storage write batch around one save, so that the files written
// meanwhile reach the cloud together. Savers include this, not the store client's own header.
#pragma once

namespace vrx::store::steam {

// Begins the batch when constructed and ends it when destroyed, only while the store client runs
// (Manager::IsInitialized at construction). A refused begin or end is logged and never changes
// the result of the save.
class FileWriteBatch {
 public:
  FileWriteBatch();
  ~FileWriteBatch();
  FileWriteBatch(const FileWriteBatch&) = delete;
  FileWriteBatch& operator=(const FileWriteBatch&) = delete;

 private:
  bool active_ = false;
};

}  // namespace vrx::store::steam
