// The slot files of the desktop accessor: where each slot lives, and how its data, thumbnail
// and description are written, read, deleted and listed.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/compression/compression_zstd.h"
#include "core/debug/debug_print.h"
#include "core/file/stream/file_stream.h"
#include "core/file/json/json_impl_text.h"
#include "core/file/json/json_text_writer.h"
#include "core/graphics/render_device.h"
#include "core/savedata/win32/savedata_accessor_win32.h"
#include "core/store/store_write_batch.h"
#include "core/resource/vrx_png.h"
#include "core/text/vrx_utf8.h"
#include "platform/plat_clock.h"
#include "platform/plat_file.h"
#include "platform/plat_folder.h"

namespace vrx::savedata {
namespace {

constexpr const char* kSaveFolderName = "savedata";
// The search skips a folder with this text anywhere in its name, so a slot prefix containing it
// would hide those saves.
constexpr const char* kSystemPrefix = "sdmem";
constexpr const char* kIconFileName = "icon0.png";
constexpr const char* kDetailFileName = "detail.json";
// These limits count bytes, not characters, and apply both when a description is written and when
// it is read back.
constexpr std::size_t kTitleBytes = 127;
constexpr std::size_t kDetailBytes = 1023;

using Path = StaticString<1024>;

// Names from the request and from other applications become one folder or file of a path:
// never a separator, never a way up.
bool IsOnePathComponent(const char* name) {
  // Two dots are refused anywhere, so "a..b" fails as well as "..", while a single dot as in
  // "data.bin" passes.
  return std::strchr(name, '/') == nullptr && std::strchr(name, '\\') == nullptr && std::strstr(name, "..") == nullptr;
}

// A slot prefix may be empty, leaving just the number as the folder name. A file name may not,
// since the path would then be the folder itself.
bool CheckComponent(const char* what, const char* name, bool allowEmpty) {
  if ((name[0] != '\0' || allowEmpty) && IsOnePathComponent(name)) return true;
  VRX_LOG(3, "savedata: refused %s \"%s\": not one path component.", what, name);
  return false;
}

// Adds no separator: the folder has to end with '/'. That also lets BackUpSystemFile append ".bak"
// to a complete file path. A result too long for the buffer returns false, so a shortened path is
// not used.
bool Join(Path& out, const char* folder, const char* name) {
  out.Format("%s%s", folder, name);
  return out.GetLength() != kStaticStringCut;
}

// Cut on a whole UTF-8 character, so that the text stays valid wherever it is cut.
template <uint32_t N>
void CopyText(StaticString<N>& out, const char* text, std::size_t maxBytes) {
  char buffer[N];
  // One byte is reserved for the terminator. With a limit of 127, a three-byte character starting
  // at offset 125 would end at 128, so the copy stops after 125 bytes.
  const std::size_t length = GetUTF8PrefixLength(text != nullptr ? text : "", maxBytes < N - 1 ? maxBytes : N - 1);
  std::memcpy(buffer, text, length);
  buffer[length] = '\0';
  out = buffer;
}

int Clamp(int value, int low, int high) { return value < low ? low : (value > high ? high : value); }

// Writes the fields side by side as digits, so that comparing two keys as numbers compares their
// times: 5 March 2024, 07:08:09 gives 20240305070809. This needs fields of at most two digits
// after the year, which the clamping in ReadDetail ensures.
int64_t MakeTimeKey(int year, int month, int day, int hour, int minute, int second) {
  char text[32];
  std::snprintf(text, sizeof(text), "%d%02d%02d%02d%02d%02d", year, month, day, hour, minute, second);
  return std::strtoll(text, nullptr, 10);
}

// Null becomes an empty string, so a description without one of its texts can still be listed.
const char* GetText(const JSONImplText& document, const char* key) {
  const char* text = document.GetString(document.Find(key));
  return text != nullptr ? text : "";
}

// The description as the search lists it. The stored values are outside input: the time is
// clamped to calendar ranges (0 where a member is missing) before the key is made.
void ReadDetail(const JSONImplText& document, SaveDetail& out) {
  const JSON time = document.Find("Time");
  const int year = Clamp(JSON::GetInt(time, "year", 0), 0, 9999);
  const int month = Clamp(JSON::GetInt(time, "month", 0), 0, 12);
  const int day = Clamp(JSON::GetInt(time, "day", 0), 0, 31);
  const int hour = Clamp(JSON::GetInt(time, "hour", 0), 0, 23);
  const int minute = Clamp(JSON::GetInt(time, "minute", 0), 0, 59);
  const int second = Clamp(JSON::GetInt(time, "second", 0), 0, 60);
  CopyText(out.title, GetText(document, "title"), kTitleBytes);
  CopyText(out.subtitle, GetText(document, "subtitle"), kTitleBytes);
  CopyText(out.detail, GetText(document, "detail"), kDetailBytes);
  // Undoes the signed cast made on writing: 4294967295 is stored as -1 and comes back as
  // 4294967295.
  out.userParam = static_cast<uint32_t>(document.GetInt(document.Find("user_param")));
  out.timeKey = MakeTimeKey(year, month, day, hour, minute, second);
}

// DestroyJSON works on the base type, hence the separate pointer; the caller's own pointer is then
// cleared so that it cannot be released twice. Callers also pass null, as ReleaseSlotData does for
// slots whose detail was not loaded.
void DestroyDetail(JSONImplText*& document) {
  JSONImpl* base = document;
  DestroyJSON(base);
  document = nullptr;
}

// The "detail.json" document of a save made now; null when it cannot be built.
JSONImplText* BuildDetailDocument(const SaveDetail& detail) {
  // The stored time is the local clock at this moment; the timeKey of the passed detail is not
  // used.
  const plat::LocalTime now = plat::GetLocalTime();
  SaveDetail texts;
  CopyText(texts.title, detail.title.CStr(), kTitleBytes);
  CopyText(texts.subtitle, detail.subtitle.CStr(), kTitleBytes);
  CopyText(texts.detail, detail.detail.CStr(), kDetailBytes);
  auto* document = new JSONImplText();
  // The writers' results are added up and tested once at the end, where a nonzero sum discards the
  // whole document.
  int32_t failures = document->BeginObject("SaveDetail");
  failures += document->BeginObject("Time");
  failures += document->WriteInt("year", now.year);
  failures += document->WriteInt("month", now.month);
  failures += document->WriteInt("day", now.day);
  failures += document->WriteInt("hour", now.hour);
  failures += document->WriteInt("minute", now.minute);
  failures += document->WriteInt("second", now.second);
  failures += document->EndObject();
  failures += document->WriteString("title", texts.title.CStr());
  failures += document->WriteString("subtitle", texts.subtitle.CStr());
  failures += document->WriteString("detail", texts.detail.CStr());
  failures += document->WriteInt("user_param", static_cast<int32_t>(detail.userParam));
  failures += document->EndObject();
  if (failures != 0) DestroyDetail(document);
  return document;
}

// The whole file, when it is at most `limit` bytes.
bool ReadWholeFile(const char* path, uint64_t limit, Array<uint8_t>& out) {
  plat::File file;
  if (!file.OpenRead(path)) return false;
  const uint64_t size = file.GetSize();
  // A file of exactly the limit is still read. The size is tested before the buffer is allocated,
  // so an oversized file costs no memory.
  if (size > limit) {
    VRX_LOG(2, "savedata: %s is not read: %llu bytes, more than a save's icon (%llu)", path,
            static_cast<unsigned long long>(size), static_cast<unsigned long long>(limit));
    return false;
  }
  // A short read counts as failure, so a partly filled buffer is not decoded.
  return out.Resize(size) && file.Read(out.GetData(), static_cast<std::size_t>(size)) == size;
}

// The list is filtered without selectableOnly, the starting slot with it: a save in an
// unselectable range is shown, but the cursor does not start on it. Where ranges overlap, one
// selectable range is enough.
bool InRanges(const SlotListParam& param, int32_t slot, bool selectableOnly) {
  if (param.rangeCount == 0) return true;
  const uint32_t count = param.rangeCount < kMaxSlotRanges ? param.rangeCount : kMaxSlotRanges;
  for (uint32_t i = 0; i < count; ++i) {
    const SlotRange& range = param.ranges[i];
    if (slot >= range.first && slot <= range.last && (!selectableOnly || range.selectable != 0)) return true;
  }
  return false;
}

// Appends the value, then moves the tail up by one: inserting X at 1 into A, B, C passes through
// A, B, C, X and ends as A, X, B, C. The value must not refer to an element of the same array,
// since growing or shifting the array would change it.
template <typename T>
void InsertAt(Array<T>& array, uint64_t position, const T& value) {
  const uint64_t count = array.GetCount();
  if (array.PushBack(value) == count) return;
  // Runs from the end downwards, so that no element is overwritten before it has been moved.
  for (uint64_t i = count; i > position; --i) array[i] = array[i - 1];
  array[position] = value;
}

}  // namespace

bool AccessorWin32::GetRequestRoot(const AccessRequest& request, String& out) const {
  if (root_.GetLength() == 0) {
    VRX_LOG(3, "savedata: the saved-games folder is unavailable; nothing is read or written.");
    return false;
  }
  if (request.otherApplication.IsEmpty()) {
    out = root_;
    return true;
  }
  if (!CheckComponent("application name", request.otherApplication.CStr(), false)) return false;
  // Another application's folder lies beside this one's.
  const char* root = root_.CStr();
  // The last component of the root is exchanged for the other name: "D:/Saves/GameA" with "GameB"
  // gives "D:/Saves/GameB". The root must therefore not end with '/', or the other folder would be
  // looked for inside this one. A root without '/' has no parent to use and is refused.
  const char* slash = std::strrchr(root, '/');
  Path path;
  path.Format("%.*s/%s", static_cast<int>(slash != nullptr ? slash - root : 0), root, request.otherApplication.CStr());
  if (slash == nullptr || path.GetLength() == kStaticStringCut) return false;
  out = String(path.CStr());
  return true;
}

// Prefix "slot" and number 7 give "<root>/savedata/slot007/"; with `system` the folder is
// "sdmem007". Three digits are the minimum width, so larger numbers are written in full.
bool AccessorWin32::MakeSlotDirectoryPath(Path& out, int32_t number, bool system, const AccessRequest& request) const {
  String root;
  if (!GetRequestRoot(request, root)) return false;
  const char* prefix = system ? kSystemPrefix : request.slotPrefix.CStr();
  if (!CheckComponent("slot prefix", prefix, true)) return false;
  out.Format("%s/%s/%s%03d/", root.CStr(), kSaveFolderName, prefix, number);
  return out.GetLength() != kStaticStringCut;
}

// Works at once on the calling thread, without going through the state machine. The file keeps its
// folder and gains a suffix, so the next load of that number finds no file and starts from zeros.
bool AccessorWin32::BackUpSystemFile(int32_t fileNumber, const AccessRequest& request) {
  Path folder;
  Path dataPath;
  Path backupPath;
  if (!MakeSlotDirectoryPath(folder, fileNumber, true, request) ||
      !CheckComponent("file name", request.fileName.CStr(), false) ||
      !Join(dataPath, folder.CStr(), request.fileName.CStr()) || !Join(backupPath, dataPath.CStr(), ".bak")) {
    return false;
  }
  // A backup already there was made of an earlier unreadable file: the newer one takes its place.
  if (!plat::RenameFile(dataPath.CStr(), backupPath.CStr())) return false;
  VRX_LOG(2, "savedata: the unreadable %s is kept as %s", dataPath.CStr(), backupPath.CStr());
  return true;
}

// Formats the text into the member, because the path usually points into a local of ExecSave.
// Returning the failure code lets a caller record and return in one statement.
AccessResult AccessorWin32::WriteFailed(const char* path, const char* reason) {
  writeFailure_.Format("%s: %s", path, reason);
  return kAccessFailed;
}

namespace {

// Why a staged file was refused, in words for the log.
const char* StageFailure(plat::FileError error) {
  switch (error) {
    case plat::FileError::ReadOnly: return "the file is read-only";
    case plat::FileError::NotRegular: return "something other than a file stands there";
    // errno still has to belong to the failed call, so nothing that may change it can come between
    // that call and this one.
    default: return std::strerror(errno);
  }
}

}  // namespace

// Works in stages: build the paths and the folder, open the data's temporary, compress, describe,
// write the three temporaries, then commit them. An exit before the commits leaves the slot's old
// files in place.
AccessResult AccessorWin32::ExecSave(int32_t number, JSONImplText** detailOut, const AccessRequest& request, bool system) {
  // Declared first and so destroyed last, after the staged files below have been cleaned up.
  store::steam::FileWriteBatch batch;
  // Cleared at the start, so that an old reason does not survive into a save that succeeds.
  writeFailure_ = "";
  Path folder;
  Path dataPath;
  Path iconPath;
  Path detailPath;
  if (!MakeSlotDirectoryPath(folder, number, system, request) ||
      !CheckComponent("file name", request.fileName.CStr(), false) ||
      !Join(dataPath, folder.CStr(), request.fileName.CStr()) || !Join(iconPath, folder.CStr(), kIconFileName) ||
      !Join(detailPath, folder.CStr(), kDetailFileName)) {
    return WriteFailed(root_.GetLength() != 0 ? root_.CStr() : "(no save folder)", "the slot has no path there");
  }
  errno = 0;
  if (!plat::CreateDirectories(folder.CStr())) {
    // Kept before the checks below, which may set errno themselves.
    const int reason = errno;
    std::string bare(folder.CStr());
    // A path that ends with '/' names a directory, so a plain file in the way is looked for
    // without it.
    if (!bare.empty() && bare.back() == '/') bare.pop_back();
    const bool occupied = plat::PathExists(bare) && !plat::IsDirectory(bare);
    return WriteFailed(folder.CStr(), occupied ? "a file stands in place of the folder" : std::strerror(reason));
  }
  // The data file's temporary comes first: a slot that cannot be written fails before the long
  // compression. Everything else is made before anything is put in place, so a failure leaves
  // the old slot whole.
  plat::StagedFile data;
  plat::StagedFile icon;
  plat::StagedFile detail;
  plat::FileError error = plat::FileError::None;
  if (!data.Open(dataPath.CStr(), &error)) return WriteFailed(dataPath.CStr(), StageFailure(error));
  Array<uint8_t> frame;
  if (!Compressor::CompressZstd(request.data, request.size, compressionLevel_, frame)) {
    return WriteFailed(dataPath.CStr(), "the data could not be compressed");
  }
  JSONImplText* document = BuildDetailDocument(request.detail);
  JSONTextBuffer text;
  // The document outlives its serialisation, because on success it may be handed to the caller as
  // the slot's cached detail.
  if (document == nullptr || !SerializeJSONText(document->GetRoot(), false, &text)) {
    DestroyDetail(document);
    return WriteFailed(detailPath.CStr(), "the description could not be made");
  }

  // "detail.json" is put in place last, so a slot is only ever described once its data is there.
  const char* failed = nullptr;
  // Stops at the first failure. Without an icon that stage is passed over, and a picture already
  // in the slot stays as it is.
  if (!data.Write(frame.GetData(), frame.GetCount(), &error)) {
    failed = dataPath.CStr();
  } else if (request.icon != nullptr && !icon.Stage(iconPath.CStr(), request.icon, request.iconSize, &error)) {
    failed = iconPath.CStr();
  } else if (!detail.Stage(detailPath.CStr(), text.GetData(), text.GetSize(), &error)) {
    failed = detailPath.CStr();
  }
  // Taken at once, before releasing the document can disturb errno.
  const char* reason = failed != nullptr ? StageFailure(error) : nullptr;
  if (failed == nullptr) {
    if (!data.Commit()) {
      failed = dataPath.CStr();
    } else if (icon.IsStaged() && !icon.Commit()) {
      failed = iconPath.CStr();
    } else if (!detail.Commit()) {
      failed = detailPath.CStr();
    }
    // Set here rather than by StageFailure, as Commit reports its cause through errno alone.
    if (failed != nullptr) reason = std::strerror(errno);
  }
  if (failed != nullptr) {
    DestroyDetail(document);
    return WriteFailed(failed, reason);
  }
  // Ownership of the document passes to the caller after the one held there is destroyed; without
  // a taker it is destroyed here. A failed save returns earlier, so the caller's document then
  // stays valid.
  if (detailOut != nullptr) {
    DestroyDetail(*detailOut);
    *detailOut = document;
  } else {
    DestroyDetail(document);
  }
  return kAccessSuccess;
}

// Accepts two forms of data file: a plain image of exactly the requested size, or a zstd frame
// that expands to that size. A file that cannot be opened counts as absent, which is no data for a
// slot but success for a system file.
AccessResult AccessorWin32::ExecLoad(int32_t number, const AccessRequest& request, bool system) {
  Path folder;
  Path dataPath;
  if (!MakeSlotDirectoryPath(folder, number, system, request) ||
      !CheckComponent("file name", request.fileName.CStr(), false) ||
      !Join(dataPath, folder.CStr(), request.fileName.CStr())) {
    return kAccessFailed;
  }
  // A null buffer is acceptable only when nothing is to be copied into it.
  if (request.data == nullptr && request.size > 0) return kAccessFailed;
  plat::File file;
  if (!file.OpenRead(dataPath.CStr())) {
    if (!system) return kAccessNoData;
    // No system file yet: the caller starts from all zeros.
    if (request.size > 0) std::memset(request.data, 0, static_cast<std::size_t>(request.size));
    return kAccessSuccess;
  }
  const uint64_t fileSize = file.GetSize();
  // A frame of the expected content is at most the zstd bound; anything longer is damaged.
  const uint64_t bound = GetZstdCompressBound(request.size);
  // Taking the larger value makes sure that a plain image of the requested size is read whole too.
  const uint64_t limit = bound > request.size ? bound : request.size;
  // Caps the allocation, so a huge damaged file cannot make the buffer larger than a valid save
  // would need.
  const uint64_t toRead = fileSize < limit ? fileSize : limit;
  Array<uint8_t> bytes;
  if (!bytes.Resize(toRead) || file.Read(bytes.GetData(), static_cast<std::size_t>(toRead)) != toRead) {
    return kAccessFailed;
  }
  // An uncompressed image starts 06 00 00 00 or 00 00 00 00, never with the zstd magic.
  if (fileSize == request.size && (fileSize == 0 || !HasZstdMagic(bytes.GetData(), toRead))) {
    if (fileSize > 0) std::memcpy(request.data, bytes.GetData(), static_cast<std::size_t>(fileSize));
    return kAccessSuccess;
  }
  // Reached only when the request expects content, since an empty file for an empty request has
  // already succeeded above.
  if (fileSize == 0) return kAccessEmpty;
  Array<uint8_t> content;
  // Expands into a separate array, so a damaged frame cannot leave the caller's buffer half
  // written. The size must match exactly: 4000 bytes for a request of 4096 is a failure.
  if (!Decompressor::DecompressZstd(bytes.GetData(), toRead, request.size, content) ||
      content.GetCount() != request.size) {
    VRX_LOG(3, "Decompression failed.");
    return kAccessFailed;
  }
  VRX_LOG(0, "Decompression succeeded.");
  std::memcpy(request.data, content.GetData(), static_cast<std::size_t>(request.size));
  return kAccessSuccess;
}

// Judged by the outcome: the results of the single removals are not examined, and the slot counts
// as deleted once its folder is gone. A slot that had no folder is therefore a success.
AccessResult AccessorWin32::ExecDelete(int32_t slot) {
  Path folder;
  if (!MakeSlotDirectoryPath(folder, slot, false, request_)) return kAccessFailed;
  if (!plat::IsDirectory(folder.CStr())) return kAccessSuccess;
  std::vector<plat::DirectoryEntry> entries;
  if (plat::ListDirectory(folder.CStr(), &entries)) {
    for (const plat::DirectoryEntry& entry : entries) {
      // Subfolders are not entered. One inside the slot keeps the folder from being removed, and
      // the delete then reports failure.
      if (!entry.isDirectory) plat::RemoveFile(std::string(folder.CStr()) + entry.name);
    }
  }
  plat::RemoveEmptyDirectory(folder.CStr());
  if (plat::IsDirectory(folder.CStr())) {
    VRX_LOG(3, "savedata: %s could not be removed.", folder.CStr());
    return kAccessFailed;
  }
  return kAccessSuccess;
}

// Lists the saves that have a readable description, sorted as they are inserted, then picks the
// starting slot and optionally regroups the list by range. Runs on a worker from both of its
// states.
AccessResult AccessorWin32::ExecSearchSaveDataDir(const SlotListParam& param, SaveDataList& list) {
  // Cleared before the first possible failure, so an early return leaves an empty list instead of
  // the previous one.
  list.names.Clear();
  list.details.Clear();
  list.initialSlot = -1;
  String root;
  if (!GetRequestRoot(request_, root)) return kAccessFailed;
  Path saveFolder;
  saveFolder.Format("%s/%s", root.CStr(), kSaveFolderName);
  if (saveFolder.GetLength() == kStaticStringCut || !plat::IsDirectory(saveFolder.CStr())) return kAccessNoData;
  std::vector<plat::DirectoryEntry> entries;
  errno = 0;
  if (!plat::ListDirectory(saveFolder.CStr(), &entries)) {
    VRX_LOG(3, "ExecSearchSaveDataDir threw an exception %s.: %s", "filesystem_error", std::strerror(errno));
    return kAccessNoData;
  }

  for (const plat::DirectoryEntry& entry : entries) {
    // The limit counts saves already accepted, not folders looked at.
    if (list.names.GetCount() >= param.maxEntries) break;
    if (!entry.isDirectory || entry.name.find(kSystemPrefix) != std::string::npos) continue;
    const int32_t slot = ParseSlotNumber(entry.name.c_str());
    // The upper bound matters beyond the list, as slot numbers index the accessor's table.
    if (slot < 0 || slot >= kSlotCount || !InRanges(param, slot, false)) continue;
    Path detailPath;
    detailPath.Format("%s/%s/%s", saveFolder.CStr(), entry.name.c_str(), kDetailFileName);
    JSONImplText document;
    // A folder without a readable description is passed over. ExecSave commits that file last, so
    // a slot whose first save was interrupted is not listed.
    if (detailPath.GetLength() == kStaticStringCut || document.Load(detailPath.CStr(), kFileOpenRawPath) != 0) continue;
    SaveDetail detail;
    ReadDetail(document, detail);
    const StaticString<32> name(entry.name.c_str());

    // Before the first element whose order against the new one differs from the direction:
    // equal values keep the order they were visited in when descending.
    uint64_t position = list.names.GetCount();
    // Descending, with times 30 and 10 in the list, a new 20 passes 30 and stops at 10, giving 30,
    // 20, 10. Ascending, it passes 10 and stops at 30. An equal time stops an ascending insertion,
    // so there the later visited save comes first.
    for (uint64_t i = 0; i < list.names.GetCount(); ++i) {
      bool sortsBefore = false;
      // With another sort key sortsBefore stays false: descending then appends in the order
      // visited, and ascending puts each new save in front.
      if (param.sortKey == 1) {
        sortsBefore = list.details[i].timeKey < detail.timeKey;
      } else if (param.sortKey == 0 || param.sortKey == 2) {
        sortsBefore = std::strcmp(list.names[i].CStr(), name.CStr()) < 0;
      }
      if (sortsBefore != (param.ascending != 0)) {
        position = i;
        break;
      }
    }
    // Both arrays take the same position, because names[i] and details[i] have to describe the
    // same save.
    InsertAt(list.names, position, name);
    InsertAt(list.details, position, detail);
  }

  // Chosen while the list is still in sort order; after the regrouping, the first selectable save
  // could be a different one.
  ChooseInitialSlot(param, list);
  if (param.groupByRanges != 0 && param.rangeCount > 0) {
    SaveDataList grouped;
    const uint32_t count = param.rangeCount < kMaxSlotRanges ? param.rangeCount : kMaxSlotRanges;
    // The ranges lead, and the sort order holds within each one. Ranges 10 to 19 and 0 to 9 turn
    // slots 3, 12, 5, 11 into 12, 11, 3, 5. A slot covered by two ranges is listed twice.
    for (uint32_t r = 0; r < count; ++r) {
      for (uint64_t i = 0; i < list.names.GetCount(); ++i) {
        const int32_t slot = ParseSlotNumber(list.names[i].CStr());
        if (slot >= param.ranges[r].first && slot <= param.ranges[r].last) {
          grouped.names.PushBack(list.names[i]);
          grouped.details.PushBack(list.details[i]);
        }
      }
    }
    list.names = std::move(grouped.names);
    list.details = std::move(grouped.details);
  }
  return kAccessSuccess;
}

// Expects initialSlot to be -1 on entry, as the search sets it, and leaves it so when the list
// holds no selectable save.
void AccessorWin32::ChooseInitialSlot(const SlotListParam& param, SaveDataList& list) const {
  const uint32_t rangeCount = param.rangeCount < kMaxSlotRanges ? param.rangeCount : kMaxSlotRanges;
  // With nothing saved, the lowest first slot of the ranges is taken, whatever their order: 20 to
  // 29 and 10 to 19 start on 10. Without ranges it is slot 0.
  if (list.names.IsEmpty()) {
    int32_t first = 0;
    for (uint32_t r = 0; r < rangeCount; ++r) {
      if (r == 0 || param.ranges[r].first < first) first = param.ranges[r].first;
    }
    list.initialSlot = first;
    return;
  }
  // Looks for the first free slot. If the ranges hold none, the choice falls through to the first
  // selectable save at the end.
  if (param.initialSlotRule == 2 && dialogMode_ == 1) {
    // Filled from the list, so a slot that the search left out counts as free.
    bool taken[kSlotCount] = {};
    for (const StaticString<32>& name : list.names) {
      const int32_t slot = ParseSlotNumber(name.CStr());
      if (slot >= 0 && slot < kSlotCount) taken[slot] = true;
    }
    // A copy, because the ranges may have to be sorted and the parameter is the caller's.
    SlotRange ranges[kMaxSlotRanges];
    uint32_t count = rangeCount;
    for (uint32_t r = 0; r < count; ++r) ranges[r] = param.ranges[r];
    if (count == 0) {
      // Without ranges one is made up from the list's limit: maxEntries 10 gives slots 0 to 9.
      ranges[0] = SlotRange{0, static_cast<int32_t>(param.maxEntries) - 1, 1};
      count = 1;
    } else if (param.groupByRanges == 0) {
      // By first slot; equal firsts keep their given order.
      for (uint32_t i = 1; i < count; ++i) {
        // The strict comparison is what keeps equal firsts in place. Ranges starting at 20, 0 and
        // 10 end up as 0, 10, 20.
        for (uint32_t j = i; j > 0 && ranges[j].first < ranges[j - 1].first; --j) {
          const SlotRange swap = ranges[j];
          ranges[j] = ranges[j - 1];
          ranges[j - 1] = swap;
        }
      }
    }
    for (uint32_t r = 0; r < count; ++r) {
      // The bounds come from the caller and index `taken`, so they are cut to the table first; a
      // range wholly outside it gives an empty loop.
      const int32_t first = ranges[r].first < 0 ? 0 : ranges[r].first;
      const int32_t last = ranges[r].last >= kSlotCount ? kSlotCount - 1 : ranges[r].last;
      for (int32_t slot = first; slot <= last; ++slot) {
        if (!taken[slot]) {
          list.initialSlot = slot;
          return;
        }
      }
    }
  }
  if (param.initialSlotRule == 1) {
    int64_t newest = 0;
    for (uint64_t i = 0; i < list.names.GetCount(); ++i) {
      const int32_t slot = ParseSlotNumber(list.names[i].CStr());
      // The first selectable save is accepted whatever its time, even a key of 0 from a
      // description without one. Later ones must be strictly newer, so on a tie the save earlier
      // in the list stays.
      if (InRanges(param, slot, true) && (list.initialSlot < 0 || list.details[i].timeKey > newest)) {
        newest = list.details[i].timeKey;
        list.initialSlot = slot;
      }
    }
    return;
  }
  // The list is already sorted, so this takes the first selectable save in display order.
  for (uint64_t i = 0; i < list.names.GetCount(); ++i) {
    const int32_t slot = ParseSlotNumber(list.names[i].CStr());
    if (InRanges(param, slot, true)) {
      list.initialSlot = slot;
      return;
    }
  }
}

// Reads and decodes the pictures on the calling thread. It releases the old thumbnails itself, so
// the views must have let go of them beforehand.
void AccessorWin32::LoadSlotIcons() {
  for (int32_t slot = 0; slot < kSlotCount; ++slot) {
    Path folder;
    Path iconPath;
    // Root and prefix are the same for all slots, so when no path can be made for one, the loop
    // ends instead of logging the same refusal again for the rest.
    if (!MakeSlotDirectoryPath(folder, slot, false, request_) || !Join(iconPath, folder.CStr(), kIconFileName)) return;
    SlotEntry& entry = slots_[static_cast<uint64_t>(slot)];
    ReleaseAndClear(entry.thumbnail);
    Array<uint8_t> png;
    if (ReadWholeFile(iconPath.CStr(), kMaxSlotIconBytes, png)) entry.thumbnail = DecodePNGToTexture(png.GetData(), png.GetCount());
  }
}

// The returned document belongs to the slot's entry. It stays valid until a save or delete of that
// slot, or ReleaseSlotData, destroys it.
const JSONImplText* AccessorWin32::LoadSaveDetail(int32_t slot) {
  if (slot < 0 || slot >= kSlotCount) return nullptr;
  SlotEntry& entry = slots_[static_cast<uint64_t>(slot)];
  if (entry.detailLoaded) return entry.detail;
  // Set before the attempt, so a slot without a readable file is not tried again each time the
  // cursor reaches it.
  entry.detailLoaded = true;
  Path folder;
  Path detailPath;
  if (!MakeSlotDirectoryPath(folder, slot, false, request_) || !Join(detailPath, folder.CStr(), kDetailFileName)) {
    return nullptr;
  }
  auto* document = new JSONImplText();
  // DestroyDetail also sets the pointer to null, so a failed load is stored and returned as null.
  if (document->Load(detailPath.CStr(), kFileOpenRawPath) != 0) DestroyDetail(document);
  entry.detail = document;
  return document;
}

void AccessorWin32::ReadSaveDetail(const JSONImplText& document, SaveDetail& out) { ReadDetail(document, out); }

// Returns the slot table to its unloaded state for the next dialog. It runs before a dialog is
// built, after one has finished, and on destruction.
void AccessorWin32::ReleaseSlotData() {
  // The views let go of the pictures before they are released.
  dialog_.Reset();
  grid_.Release();
  useGrid_ = false;
  for (SlotEntry& entry : slots_) {
    ReleaseAndClear(entry.thumbnail);
    DestroyDetail(entry.detail);
    // Makes the next dialog read the descriptions from disk again, as saves may have changed them
    // in between.
    entry.detailLoaded = false;
  }
  // Kept apart from the slots because one picture stands for every new save; the views were handed
  // it too, so it also goes after their reset.
  ReleaseAndClear(newDataIcon_);
}

}  // namespace vrx::savedata
