/*
 * Loads the fonts named by the asset configuration and finds glyphs in them by character code.
 * Initialize walks the configuration's list; for each element LoadGlyphTable reads the table file
 * into an Entry, the resource cache supplies the texture, and the finished Entry joins the shared
 * list. FindGlyph and GetGlyphMargin then read straight from the loaded file bytes without copying
 * records. DestroyEntry undoes both half-built and finished entries, so pointers handed out by
 * look-ups die with Finalize.
 */
#include "core/text/font.h"

#include <cstring>
#include <new>

#include "core/debug/debug_print.h"
#include "core/file/path/file_path_check.h"
#include "core/file/path/file_path_manager.h"
#include "core/file/stream/file_stream.h"
#include "core/file/json/json_impl_binary.h"
#include "core/graphics/render_resource.h"
#include "core/resource/resource_cache.h"
#include "core/resource/resource_file_reason.h"
#include "core/memory/vrx_memory.h"
#include "core/text/vrx_string.h"

namespace vrx {
namespace {

constexpr const char* kGlyphTableFormat = "%s\\common\\font\\%s.fnt";
constexpr uint32_t kGlyphCountOffset = 8;
constexpr uint32_t kDefaultSizeOffset = 12;

// Names the file and why it could not be used.
bool Unusable(const char* path, const char* reason) {
  VRX_LOG(3, "file %s is %s", path, reason);
  return false;
}

// Reads the whole glyph table of font `name` into the entry. The glyph count is taken only as
// far as the file really holds records, so that a look-up never reads past it.
bool LoadGlyphTable(const char* name, Font::Entry* entry, uint16_t* defaultSize) {
  StaticString<256> path;
  path.Format(kGlyphTableFormat, kAssetFolder, name);
  // A path cut at 255 bytes could name a different file, so it is refused before anything is
  // opened.
  if (path.GetLength() == kStaticStringCut) return false;
  FileStream stream;
  if (stream.Open(path.CStr(), kStreamModeReadBinary, kFileOpenUsePacks) != 0) {
    return Unusable(path.CStr(), DescribeFileFailure(path.CStr()));
  }
  const uint64_t size = stream.GetSize();
  // Besides rejecting short files, this keeps the fixed-offset header reads inside the buffer and
  // the subtraction of the header size below from wrapping.
  if (size < kFontHeaderSize) return Unusable(path.CStr(), size == 0 ? "empty" : "refused");
  const bool text = stream.GetMode() == kStreamModeReadText;
  auto* data = static_cast<uint8_t*>(AllocateMemory(size + (text ? 1 : 0)));
  if (data == nullptr) return false;
  if (stream.Read(data, size) != size) {
    FreeMemory(data);
    return Unusable(path.CStr(), "unreadable");
  }
  if (text) data[size] = 0;
  uint32_t count;
  std::memcpy(&count, data + kGlyphCountOffset, sizeof count);
  std::memcpy(defaultSize, data + kDefaultSizeOffset, sizeof *defaultSize);
  // The division drops a partial last record: a 100-byte file stores (100 - 40) / 24 = 2 glyphs,
  // so a header count of 5 becomes 2.
  const uint64_t stored = (size - kFontHeaderSize) / kFontGlyphSize;
  // The entry takes ownership of the buffer only after a full read; on earlier failures it holds
  // no pointer to freed memory and can still go to DestroyEntry.
  entry->fileData = data;
  entry->header = data;
  entry->glyphs = reinterpret_cast<const Font::LetterInfo*>(data + kFontHeaderSize);
  entry->glyphCount = count < stored ? count : static_cast<uint32_t>(stored);
  entry->searchStep = Font::ComputeSearchStep(entry->glyphCount);
  return true;
}

}  // namespace

Font::~Font() {
  Finalize();
  fonts_.Clear();
}

uint32_t Font::ComputeSearchStep(uint32_t count) {
  // 64 bits wide, because a count above 2^31 needs step to reach 2^32, which would wrap to 0 in 32
  // bits and loop forever. Counts 5 and 8 both stop at 8 and give 4.
  uint64_t step = 1;
  while (step < count) step <<= 1;
  return static_cast<uint32_t>(step >> 1);
}

// The result starts as failure and turns to 0 only once the "Font" list is found, so an empty list
// succeeds while a missing one fails. The first bad element ends the loop.
int32_t Font::Initialize() {
  StaticString<64> configPath;
  configPath.Format(kAssetConfigFormat, kAssetFolder);
  JSONImpl* document = new JSONImplBinary;
  if (document == nullptr) return 1;
  int32_t result = 1;
  ResourceCache* cache = ResourceCache::GetInstance();
  bool opened = false;
  const bool loaded = cache != nullptr && document->Load(configPath.CStr(), kFileOpenUsePacks, &opened) == 0;
  // A file that opened was refused for what it holds (the reader said why).
  if (cache != nullptr && !loaded) {
    Unusable(configPath.CStr(), opened ? "refused" : DescribeFileFailure(configPath.CStr()));
  }
  if (loaded) {
    const JSON list = document->Find("Font");
    if (list.IsValid()) {
      result = 0;
      const uint32_t count = document->GetCount(list);
      for (uint32_t i = 0; i < count && result == 0; ++i) {
        const JSON element = document->GetElement(list, i);
        const char* name = document->GetString(document->Find(element, "name"));
        auto* entry = new (std::nothrow) Entry;
        uint16_t defaultSize = 0;
        // The order matters: the name is checked for null and by CheckDataPath before
        // LoadGlyphTable builds a path from it.
        if (entry == nullptr || name == nullptr || !CheckDataPath(name) || !LoadGlyphTable(name, entry, &defaultSize)) {
          DestroyEntry(entry);
          result = 1;
          break;
        }
        entry->texture = cache->LoadTexture(name, 0);
        if (entry->texture == nullptr) {
          DestroyEntry(entry);
          result = 1;
          break;
        }
        // The size in the table header serves only when the configuration element gives no
        // "font_size".
        entry->fontSize = static_cast<uint32_t>(JSON::GetInt(element, "font_size", defaultSize));
        const uint64_t before = fonts_.GetCount();
        // An unchanged count means the list did not take the entry, so it is still owned here and
        // must be destroyed.
        if (fonts_.Add(entry) == before) {
          DestroyEntry(entry);
          result = 1;
        }
      }
    }
  }
  DestroyJSON(document);
  return result;
}

void Font::DestroyEntry(Entry* entry) {
  if (entry == nullptr) return;
  FreeMemory(entry->fileData);
  if (entry->texture != nullptr) {
    if (ResourceCache* cache = ResourceCache::GetInstance()) cache->Release(entry->texture);
  }
  delete entry;
}

int32_t Font::Finalize() {
  for (Entry* entry : fonts_) DestroyEntry(entry);
  fonts_.RemoveAll();
  return 0;
}

// Binary search over records sorted by code. With 5 glyphs the step is 4; to find index 3 it
// probes 4 (too high), 0, 2, then 3, while the step halves 4, 2, 1, 0. The probe at step 0 is the
// last, so a missing code ends in null.
const Font::LetterInfo* Font::FindGlyph(uint16_t code, uint32_t index) const {
  if (index >= GetFontCount()) return nullptr;
  const Entry& entry = *fonts_[index];
  const uint32_t count = entry.glyphCount;
  uint32_t step = entry.searchStep;
  uint32_t position = entry.searchStep;
  // A power-of-two step: every probe position comes from shifts, never a division.
  for (;;) {
    if (position < count && entry.glyphs[position].code == code) return &entry.glyphs[position];
    if (step == 0) return nullptr;
    // A position past the end counts as too high: with 5 glyphs, a code above the last one goes 4,
    // 8, 6, 5 and ends in null. Testing position against step keeps the unsigned subtraction from
    // wrapping at index 0.
    if (position >= count || (position >= step && entry.glyphs[position].code > code)) {
      position -= step;
    } else {
      position += step;
    }
    step >>= 1;
  }
}

int32_t Font::GetGlyphMargin() const {
  if (fonts_.IsEmpty()) return 0;
  int16_t margin = 0;
  // Every loaded file holds its whole 40-byte header.
  std::memcpy(&margin, fonts_[0]->header + kFontGlyphMarginOffset, sizeof margin);
  return margin;
}

}  // namespace vrx
