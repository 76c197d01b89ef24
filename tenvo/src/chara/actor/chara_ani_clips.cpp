// The clips an Ani function plays, found by walking the call lists of the script image: the clip
// and attach commands it calls with literal arguments, and the functions it calls in turn. Each
// function is walked once, so self- and mutually recursive functions end the walk; a call record,
// argument or default that does not fit the image ends it with a message.
#include <cstring>

#include "chara/actor/chara_actor.h"
#include "core/debug/debug_print.h"
#include "core/script/script_file.h"
#include "core/script/script_value.h"
#include "core/templates/vrx_sorted.h"

namespace tenvo::chara {
namespace {

using vrx::script::CallArgument;
using vrx::script::CallRecord;
using vrx::script::FunctionInfo;
using vrx::script::Script;
using vrx::script::Value;

// A function with this hash is dropped at the top of Walk: it may be queued and marked as visited,
// but its calls are not read.
constexpr uint32_t kNotWalkedHash = 0x2E459153u;
constexpr uint32_t kClipPlayHash = 0x7BA1CC6Bu;
constexpr uint32_t kAttachLoadHash = 0xA929B3BFu;
// Kind values of a call record, as switched on in Walk. Kinds other than these four are passed
// over there.
constexpr uint16_t kCallByIndex = 0;
constexpr uint16_t kCallByName = 1;
constexpr uint16_t kCallByName2 = 2;
constexpr uint16_t kCallCommand = 3;
// A command call is followed when its first two literal arguments are 1 and 47; its argument 4
// (the fifth) then names the Ani function to walk next.
constexpr int32_t kFollowedGroup = 1;
constexpr int32_t kFollowedCommand = 47;
constexpr uint32_t kFollowedCommandArgument = 4;

// Callees whose arguments name clips at fixed positions.
struct ClipPositions {
  uint32_t hash;
  uint32_t count;
  uint32_t positions[4];
};
// Positions count from 0 and may lie beyond what a call passes. For the first entry, a call with
// two arguments gives positions 0 and 1 itself, while 23 and 24 come from the callee's defaults.
constexpr ClipPositions kClipCallees[] = {
    {0xE4437750u, 4, {0, 1, 23, 24}},
    {0x2E74BDD7u, 2, {0, 12}},
    {0xE56CD2E3u, 1, {0}},
    {0xC10A33B3u, 1, {0}},
};

struct FunctionKey {
  const Script* script;
  uint32_t index;
};

// Orders by script first and by index within one script. Two keys are the same function when
// neither is below the other, which is how Push spots a repeat.
bool KeyBelow(const FunctionKey& a, const FunctionKey& b) {
  return a.script != b.script ? a.script < b.script : a.index < b.index;
}

class ClipWalk {
 public:
  // Holds references, so the chara and the output record must outlive the walk. Results are
  // appended to `out`; what it already contains stays.
  ClipWalk(Actor& chara, Actor::CollectedClips& out) : chara_(chara), out_(out) {}

  // Walks from one function until every reachable function is done or the image breaks.
  void Run(Script* script, uint32_t function) {
    Push(script, function);
    while (!pending_.IsEmpty() && !broken_) {
      // The key is copied before the entry is erased, since Walk pushes onto the same array. The
      // last entry goes first: if walking A queues B and then C, C is walked next and B after it.
      const FunctionKey next = pending_[pending_.GetCount() - 1];
      pending_.Erase(pending_.end() - 1);
      Walk(const_cast<Script*>(next.script), next.index);
    }
  }

 private:
  // Queues a function not walked before; false when it was.
  void Push(Script* script, uint32_t index) {
    const FunctionKey key{script, index};
    // Binary search for the first key not below the new one. With indices {2, 5, 9} of one script,
    // key 5 gives at = 1 and is recognised as known; key 7 gives at = 2, is appended and then
    // moved there, leaving {2, 5, 7, 9}.
    const uint64_t at =
        vrx::LowerBound(visited_.GetCount(), [&](uint64_t i) { return KeyBelow(visited_[i], key); });
    if (at < visited_.GetCount() && !KeyBelow(key, visited_[at])) return;
    const uint64_t before = visited_.GetCount();
    if (visited_.PushBack(key) == before) return;
    // Restores the sorted order the next search depends on. The key enters visited_ when it is
    // queued, not when it is walked, so a function called twice before its turn is still queued
    // once.
    vrx::MoveLastTo(visited_.GetData(), visited_.GetCount(), at);
    pending_.PushBack(key);
  }

  // Ends the walk through broken_, which the loops in Run, Walk and Inspect test. Clips and
  // attaches gathered up to then stay in the output.
  void Break(const Script* script, const char* function) {
    VRX_LOG(3, kMessageClipWalkBroken, script->GetName(), function);
    broken_ = true;
  }

  // The text of a literal string, or null when the value is no string or does not lie in the image
  // (`fits` false then).
  static const char* TextOf(const Script* script, Value value, bool* fits) {
    *fits = true;
    // A value that is no string leaves `fits` true, so callers can tell a merely unusable argument
    // from a broken image, which ends the walk.
    if (!value.IsString()) return nullptr;
    const char* text = script->GetText(value);
    const auto* image = reinterpret_cast<const char*>(script->GetImage());
    if (text < image || text >= image + script->GetImageSize()) {
      *fits = false;
      return nullptr;
    }
    return text;
  }

  // Names are not checked for repeats: a clip played from two places is listed twice.
  // ForCollectedRecords stops at the first match, so its record is still handled once.
  void AddClip(const char* name) {
    vrx::StaticString<32> clip;
    clip = name;
    out_.clips.PushBack(clip);
  }

  // A literal argument of the call, or false.
  bool Literal(const Script* script, const CallRecord& record, uint32_t j, Value* out) const {
    // A failed lookup and a computed argument both return false and leave `*out` as the caller set
    // it.
    CallArgument argument{};
    if (!script->GetCallArgument(record, j, &argument) || argument.computed != 0) return false;
    *out = Value(argument.value);
    return true;
  }

  // The chara may be given as the thread-owner id or as its own chrId. Calls that name another
  // chara are recognised by Inspect but add nothing.
  bool IsThisChara(Value value) const {
    if (!value.IsInt()) return false;
    const auto id = static_cast<uint32_t>(value.GetInt());
    return id == Actor::kChrIdThreadOwner || id == chara_.chrId;
  }

  // Step 3: the recognised callees; false when the callee is none of them.
  bool Inspect(const Script* script, const char* walked, const CallRecord& record, const FunctionInfo& callee,
               const char* calleeName) {
    // Argument 0 is the chara and argument 1 the clip name. A computed value in either is logged
    // and the walk goes on; a name outside the image breaks it, even when the call is for another
    // chara.
    if (callee.nameHash == kClipPlayHash) {
      Value who(0);
      Value name(0);
      bool fits = true;
      if (!Literal(script, record, 0, &who) || !Literal(script, record, 1, &name)) {
        VRX_LOG(3, kMessageClipNotImmediate, script->GetName(), walked, calleeName);
      } else if (const char* text = TextOf(script, name, &fits); IsThisChara(who) && text != nullptr) {
        AddClip(text);
      } else if (!fits) {
        Break(script, walked);
      }
      // True means the callee has been dealt with, so Walk does not queue it and its own body is
      // not searched.
      return true;
    }
    if (callee.nameHash == kAttachLoadHash) {
      Value who(0);
      Value id(0);
      Value model(0);
      bool fits = true;
      // The chara, the id and the model must all be literal for the attach to be collected. Unlike
      // the clip case, a computed argument is passed over without a message.
      if (Literal(script, record, 0, &who) && Literal(script, record, 1, &id) && Literal(script, record, 2, &model) &&
          IsThisChara(who) && id.IsInt()) {
        if (const char* text = TextOf(script, model, &fits)) {
          Actor::CollectedClips::Attach attach;
          attach.id = id.GetInt();
          attach.model = text;
          out_.attaches.PushBack(attach);
        } else if (!fits) {
          Break(script, walked);
        }
      }
      return true;
    }
    for (const ClipPositions& callees : kClipCallees) {
      if (callee.nameHash != callees.hash) continue;
      // Tests broken_ between positions, so one text outside the image ends the list as well as
      // the walk.
      for (uint32_t k = 0; k < callees.count && !broken_; ++k) CollectAt(script, walked, record, callee, calleeName, callees.positions[k]);
      return true;
    }
    return false;
  }

  // A clip name at an argument position: the literal when the call passes it, else the callee's
  // default for that parameter.
  void CollectAt(const Script* script, const char* walked, const CallRecord& record, const FunctionInfo& callee,
                 const char* calleeName, uint32_t position) {
    bool fits = true;
    // An argument the call passes decides alone: if it is computed or no string, the message is
    // logged and the callee's default is not tried.
    if (position < record.argumentCount) {
      Value value(0);
      const char* text = Literal(script, record, position, &value) ? TextOf(script, value, &fits) : nullptr;
      if (text != nullptr) {
        AddClip(text);
      } else if (!fits) {
        Break(script, walked);
      } else {
        VRX_LOG(3, kMessageClipNotImmediate, script->GetName(), walked, calleeName);
      }
      return;
    }
    // Defaults belong to the last parameters. With 25 parameters and 5 defaults, firstDefault is
    // 20, so position 23 reads default 3, while position 1 has none and ends in the message below.
    // More defaults than parameters gives 0 instead of wrapping below zero.
    const uint32_t firstDefault = callee.paramCount >= callee.defaultCount ? callee.paramCount - callee.defaultCount : 0;
    const char* text = nullptr;
    if (position >= firstDefault && position - firstDefault < callee.defaultCount) {
      text = TextOf(script, Value(script->GetDefault(callee, position - firstDefault)), &fits);
    }
    if (text != nullptr) {
      AddClip(text);
    } else if (!fits) {
      Break(script, walked);
    } else {
      VRX_LOG(3, kMessageClipDefaultNotString, script->GetName(), walked, calleeName);
    }
  }

  // An Ani function named by a literal string argument, queued when found.
  void FollowNamed(const Script* script, const char* walked, const CallRecord& record, uint32_t j,
                   bool reportComputed) {
    Value value(0);
    bool fits = true;
    const char* name = Literal(script, record, j, &value) ? TextOf(script, value, &fits) : nullptr;
    if (!fits) {
      Break(script, walked);
      return;
    }
    // No usable name here: the argument is computed, cannot be read or is no string. The walk
    // continues, with a message if the caller asked for one.
    if (name == nullptr) {
      if (reportComputed) VRX_LOG(3, kMessageClipNotImmediate, script->GetName(), walked, "");
      return;
    }
    uint32_t index = vrx::script::kNoFunction;
    // The function may be found in another script than the caller's, which is why the queue keys
    // carry the script. An unknown name is ignored.
    if (Script* target = chara_.FindAniFunction(name, &index)) Push(target, index);
  }

  void Walk(Script* script, uint32_t function) {
    FunctionInfo info{};
    // No function name can be given yet, so the break is reported with an empty one.
    if (!script->GetFunction(function, &info)) {
      Break(script, "");
      return;
    }
    if (info.nameHash == kNotWalkedHash) return;
    const char* walked = script->GetFunctionName(function);
    for (uint32_t r = 0; r < info.callRecordCount && !broken_; ++r) {
      CallRecord record{};
      if (!script->GetCallRecord(info, r, &record)) {
        Break(script, walked);
        return;
      }
      switch (record.kind) {
        case kCallByIndex: {
          FunctionInfo callee{};
          if (!script->GetFunction(record.target, &callee)) {
            Break(script, walked);
            return;
          }
          // Inspect goes first: its recognised callees yield clips from their arguments, and the
          // rest are queued to be walked as ordinary functions.
          if (!Inspect(script, walked, record, callee, script->GetFunctionName(record.target))) Push(script, record.target);
          break;
        }
        case kCallByName:
        case kCallByName2:
          // A target already resolved to an index is queued directly, without Inspect. Without
          // one, literal argument 0 is taken as the function's name, and a computed name is
          // skipped silently.
          if (record.target != vrx::script::kNoFunction) {
            // Checked here rather than left to Walk, so that the message names the calling
            // function.
            if (record.target >= script->GetFunctionCount()) {
              Break(script, walked);
              return;
            }
            Push(script, record.target);
          } else {
            FollowNamed(script, walked, record, 0, false);
          }
          break;
        case kCallCommand: {
          Value group(0);
          Value command(0);
          if (Literal(script, record, 0, &group) && Literal(script, record, 1, &command) && group.IsInt() &&
              command.IsInt() && group.GetInt() == kFollowedGroup && command.GetInt() == kFollowedCommand) {
            // A computed function name is reported here, unlike in the call-by-name case above.
            FollowNamed(script, walked, record, kFollowedCommandArgument, true);
          }
          break;
        }
        default: break;
      }
    }
  }

  Actor& chara_;
  Actor::CollectedClips& out_;
  vrx::Array<FunctionKey> visited_;  // sorted
  // Used as a stack; its entries are already in visited_.
  vrx::Array<FunctionKey> pending_;
  bool broken_ = false;
};

}  // namespace

// Appends to `out` without clearing it; a null script leaves it untouched.
void Actor::CollectAniClips(vrx::script::Script* script, uint32_t function, CollectedClips& out) {
  if (script == nullptr) return;
  ClipWalk(*this, out).Run(script, function);
}

namespace {

// Applies `apply` to every registry record whose name was collected.
template <typename Apply>
void ForCollectedRecords(vrx::Array<Actor::ClipRecord>& clips, const Actor::CollectedClips& collected, Apply apply) {
  // The registry is the outer loop and the inner one breaks on a match, so `apply` runs at most
  // once per record even if a name was collected twice. Names without a registry record have no
  // effect.
  for (Actor::ClipRecord& record : clips) {
    for (const vrx::StaticString<32>& name : collected.clips) {
      if (std::strcmp(record.name.CStr(), name.CStr()) == 0) {
        apply(record);
        break;
      }
    }
  }
}

// Loads (or releases) the registry records and attach objects the function plays.
void ApplyAniClips(Actor& chara, const char* function, uint32_t flags, bool load) {
  // The call lists are walked anew on both load and release; the collected set is not kept between
  // them. Bit 1 of `flags` selects the clip records and bit 2 the attach objects, so 3 handles
  // both.
  uint32_t index = vrx::script::kNoFunction;
  vrx::script::Script* script = chara.FindAniFunction(function, &index);
  if (script == nullptr) return;
  Actor::CollectedClips collected;
  chara.CollectAniClips(script, index, collected);
  if ((flags & 1) != 0) {
    ForCollectedRecords(chara.clips, collected, [&chara, load](Actor::ClipRecord& record) {
      if (load) {
        chara.LoadClip(record);
      } else {
        chara.ReleaseClip(record);
      }
    });
  }
  if ((flags & 2) != 0) {
    // Unlike the clip records, attaches are handled once per collected entry, repeats included.
    for (const Actor::CollectedClips::Attach& attach : collected.attaches) {
      if (load) {
        chara.LoadAttachObject(attach.id, attach.model.CStr(), false);
      } else {
        chara.ReleaseAttachObject(attach.id);
      }
    }
  }
}

}  // namespace

void Actor::LoadAniClips(const char* function, uint32_t flags) { ApplyAniClips(*this, function, flags, true); }

void Actor::ReleaseAniClips(const char* function, uint32_t flags) { ApplyAniClips(*this, function, flags, false); }

}  // namespace tenvo::chara
