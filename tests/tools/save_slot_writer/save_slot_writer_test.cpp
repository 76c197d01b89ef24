/*
 * Checks that save slots written by the tool behave as expected when the engine's Win32 save
 * accessor reads them from a temporary root. One test writes a data file of each kind into the
 * same slot and loads it; the other writes several slots and searches for them. In both,
 * WriteDetail supplies the description, WriteSlot puts the files in place, and the accessor then
 * finds them through its slot prefix.
 */
#include "tools/save_slot_writer/save_slot_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/savedata/win32/savedata_accessor_win32.h"
#include "core/resource/vrx_png.h"
#include "core/memory/vrx_memory.h"
#include "support/output_capture.h"
#include "support/temp_dir.h"

namespace save_slot_writer_test {

// Each kind of data file loads as the accessor reports that kind, with the image intact only for
// the whole ones.
TEST(SaveSlotWriterTest, EachDataKindLoadsAsTheAccessorReportsIt) {
  test::TempDir root;
  std::vector<uint8_t> image(4096, 0);
  image[0] = 6;
  // Fills every seventh byte from 8 on with the low byte of its index, so 260 holds 4; a shifted
  // or partly loaded image then differs from this one.
  for (size_t i = 8; i < image.size(); i += 7) image[i] = static_cast<uint8_t>(i);
  vrx::savedata::AccessorWin32 accessor(root.Path().c_str());
  accessor.GetCurrentRequest().slotPrefix = "save";
  accessor.GetCurrentRequest().fileName = "user.dat";

  using tools::save_slot::DataKind;
  struct Case {
    DataKind kind;
    vrx::savedata::AccessResult result;
  };
  const Case cases[] = {{DataKind::Raw, vrx::savedata::kAccessSuccess},
                        {DataKind::Zstd, vrx::savedata::kAccessSuccess},
                        {DataKind::Empty, vrx::savedata::kAccessEmpty},
                        {DataKind::Random, vrx::savedata::kAccessFailed},
                        {DataKind::WrongContentSize, vrx::savedata::kAccessFailed},
                        {DataKind::Claims2To40, vrx::savedata::kAccessFailed},
                        {DataKind::Truncated, vrx::savedata::kAccessFailed}};
  // Fails when a data kind is added without a row here saying how it must load.
  ASSERT_EQ(std::size(cases), tools::save_slot::AllDataKinds().size());
  for (const Case& c : cases) {
    const char* name = tools::save_slot::DataKindName(c.kind);
    std::string error;
    // Each pass writes save001 again, so the load below sees the kind of this pass; that folder is
    // slot 1 under the prefix "save".
    ASSERT_TRUE(tools::save_slot::WriteSlot(root.Path(), "save001", tools::save_slot::WriteDataFile(image, c.kind),
                                            tools::save_slot::WriteDetail({}), true, &error))
        << error;
    // The filler shows whether a load touched the buffer: on a result other than success, 0xAB
    // must still be in every byte.
    std::vector<uint8_t> back(image.size(), 0xAB);
    // Works on a copy of the request, because the buffer it points to lives for one pass only.
    vrx::savedata::AccessRequest request = accessor.GetCurrentRequest();
    request.data = back.data();
    request.size = back.size();
    test::OutputCapture quiet;
    EXPECT_EQ(accessor.ExecLoad(1, request, false), c.result) << name;
    EXPECT_EQ(back, c.result == vrx::savedata::kAccessSuccess ? image : std::vector<uint8_t>(image.size(), 0xAB)) << name;
  }
}

TEST(SaveSlotWriterTest, DescriptionsAndNamesAreListedAsTheSearchReadsThem) {
  test::TempDir root;
  const std::vector<uint8_t> data = {6, 0, 0, 0};
  tools::save_slot::Detail older;
  older.year = 2024;
  older.title = "Older \"quoted\"";
  older.detail = "two\nlines";
  std::string error;
  // The slots are written out of order and one lacks the "save" prefix, so the search has to drop
  // sdmem000 and list save003 ahead of save012x. The latter also shows that a name may carry a
  // letter after its digits.
  ASSERT_TRUE(tools::save_slot::WriteSlot(root.Path(), "save012x", data, tools::save_slot::WriteDetail(older), false, &error));
  ASSERT_TRUE(tools::save_slot::WriteSlot(root.Path(), "save003", data, tools::save_slot::WriteDetail({}), true, &error));
  ASSERT_TRUE(tools::save_slot::WriteSlot(root.Path(), "sdmem000", data, tools::save_slot::WriteDetail({}), false, &error));

  vrx::savedata::AccessorWin32 accessor(root.Path().c_str());
  accessor.GetCurrentRequest().slotPrefix = "save";
  vrx::savedata::SaveDataList list;
  ASSERT_EQ(accessor.ExecSearchSaveDataDir(vrx::savedata::SlotListParam{}, list), vrx::savedata::kAccessSuccess);
  ASSERT_EQ(list.names.GetCount(), 2u);
  EXPECT_STREQ(list.names[0].CStr(), "save003");
  // This slot was written with a default Detail, so the key expected here comes from the default
  // fields.
  EXPECT_EQ(list.details[0].timeKey, 20250131235958);
  EXPECT_STREQ(list.names[1].CStr(), "save012x");
  EXPECT_STREQ(list.details[1].title.CStr(), "Older \"quoted\"");
  EXPECT_STREQ(list.details[1].detail.CStr(), "two\nlines");

  const std::vector<uint8_t> icon = tools::save_slot::TinyIcon();
  uint32_t width = 0;
  uint32_t height = 0;
  uint8_t* pixels = vrx::DecodePNG(icon.data(), icon.size(), &width, &height);
  ASSERT_NE(pixels, nullptr);
  EXPECT_EQ(width, 1u);
  EXPECT_EQ(height, 1u);
  // The decoded pixels belong to the caller and go back through the engine's own allocator.
  vrx::FreeMemory(pixels);
}

}  // namespace save_slot_writer_test
