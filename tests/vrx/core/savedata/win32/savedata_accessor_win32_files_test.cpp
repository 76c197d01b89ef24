/*
 * Checks the save accessor against real files in a temporary folder, calling its save, load,
 * delete and search steps directly instead of driving them through Update. A test usually aims the
 * current request at a memory image with Prepare, saves it, then compares the slot's files or a
 * load into a separate buffer. Search tests need no image, since MakeSlot writes a bare
 * description whose time decides the order. Faults, local time and the icon device are
 * process-wide state, so the fixture or the test must put them back before the next test runs.
 */
#include <gtest/gtest.h>
#include <zstd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/compression/compression_zstd.h"
#include "core/savedata/win32/savedata_accessor_win32.h"
#include "core/memory/vrx_memory.h"
#include "core/resource/vrx_png.h"
#include "platform/plat_file.h"
#include "support/output_capture.h"
#include "vrx/core/graphics/dx11_test_device.h"
#include "tests/vrx/core/savedata/win32/savedata_accessor_fixture.h"

namespace savedata_accessor_win32_files_test {

using savedata_accessor_fixture::AccessorTest;
using savedata_accessor_fixture::MakeImage;
using savedata_accessor_fixture::NamesIn;
using savedata_accessor_fixture::ReadFile;
using savedata_accessor_fixture::WriteFile;
using vrx::savedata::SaveDataList;
using vrx::savedata::SlotListParam;

using Names = std::vector<std::string>;

// The title goes in unescaped, so it must not hold a quote, backslash or line break. The numbers
// are not checked either, which lets a test write an impossible date on purpose.
std::string DetailJSON(int year, int month, int day, int hour, int minute, int second, const std::string& title) {
  return "{\"Time\": {\"year\": " + std::to_string(year) + ", \"month\": " + std::to_string(month) +
         ", \"day\": " + std::to_string(day) + ", \"hour\": " + std::to_string(hour) + ", \"minute\": " +
         std::to_string(minute) + ", \"second\": " + std::to_string(second) + "}, \"title\": \"" + title +
         "\", \"subtitle\": \"\", \"detail\": \"\", \"user_param\": 0}";
}

// Adds description-only slots and short search calls to the fixture. Search works on the fixture's
// own accessor, so a test with a second accessor must call that one's search itself.
class AccessorFilesTest : public AccessorTest {
 protected:
  // A listed slot directory with only its description.
  void MakeSlot(const std::string& name, int64_t key, const std::string& title = "t") {
    // The key's last two digits become the second and the two before them the minute, so a larger
    // key is a later save: 10 gives 10:00:10 and 20 gives 10:00:20. Keys stay small here, and
    // equal keys give equal times.
    const int second = static_cast<int>(key % 100);
    const int minute = static_cast<int>(key / 100 % 100);
    // A failed ASSERT leaves only this helper, not the test that called it, so the caller would go
    // on without the slot.
    ASSERT_TRUE(WriteFile(SlotFolder(name) + "/detail.json", DetailJSON(2025, 3, 4, 10, minute, second, title)));
  }

  // Returns the names in list order and leaves the caller's list filled, so that details and the
  // initial slot can be checked afterwards. The result is checked with EXPECT, which lets the
  // caller's own checks still run.
  Names Search(const SlotListParam& param, SaveDataList& list, vrx::savedata::AccessResult expected = vrx::savedata::kAccessSuccess) {
    EXPECT_EQ(accessor_.ExecSearchSaveDataDir(param, list), expected);
    Names names;
    for (const auto& name : list.names) names.push_back(name.CStr());
    return names;
  }

  // Each range is first slot, last slot and whether it can be selected. Entries keep the order
  // given, which matters for grouping, and must fit the parameter's array because nothing here
  // checks the count.
  static SlotListParam Ranges(std::initializer_list<vrx::savedata::SlotRange> ranges) {
    SlotListParam param;
    for (const auto& range : ranges) param.ranges[param.rangeCount++] = range;
    return param;
  }
};

TEST_F(AccessorFilesTest, SaveWritesTheThreeSlotFilesAndTheSearchReadsThemBack) {
  std::vector<uint8_t> image = MakeImage(20000, 1);
  // These bytes are not a real picture. The save is expected to store them unchanged, without
  // decoding them.
  const std::string icon = "\x89PNG tiny icon";
  Prepare(image, "Town of Rest", &icon);
  ASSERT_EQ(accessor_.ExecSave(7, nullptr, accessor_.GetCurrentRequest(), false), vrx::savedata::kAccessSuccess);

  // The whole listing is compared, so a temporary file left behind by the save would fail here
  // too.
  EXPECT_EQ(NamesIn(SlotFolder("save007")), (Names{"detail.json", "icon0.png", "user.dat"}));
  const std::string data = ReadFile(SlotFolder("save007/user.dat"));
  EXPECT_TRUE(vrx::HasZstdMagic(data.data(), data.size()));
  // The uncompressed size, 20000, has to stand in the frame header, because a load compares it
  // with the size requested.
  EXPECT_EQ(ZSTD_getFrameContentSize(data.data(), data.size()), image.size());
  EXPECT_EQ(ReadFile(SlotFolder("save007/icon0.png")), icon);

  const std::string detail = ReadFile(SlotFolder("save007/detail.json"));
  // Each member must start after the one before it, which pins their order in the file. Zero works
  // as a start because the opening brace comes before the first member.
  size_t previous = 0;
  for (const char* member : {"\"Time\"", "\"year\": 2025", "\"second\": 58", "\"title\": \"Town of Rest\"",
                             "\"subtitle\"", "\"detail\": \"Line one\\nLine two\"", "\"user_param\": 42"}) {
    const size_t at = detail.find(member);
    ASSERT_NE(at, std::string::npos) << member << " in " << detail;
    EXPECT_GT(at, previous) << member;
    previous = at;
  }

  SaveDataList list;
  EXPECT_EQ(Search(SlotListParam{}, list), Names{"save007"});
  // The key is the fixture's fixed local time written as decimal digits: 2025, 01, 31, 23, 59, 58.
  EXPECT_EQ(list.details[0].timeKey, 20250131235958);
  EXPECT_STREQ(list.details[0].title.CStr(), "Town of Rest");
  EXPECT_STREQ(list.details[0].detail.CStr(), "Line one\nLine two");
  EXPECT_EQ(list.details[0].userParam, 42u);

  // The filler differs from the image's zeros, so bytes that the load fails to write show up in
  // the comparison.
  std::vector<uint8_t> back(image.size(), 0xAB);
  // Only the data pointer of the copy changes. Loading through the original request would write
  // over the image that the result is compared with.
  vrx::savedata::AccessRequest load = accessor_.GetCurrentRequest();
  load.data = back.data();
  EXPECT_EQ(accessor_.ExecLoad(7, load, false), vrx::savedata::kAccessSuccess);
  EXPECT_EQ(back, image);
}

TEST_F(AccessorFilesTest, LoadsReportEachKindOfDataFileAndTouchTheBufferOnlyOnSuccess) {
  const size_t size = 4096;
  const std::vector<uint8_t> raw = MakeImage(size, 3);
  vrx::Array<uint8_t> otherSize;
  const std::vector<uint8_t> shorter = MakeImage(size - 8, 3);
  ASSERT_TRUE(vrx::Compressor::CompressZstd(shorter.data(), shorter.size(), 1, otherSize));
  // The length is given because the text holds zero bytes. After the magic and one descriptor byte
  // come eight size bytes, lowest first; the sixth is 1, which makes 2^(8*5) = 2^40. No such
  // amount may be allocated for a 4096-byte request.
  const std::string huge("\x28\xB5\x2F\xFD\xE0\0\0\0\0\0\x01\0\0", 13);
  std::string random(300, '\0');
  // The bytes only look random: they repeat the same way on every run, begin with 11 and so cannot
  // match the zstd magic.
  for (size_t i = 0; i < random.size(); ++i) random[i] = static_cast<char>(i * 37 + 11);

  const std::string notZstd = "Decompressor::DecompressZstd failed. Not compressed by zstd.\n";
  struct Case {
    const char* name;
    std::string file;  // "<none>" for no file
    bool system;
    vrx::savedata::AccessResult result;
    std::string log;
  };
  // A file exactly as long as the request, 4096 bytes, counts as uncompressed. Any other length
  // must be a zstd frame of that content size: a wrong magic logs two lines, a wrong size only the
  // second.
  const Case cases[] = {
      {"exact size is raw", std::string(raw.begin(), raw.end()), false, vrx::savedata::kAccessSuccess, ""},
      {"empty", "", false, vrx::savedata::kAccessEmpty, ""},
      {"random bytes", random, false, vrx::savedata::kAccessFailed, notZstd + "Decompression failed.\n"},
      {"another content size", std::string(otherSize.begin(), otherSize.end()), false, vrx::savedata::kAccessFailed,
       "Decompression failed.\n"},
      {"claims 2^40 bytes", huge, false, vrx::savedata::kAccessFailed, "Decompression failed.\n"},
      {"missing slot", "<none>", false, vrx::savedata::kAccessNoData, ""},
  };
  for (const Case& c : cases) {
    // Clears the previous case's file. For the last case the slot folder therefore still exists,
    // and only the data file is missing.
    plat::RemoveFile(SlotFolder("save003/user.dat"));
    if (c.file != "<none>") {
      ASSERT_TRUE(WriteFile(SlotFolder("save003/user.dat"), c.file));
    }
    std::vector<uint8_t> buffer(size, 0xAB);
    vrx::savedata::AccessRequest request = accessor_.GetCurrentRequest();
    request.data = buffer.data();
    request.size = size;
    test::OutputCapture capture;
    EXPECT_EQ(accessor_.ExecLoad(3, request, c.system), c.result) << c.name;
    EXPECT_EQ(capture.Debugger(), c.log) << c.name;
    // After a failure every byte must still be filler, so a load may not leave a partly written
    // buffer.
    const std::vector<uint8_t> expected = c.result == vrx::savedata::kAccessSuccess ? raw : std::vector<uint8_t>(size, 0xAB);
    EXPECT_EQ(buffer, expected) << c.name;
  }

  // The settings file before there is one: success, all zeros.
  std::vector<uint8_t> settings(612, 0xAB);
  // The system flag turns a missing file into success, where the slot case above reports no data.
  // The zeros must really be written, since the buffer starts as filler.
  vrx::savedata::AccessRequest request = accessor_.GetCurrentRequest();
  request.data = settings.data();
  request.size = settings.size();
  EXPECT_EQ(accessor_.ExecLoad(0, request, true), vrx::savedata::kAccessSuccess);
  EXPECT_EQ(settings, std::vector<uint8_t>(612, 0));
}

TEST_F(AccessorFilesTest, AFaultAtAnyStepOfASaveKeepsThePreviousSlotWhole) {
  std::vector<uint8_t> oldImage = MakeImage(8192, 5);
  const std::string oldIcon = "old icon";
  Prepare(oldImage, "Old", &oldIcon);
  ASSERT_EQ(accessor_.ExecSave(1, nullptr, accessor_.GetCurrentRequest(), false), vrx::savedata::kAccessSuccess);
  const std::string oldDetail = ReadFile(SlotFolder("save001/detail.json"));

  std::vector<uint8_t> newImage = MakeImage(8192, 9);
  const std::string newIcon = "new icon";
  // The faults strike opening, writing, flushing and renaming in turn. Nothing here resets them,
  // and the load and the last save expect to work, so the test relies on a fault being used up by
  // the save it breaks.
  for (plat::FileFault fault : {plat::FileFault::OpenWrite, plat::FileFault::Write, plat::FileFault::FlushToDisk,
                                plat::FileFault::Rename}) {
    Prepare(newImage, "New", &newIcon);
    plat::SetFileFaultForTests(fault);
    EXPECT_EQ(accessor_.ExecSave(1, nullptr, accessor_.GetCurrentRequest(), false), vrx::savedata::kAccessFailed);

    // The exact listing also shows that the failed save left no temporary file in the slot.
    EXPECT_EQ(NamesIn(SlotFolder("save001")), (Names{"detail.json", "icon0.png", "user.dat"}));
    EXPECT_EQ(ReadFile(SlotFolder("save001/detail.json")), oldDetail);
    EXPECT_EQ(ReadFile(SlotFolder("save001/icon0.png")), oldIcon);
    std::vector<uint8_t> back(8192);
    vrx::savedata::AccessRequest load = accessor_.GetCurrentRequest();
    load.data = back.data();
    ASSERT_EQ(accessor_.ExecLoad(1, load, false), vrx::savedata::kAccessSuccess);
    // Seeds 5 and 9 give images that differ from byte 4 on (9 against 13), so data from the failed
    // save could not pass for the old.
    EXPECT_EQ(back, oldImage) << static_cast<int>(fault);
  }

  // Saving without an icon keeps the older one.
  Prepare(newImage, "New", nullptr);
  ASSERT_EQ(accessor_.ExecSave(1, nullptr, accessor_.GetCurrentRequest(), false), vrx::savedata::kAccessSuccess);
  EXPECT_EQ(ReadFile(SlotFolder("save001/icon0.png")), oldIcon);
  // The clock stands still and the other fields are the same, so the new title alone makes the
  // description differ.
  EXPECT_NE(ReadFile(SlotFolder("save001/detail.json")), oldDetail);
}

TEST_F(AccessorFilesTest, DeleteRemovesTheSlotAndSaysSoWhenSomethingRemains) {
  ASSERT_TRUE(WriteFile(SlotFolder("save004/user.dat"), "x"));
  ASSERT_TRUE(WriteFile(SlotFolder("save004/notes.txt"), "y"));
  // The unrelated notes.txt goes as well, because the folder can only disappear once it is empty.
  EXPECT_EQ(accessor_.ExecDelete(4), vrx::savedata::kAccessSuccess);
  EXPECT_FALSE(plat::PathExists(SlotFolder("save004")));
  // Deleting a slot that is already gone counts as success.
  EXPECT_EQ(accessor_.ExecDelete(4), vrx::savedata::kAccessSuccess);

  // Files directly in the slot are removed, but a subfolder with content is not, so the slot
  // remains and the delete must report failure.
  ASSERT_TRUE(WriteFile(SlotFolder("save005/inner/file"), "z"));
  test::OutputCapture capture;
  EXPECT_EQ(accessor_.ExecDelete(5), vrx::savedata::kAccessFailed);
  EXPECT_NE(capture.Debugger().find("could not be removed"), std::string::npos);
}

TEST_F(AccessorFilesTest, SearchListsOnlyDescribedSlotsInTheirOrder) {
  MakeSlot("save002", 10);
  // The text after the digits is allowed: this folder is listed and counts as slot 12, as the
  // initial slot below confirms.
  MakeSlot("save012x", 30);
  MakeSlot("save020", 20);
  MakeSlot("save021", 20);
  // The next three have descriptions and the latest times, so any of them wrongly accepted would
  // appear at the head of the list.
  MakeSlot("sdmem000", 99);
  MakeSlot("save500", 99);
  MakeSlot("other", 99);
  ASSERT_TRUE(WriteFile(SlotFolder("save012/user.dat"), "no description"));
  ASSERT_TRUE(WriteFile(SlotFolder("save013"), "a file, not a slot"));

  SaveDataList list;
  // Newest first; the equal keys of save020 and save021 stay in visiting order.
  EXPECT_EQ(Search(SlotListParam{}, list), (Names{"save012x", "save020", "save021", "save002"}));
  EXPECT_EQ(list.initialSlot, 12);
  SlotListParam ascending;
  ascending.ascending = 1;
  // Ascending is the exact reverse of the default list, so save021 now comes before save020
  // although their times are equal.
  EXPECT_EQ(Search(ascending, list), (Names{"save002", "save021", "save020", "save012x"}));
  SlotListParam byName;
  byName.sortKey = 0;
  // Sorting by name also runs downwards unless ascending is set.
  EXPECT_EQ(Search(byName, list), (Names{"save021", "save020", "save012x", "save002"}));
  SlotListParam limited;
  limited.maxEntries = 2;
  // The limit counts slots as they are visited, before sorting. The first two visited are save002
  // and save012x; cutting the sorted list instead would have kept save012x and save020.
  EXPECT_EQ(Search(limited, list), (Names{"save012x", "save002"}));
}

TEST_F(AccessorFilesTest, InitialSlotRulesAndGroupingByRanges) {
  MakeSlot("save000", 40);
  MakeSlot("save001", 50);
  MakeSlot("save005", 60);
  MakeSlot("save011", 10);
  using vrx::savedata::SlotRange;

  struct Case {
    const char* name;
    SlotListParam param;
    int32_t dialogMode;
    Names order;
    int32_t initial;
  };
  SlotListParam rule1 = Ranges({{0, 4, 1}, {5, 9, 0}, {10, 19, 1}});
  rule1.initialSlotRule = 1;
  SlotListParam rule0 = rule1;
  rule0.initialSlotRule = 0;
  // Groups follow the order of the ranges as given, so slot 11 comes first although it is the
  // oldest. Slot 5 lies in neither range and is not listed.
  SlotListParam grouped = Ranges({{10, 19, 1}, {0, 4, 1}});
  grouped.groupByRanges = 1;
  SlotListParam free = Ranges({{10, 12, 1}, {0, 2, 1}});
  free.initialSlotRule = 2;
  // With grouping the free slot is sought in the given order, 10-12 first, and slot 10 is free.
  // Without it the search starts at 0, finds 0 and 1 taken and stops at 2.
  SlotListParam freeGrouped = free;
  freeGrouped.groupByRanges = 1;
  // Both slots of the range are taken, so no free one exists and the newest, slot 1, is chosen.
  SlotListParam full = Ranges({{0, 1, 1}});
  full.initialSlotRule = 2;
  const Case cases[] = {
      // Newest in a selectable range: save005 lies in an unselectable one.
      {"rule 1", rule1, 0, {"save005", "save001", "save000", "save011"}, 1},
      {"rule 0", rule0, 0, {"save005", "save001", "save000", "save011"}, 1},
      // The initial slot is chosen before the list is regrouped.
      {"grouped", grouped, 0, {"save011", "save001", "save000"}, 1},
      // Ranges by first slot: 0-2 first, where 2 is free.
      {"rule 2", free, 1, {"save001", "save000", "save011"}, 2},
      {"rule 2 grouped", freeGrouped, 1, {"save011", "save001", "save000"}, 10},
      {"rule 2 full falls back to 0", full, 1, {"save001", "save000"}, 1},
  };
  // Rule 2 holds in save dialogs only: an accessor whose last dialog was a save dialog.
  vrx::savedata::AccessorWin32 saver(root_.c_str());
  saver.GetCurrentRequest().slotPrefix = "save";
  // Opening the dialog is enough to set the mode that rule 2 asks for. It is not stepped any
  // further, as the searches are called directly.
  ASSERT_TRUE(saver.OpenSaveDialog(vrx::savedata::CommonDialogLayoutParam{}, nullptr));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SaveDataList list;
    EXPECT_EQ((c.dialogMode == 1 ? saver : accessor_).ExecSearchSaveDataDir(c.param, list), vrx::savedata::kAccessSuccess);
    Names names;
    for (const auto& name : list.names) names.push_back(name.CStr());
    EXPECT_EQ(names, c.order);
    EXPECT_EQ(list.initialSlot, c.initial);
  }
  // The same free-slot rule outside a save dialog is rule 0.
  SaveDataList list;
  EXPECT_EQ(Search(free, list), (Names{"save001", "save000", "save011"}));
  EXPECT_EQ(list.initialSlot, 1);
}

TEST_F(AccessorFilesTest, DescriptionsAreClampedAndCutOnWholeCharacters) {
  std::string title(126, 'a');
  title += "\xE3\x81\x82";  // a three-byte character across the 127-byte limit
  ASSERT_TRUE(WriteFile(SlotFolder("save009/detail.json"), DetailJSON(2025, 14, 0, 99, -5, 61, title)));
  SaveDataList list;
  EXPECT_EQ(Search(SlotListParam{}, list), Names{"save009"});
  // Month 14 becomes 12, hour 99 becomes 23, minute -5 becomes 0 and second 61 becomes 60, while
  // day 0 stays 0.
  EXPECT_EQ(list.details[0].timeKey, 20251200230060);
  // Only one byte of the last character would fit after the 126 letters, so the whole character is
  // dropped.
  EXPECT_EQ(std::string(list.details[0].title.CStr()), std::string(126, 'a'));
}

TEST_F(AccessorFilesTest, NamesThatLeaveTheirFolderAreRefused) {
  std::vector<uint8_t> image = MakeImage(64, 1);
  // The buffer and size are valid before the request is copied, so a refusal below can only come
  // from the names.
  Prepare(image, "t", nullptr);
  struct Case {
    const char* other;
    const char* prefix;
    const char* file;
  };
  const Case cases[] = {{"..", "save", "user.dat"}, {"a/b", "save", "user.dat"}, {"", "../save", "user.dat"},
                        {"", "save", "../user.dat"}, {"", "save", "a\\b"}, {"", "save", ""}};
  for (const Case& c : cases) {
    vrx::savedata::AccessRequest request = accessor_.GetCurrentRequest();
    request.otherApplication = c.other;
    request.slotPrefix = c.prefix;
    request.fileName = c.file;
    test::OutputCapture capture;
    EXPECT_EQ(accessor_.ExecSave(1, nullptr, request, false), vrx::savedata::kAccessFailed) << c.prefix << c.file;
    EXPECT_EQ(accessor_.ExecLoad(1, request, false), vrx::savedata::kAccessFailed) << c.prefix << c.file;
    EXPECT_NE(capture.Debugger().find("savedata: refused"), std::string::npos);
  }
  EXPECT_FALSE(plat::PathExists(folder_.Join("Vesmar/save001")));
  // Names must be checked before any folder is made: the refused saves may not even create the
  // savedata folder.
  EXPECT_FALSE(plat::PathExists(SavedataFolder()));

  // Another application's saves are read from the folder beside this one's.
  ASSERT_TRUE(WriteFile(folder_.Join("Vesmar/older/savedata/save002/user.dat"), std::string(image.begin(), image.end())));
  std::vector<uint8_t> back(64);
  vrx::savedata::AccessRequest request = accessor_.GetCurrentRequest();
  request.otherApplication = "older";
  request.data = back.data();
  EXPECT_EQ(accessor_.ExecLoad(2, request, false), vrx::savedata::kAccessSuccess);
  EXPECT_EQ(back, image);
}

TEST_F(AccessorFilesTest, WithoutASaveRootNothingIsReadOrWritten) {
  vrx::savedata::AccessorWin32 rootless("");
  // Copies valid names, so that the empty root is the only reason for the failures.
  rootless.GetCurrentRequest() = accessor_.GetCurrentRequest();
  std::vector<uint8_t> image = MakeImage(64, 1);
  rootless.GetCurrentRequest().data = image.data();
  rootless.GetCurrentRequest().size = image.size();
  test::OutputCapture capture;
  EXPECT_EQ(rootless.ExecSave(1, nullptr, rootless.GetCurrentRequest(), false), vrx::savedata::kAccessFailed);
  EXPECT_EQ(rootless.ExecLoad(1, rootless.GetCurrentRequest(), false), vrx::savedata::kAccessFailed);
  SaveDataList list;
  // A missing root is an error here, not an empty list.
  EXPECT_EQ(rootless.ExecSearchSaveDataDir(SlotListParam{}, list), vrx::savedata::kAccessFailed);
  EXPECT_NE(capture.Debugger().find("saved-games folder is unavailable"), std::string::npos);
}

TEST_F(AccessorFilesTest, AnIconLargerThanASaveWritesIsNotRead) {
  // Thumbnails are textures, and decoding a PNG to a texture gives null without a device.
  test::DX11TestDevice device;
  ASSERT_EQ(device.Initialize(), 0);
  const uint8_t pixels[4 * 4 * 4] = {};
  uint64_t pngSize = 0;
  uint8_t* png = vrx::EncodePNG(pixels, 4, 4, 16, pngSize);
  ASSERT_NE(png, nullptr);
  const std::string icon(reinterpret_cast<const char*>(png), pngSize);
  vrx::FreeMemory(png);
  // The same picture, and the same picture with bytes after its end (which a decoder ignores):
  // at the limit, and one byte past it.
  const struct {
    int32_t slot;
    size_t size;
    bool shown;
  } cases[] = {{0, icon.size(), true},
               {1, vrx::savedata::kMaxSlotIconBytes, true},
               {2, vrx::savedata::kMaxSlotIconBytes + 1, false}};
  for (const auto& c : cases) {
    std::string bytes = icon;
    // Zeros are added after the end of the picture. The first case keeps its size; the others rely
    // on the limit being larger than this small icon.
    bytes.resize(c.size, '\0');
    ASSERT_TRUE(WriteFile(SlotFolder("save00" + std::to_string(c.slot)) + "/icon0.png", bytes));
  }
  test::OutputCapture capture;
  accessor_.LoadSlotIcons();
  for (const auto& c : cases) EXPECT_EQ(accessor_.GetSlotEntry(c.slot).thumbnail != nullptr, c.shown) << c.slot;
  EXPECT_NE(capture.Debugger().find("save002/icon0.png is not read"), std::string::npos) << capture.Debugger();
  // The accessor belongs to the fixture and outlives the local device, so its thumbnails have to
  // be released while the device still exists.
  accessor_.ReleaseSlotData();
}

TEST_F(AccessorFilesTest, DetailsAreCachedOncePerDialogAndReleased) {
  std::vector<uint8_t> image = MakeImage(64, 1);
  Prepare(image, "Cached", nullptr);
  ASSERT_EQ(accessor_.ExecSave(6, nullptr, accessor_.GetCurrentRequest(), false), vrx::savedata::kAccessSuccess);
  const vrx::JSONImplText* detail = accessor_.LoadSaveDetail(6);
  ASSERT_NE(detail, nullptr);
  EXPECT_STREQ(detail->GetString(detail->Find("title")), "Cached");
  // With the file gone, the next call can return the same pointer only from the cache.
  plat::RemoveFile(SlotFolder("save006/detail.json"));
  EXPECT_EQ(accessor_.LoadSaveDetail(6), detail);
  EXPECT_EQ(accessor_.LoadSaveDetail(8), nullptr);
  // A slot number far outside the usual ones must give null as well.
  EXPECT_EQ(accessor_.LoadSaveDetail(300), nullptr);
  // This ends the life of the cached description, so the detail pointer must not be used after it.
  accessor_.ReleaseSlotData();
  EXPECT_EQ(accessor_.GetSlotEntry(6).detail, nullptr);
  // The cache is empty, so this call goes back to the disk, where the description was removed
  // above.
  EXPECT_EQ(accessor_.LoadSaveDetail(6), nullptr);
}

}  // namespace savedata_accessor_win32_files_test
