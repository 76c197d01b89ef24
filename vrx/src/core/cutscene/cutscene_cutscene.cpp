/*
 * Reads a binary JSON file into heap-allocated timelines and frees them again. Each load appends
 * to what is held, and the JSON document lives only for the duration of the call. A timeline
 * belongs to the list only once Add has stored it.
 */
#include "core/cutscene/cutscene_cutscene.h"

#include <new>

#include "core/debug/debug_print.h"
#include "core/file/stream/file_stream.h"
#include "core/file/json/json_impl_binary.h"

namespace vrx::cutscene {
namespace {

// A new timeline's length until its file gives one.
constexpr float kDefaultTimeLength = 10.0f;

}  // namespace

Cutscene::~Cutscene() { Clear(); }

void Cutscene::Clear() {
  // Tracks die with their timelines, so whoever lists them, as the player does, must unbind them
  // before and drop its pointers.
  for (sequence::Timeline* timeline : timelines_) delete timeline;
  timelines_.Clear();
}

bool Cutscene::Load(const char* path) {
  JSONImpl* document = new JSONImplBinary;
  if (document == nullptr || document->Load(path, kFileOpenUsePacks) != 0) {
    VRX_LOG(3, "カットシーンのロードに失敗しました(%s)", path);
    DestroyJSON(document);
    return false;
  }
  VRX_LOG(0, "Load Cutscene: \"%s\"", path);
  const JSON root = document->Find("Cutscene");
  const JSON list = root.IsValid() ? document->Find(root, "Timeline") : JSON{};
  const uint32_t count = list.IsValid() && document->GetType(list) == kJSONTypeArray ? document->GetCount(list) : 0;
  for (uint32_t i = 0; i < count; ++i) {
    auto* timeline = new (std::nothrow) sequence::Timeline;
    if (timeline == nullptr) break;
    timeline->timeLength = kDefaultTimeLength;
    timeline->Load(document->GetElement(list, i));
    const uint64_t before = timelines_.GetCount();
    // An unchanged count means the list did not take the pointer, and nobody else would delete it.
    if (timelines_.Add(timeline) == before) {
      VRX_LOG(3, "Cutscene: no memory for timeline %u", i);
      delete timeline;
    }
  }
  DestroyJSON(document);
  return true;
}

}  // namespace vrx::cutscene
