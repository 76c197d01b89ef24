// An accessor over a save root in a fresh folder (<temp>/Vesmar/tenvo), a local time the test
// sets, the game's request ("save" slots, "user.dat") and helpers to run it to idle and to look
// at the slot files.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "core/savedata/win32/savedata_accessor_win32.h"
#include "platform/plat_clock.h"
#include "platform/plat_file.h"
#include "platform/plat_folder.h"
#include "support/temp_dir.h"

namespace savedata_accessor_fixture {

inline plat::LocalTime g_now{2025, 1, 31, 23, 59, 58, 0};
inline plat::LocalTime Now() { return g_now; }

inline std::string ReadFile(const std::string& path) {
  plat::File file;
  if (!file.OpenRead(path)) return "<missing>";
  std::string bytes(file.GetSize(), '\0');
  bytes.resize(file.Read(bytes.data(), bytes.size()));
  return bytes;
}

inline bool WriteFile(const std::string& path, const std::string& bytes) {
  const size_t slash = path.rfind('/');
  plat::CreateDirectories(path.substr(0, slash));
  plat::File file;
  return file.OpenWrite(path) && file.Write(bytes.data(), bytes.size()) == bytes.size() && file.Close();
}

inline std::vector<std::string> NamesIn(const std::string& folder) {
  std::vector<plat::DirectoryEntry> entries;
  std::vector<std::string> names;
  if (plat::ListDirectory(folder, &entries)) {
    for (const plat::DirectoryEntry& entry : entries) names.push_back(entry.name);
  }
  return names;
}

// A save-like image: it starts as the game's images do (06 00 00 00).
inline std::vector<uint8_t> MakeImage(size_t size, uint8_t seed) {
  std::vector<uint8_t> image(size, 0);
  if (size >= 4) image[0] = 6;
  for (size_t i = 4; i < size; i += 13) image[i] = static_cast<uint8_t>(seed + i);
  return image;
}

class AccessorTest : public testing::Test {
 protected:
  AccessorTest() {
    g_now = plat::LocalTime{2025, 1, 31, 23, 59, 58, 0};
    plat::SetLocalTimeSourceForTests(Now);
    accessor_.SetCompressionLevel(1);
    vrx::savedata::AccessRequest& request = accessor_.GetCurrentRequest();
    request.slotPrefix = "save";
    request.fileName = "user.dat";
  }
  ~AccessorTest() override {
    plat::SetLocalTimeSourceForTests(nullptr);
    plat::SetFileFaultForTests(plat::FileFault::None);
  }

  std::string SavedataFolder() const { return root_ + "/savedata"; }
  std::string SlotFolder(const std::string& name) const { return SavedataFolder() + "/" + name; }

  // Points the current request at `image` with a title and, when given, an icon.
  void Prepare(std::vector<uint8_t>& image, const char* title, const std::string* icon) {
    vrx::savedata::AccessRequest& request = accessor_.GetCurrentRequest();
    request.data = image.data();
    request.size = image.size();
    request.detail.title = title;
    request.detail.subtitle = "Chapter 2";
    request.detail.detail = "Line one\nLine two";
    request.detail.userParam = 42;
    request.icon = icon != nullptr ? icon->data() : nullptr;
    request.iconSize = icon != nullptr ? icon->size() : 0;
  }

  // Steps the accessor until it is idle; false when it never gets there.
  bool RunUntilIdle() {
    for (int step = 0; step < 10'000'000; ++step) {
      if (accessor_.IsIdle()) return true;
      accessor_.Update(1.0f / 60.0f);
      std::this_thread::yield();
    }
    return false;
  }

  test::TempDir folder_;
  std::string root_ = folder_.Join("Vesmar/tenvo");
  vrx::savedata::AccessorWin32 accessor_{root_.c_str()};
};

}  // namespace savedata_accessor_fixture
