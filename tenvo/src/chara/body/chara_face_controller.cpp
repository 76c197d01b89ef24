/*
 * Drives the face of a chara from short codes: parts turn command text into pose numbers, and
 * poses become clip weights, attached effect models, eye scale or cheek and highlight state.
 * OnFaceCode and SetAutoFace give a part its command; Update advances the part's player and passes
 * the stepped value to SetPose, which may pass it on to other parts. Bracketed "auto" commands
 * come back through OnCommand, which looks up the real command in the face table or marks the part
 * as automatic. The parts share the controller's lip-sync flags, eye scale and eye modes, and they
 * reach each other through its parts array. UpdateEyeLook and UpdateEyes work beside the players,
 * the first weighting the eyeball poses from the look direction and the second scaling and shaking
 * the eye nodes.
 */
#include "chara/body/chara_face_controller.h"

#include <cmath>
#include <cstdio>

#include "chara/actor/chara_actor.h"
#include "chara/model/chara_attach_object.h"
#include "chara/actor/chara_links.h"
#include "chara/body/chara_look_ik_controller.h"
#include "chara/model/chara_shared_resources.h"
#include "core/audio/engine/audio.h"
#include "core/debug/debug_print.h"
#include "core/graphics/model/model.h"
#include "core/graphics/model/model_animation.h"
#include "core/graphics/model/model_instance.h"
#include "core/graphics/model/dag_node.h"
#include "core/graphics/model/model_look_ik.h"
#include "core/resource/resource_cache.h"
#include "core/script/script_file.h"
#include "core/script/script_value.h"
#include "core/math/vrx_random.h"
#include "datatable/chara/datatable_chara.h"
#include "datatable/manager/datatable_manager.h"

namespace tenvo::chara {
namespace {

// The letters of face strings, by part type.
constexpr char kFaceLetters[kFacePartCount + 1] = "BSEeLlGgMHPTt";

// Pose clips: "<prefix>_<frame>" for each frame of the range; the mouth's frames come from the
// face table's mouth patterns instead.
struct PoseRange {
  const char* prefix;
  int32_t first;
  int32_t last;
};
// Indexed by part type. An empty prefix means the part builds no clips; a range such as 10 to 19
// gives ten poses, numbered from 0.
constexpr PoseRange kPoseRanges[kFacePartCount] = {
    {"EyeBall", 10, 19}, {"", 0, 0},           {"", 0, 0},           {"", 0, 0},  {"EyeLideL", 30, 42},
    {"EyeLideR", 70, 82}, {"EyeBrowL", 110, 118}, {"EyeBrowR", 130, 138}, {"Mouse", 0, 0}, {"", 0, 0},
    {"", 0, 0},          {"", 0, 0},           {"", 0, 0},
};
constexpr int32_t kMouthFirstFrame = 150;
constexpr float kFacePoseFramesPerSecond = 30.0f;
// Raised in the owner's partSetDirty when the cheek index changes.
constexpr uint32_t kPartSetCheek = 0x10;
// The attach ids of the face's effect models.
constexpr int32_t kFirstFaceAttachId = 200;
constexpr int32_t kLastFaceAttachId = 219;
constexpr int32_t kCheekCount = 6;
// Below this voice level the mouth of a speaking chara waits.
constexpr float kLipSyncQuietDb = -18.0f;
constexpr float kEyeScaleTime = 0.1f;
constexpr float kMaxScaledWeight = 10000.0f;

const datatable::FaceAnimeTable* FaceTable() {
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  return tables != nullptr ? tables->GetFaceAnimeTable() : nullptr;
}

uint16_t CharaId(const Actor* owner) { return owner != nullptr ? static_cast<uint16_t>(owner->chrId) : 0; }

}  // namespace

// ---- The controller -----------------------------------------------------------------------------

FaceController::FaceController(Actor* owner_, vrx::Model* faceModel_) : owner(owner_), faceModel(faceModel_) {
  onFaceCode = [this](int letter, const char* text, bool automatic) { OnFaceCode(letter, text, automatic); };
  eyeScaleTween.Set(1.0f);
  // The parts are built before the node lookup, so a chara without a model root still has its full
  // set of parts and merely lacks eye and highlight nodes.
  for (int32_t type = 0; type < kFacePartCount; ++type) parts[type] = new PartController(this, faceModel, type);
  vrx::DAGNode* root = owner != nullptr && owner->modelInstance != nullptr ? owner->modelInstance->GetRoot() : nullptr;
  if (root == nullptr) return;
  for (const char* name : {"Left_eye", "Right_eye"}) {
    if (vrx::DAGNode* node = root->Find(name)) eyeNodes[eyeNodeCount++] = node;
  }
  for (const char* name : {"L_highlight", "R_highlight"}) {
    if (vrx::DAGNode* node = root->Find(name)) highlightNodes[highlightNodeCount++] = node;
  }
}

FaceController::~FaceController() {
  for (PartController*& part : parts) {
    delete part;
    part = nullptr;
  }
  // The controller gives up its hold on the face model through the cache and does not delete it.
  if (faceModel != nullptr) {
    if (vrx::ResourceCache* cache = vrx::ResourceCache::GetInstance()) cache->Release(faceModel);
  }
}

// The position of the letter in kFaceLetters is the part type: 'M' stands at index 8, the row of
// the "Mouse" clips. A null text or an unknown letter changes nothing. Before the new command is
// set, parts that drive the same features are cleared: an eye preset clears the eyelid and eyebrow
// of its side, and an eyelid or eyebrow clears the preset of its side, as a preset poses both of
// them.
void FaceController::OnFaceCode(int letter, const char* text, bool automatic) {
  if (text == nullptr || letter <= 0 || letter > 0x7F) return;
  int32_t type = 0;
  while (type < kFacePartCount && kFaceLetters[type] != letter) ++type;
  if (type == kFacePartCount) return;
  switch (letter) {
    case 'E':
      parts[kFaceEyelidLeft]->ClearCommand();
      parts[kFaceEyebrowLeft]->ClearCommand();
      break;
    case 'e':
      parts[kFaceEyelidRight]->ClearCommand();
      parts[kFaceEyebrowRight]->ClearCommand();
      break;
    case 'L':
    case 'G':
      parts[kFaceEyePreset]->ClearCommand();
      break;
    case 'l':
    case 'g':
      parts[kFaceEyePresetRight]->ClearCommand();
      break;
    default:
      break;
  }
  // An automatic code is one character, so the rest of the text is ignored here.
  if (automatic) {
    parts[type]->SetAutoCommand(text[0]);
  } else {
    parts[type]->SetCommand(text);
  }
}

// Reads up to three codes, in the order eye preset, mouth, eyeball, and returns the place after
// the last one used. For "3127" the preset gets '3', the mouth '1' and the eyeball '2', and the
// result points at "7".
const char* FaceController::SetAutoFace(const char* codes) {
  if (codes == nullptr) return nullptr;
  parts[kFaceEyelidLeft]->ClearCommand();
  parts[kFaceEyebrowLeft]->ClearCommand();
  parts[kFaceEyelidRight]->ClearCommand();
  parts[kFaceEyebrowRight]->ClearCommand();
  const int32_t order[3] = {kFaceEyePreset, kFaceMouth, kFaceEyeBall};
  const char* at = codes;
  // A shorter text gives only the codes it holds.
  for (int32_t type : order) {
    if (*at == '\0') break;
    parts[type]->SetAutoCommand(*at++);
  }
  return at;
}

void FaceController::SetDefaultFace() {
  for (PartController* part : parts) part->ClearCommand();
  // Setting the tween to its own current value stops a running scale change where it stands; the
  // eyes do not jump back to 1.
  eyeScaleTween.Set(eyeScaleTween.current);
  // A zero amplitude is what switches the jitter off in UpdateEyes.
  jitterAmplitude = vrx::Vector2();
  jitterInterval = vrx::Vector2();
  lipSync = false;
  lipSyncStart = false;
  PartController* mouth = parts[kFaceMouth];
  if (mouth->autoMode) mouth->SetAutoCommand(static_cast<char>(mouth->codeChar));
  if (owner != nullptr) owner->RunAniScriptFunction("DefaultFace", false);
}

void FaceController::BeginLipSync() {
  lipSync = true;
  // Lets the first mouth step through even while the voice is still quiet; Update lowers it once
  // that step has set a pose.
  lipSyncStart = true;
  if (parts[kFaceMouth]->autoMode) parts[kFaceMouth]->StartAutoMouth();
}

// With lipSync down, the "[autoM...]" command set here resolves in OnCommand to the lone code
// character, so the mouth goes back to a single pose instead of the table's talking command.
void FaceController::EndLipSync() {
  lipSync = false;
  PartController* mouth = parts[kFaceMouth];
  if (mouth->autoMode) mouth->SetAutoCommand(static_cast<char>(mouth->codeChar));
}

// Spreads a look direction over the eyeball poses. Pose 0 looks straight ahead and the poses from
// 1 up lie 45 degrees apart on a circle; the length d of (x, y) says how far to leave pose 0. With
// c = 3.25 and d = 0.8, pose 0 gets 0.2, pose 3 gets 0.6 and pose 4 gets 0.2, which add up to 1.
void FaceController::ApplyEyeLook(float x, float y) {
  PartController* eyes = parts[kFaceEyeBall];
  const float d = std::sqrt(x * x + y * y);
  int32_t below = -1;
  int32_t above = -1;
  float c = 0.0f;
  if (d > 0.0f) {
    // atan2 plus pi covers 0 to 2 pi, so c runs from 1 to 9, where 9 is the same direction as 1.
    // For x = 0.5, y = 0 the angle is -pi/2 and c is 3.
    c = (std::atan2(-x, -y) + vrx::kPi) / (2.0f * vrx::kPi) * 8.0f + 1.0f;
    below = static_cast<int32_t>(std::floor(c));
    above = static_cast<int32_t>(std::ceil(c));
  }
  eyes->SetClipWeight(0, 1.0f - d, eyeBlendTime);
  if (below >= 0 && below != above) {
    eyes->SetClipWeight(below, (static_cast<float>(above) - c) * d, eyeBlendTime);
    eyes->SetClipWeight(above, (1.0f - (static_cast<float>(above) - c)) * d, eyeBlendTime);
  } else if (above >= 0) {
    // c fell exactly on a pose, which takes the whole of d by itself.
    eyes->SetClipWeight(above, d, eyeBlendTime);
  }
  const int32_t count = eyes->GetPoseCount();
  for (int32_t pose = 1; pose < count; ++pose) {
    if (pose != below && pose != above) eyes->SetClipWeight(pose, 0.0f, eyeBlendTime);
  }
  if (eyeBlendTime <= 0.0f) {
    // An instant change shows in this frame's pose.
    vrx::ModelInstance* instance = owner != nullptr ? owner->modelInstance : nullptr;
    if (instance != nullptr && instance->GetAnimation() != nullptr) instance->GetAnimation()->Update(0.0f);
    // An instant change holds for one call; later looks blend over 0.1 again.
    eyeBlendTime = 0.1f;
  }
}

void FaceController::UpdateEyeLook() {
  const LookIKController* look = owner != nullptr ? owner->lookIK : nullptr;
  // The look moves the eyes only while the eyeball part is in automatic mode; a plain eyeball
  // command keeps its own weights.
  if (!parts[kFaceEyeBall]->autoMode || look == nullptr) return;
  if (!look->active) {
    // A zero direction has d = 0, so the weight goes back to pose 0 and the others fade out.
    ApplyEyeLook(0.0f, 0.0f);
    return;
  }
  const vmath::Vector3 direction = look->solver->GetLocalLookDirection();
  ApplyEyeLook(direction.x, direction.y);
}

void FaceController::CopyFrom(const FaceController& other) {
  for (int32_t type = 0; type < kFacePartCount; ++type) {
    PartController* part = parts[type];
    // Automatic eyeball weights come from the other chara's own look, so they are not copied; the
    // eyes go to pose 0 over 0.1 instead.
    if (type == kFaceEyeBall && other.parts[type]->autoMode) {
      const int32_t count = static_cast<int32_t>(part->clipCount);
      for (int32_t pose = 0; pose < count; ++pose) part->SetClipWeight(pose, pose == 0 ? 1.0f : 0.0f, 0.1f);
      continue;
    }
    part->CopyClipStates(*other.parts[type]);
  }
  eyeScaleTween.Set(other.eyeScaleTween.current);
  highlightVisibility = other.highlightVisibility;
  eyeMode = other.eyeMode;
  highlightMode = other.highlightMode;
  // A step of no time puts the copied scale and highlight state on the nodes without advancing the
  // tweens.
  UpdateEyes(0.0f);
  // The face's effect models show where and how the owner's do.
  if (owner != nullptr && other.owner != nullptr) {
    for (int32_t id = kFirstFaceAttachId; id <= kLastFaceAttachId + 1; ++id) {
      AttachObject* mine = owner->FindAttachObject(id);
      const AttachObject* theirs = other.owner->FindAttachObject(id);
      if (mine == nullptr || theirs == nullptr) continue;
      mine->offsetMatrix = theirs->offsetMatrix;
      mine->colorTween.Set(theirs->colorTween.current);
    }
  }
  if (other.cheek >= 0 && other.cheek < kCheekCount && other.cheek != cheek) {
    if (owner != nullptr) owner->partSetDirty |= kPartSetCheek;
    cheek = other.cheek;
  }
}

// Makes sure the effect model is attached, then calls the named script function with the attach id
// as its one argument. The call is made even when the object was already there. The function is
// sought through the script link first and then in the owner's ani script; if neither has it, the
// object stays attached and a message is logged.
void FaceController::AttachFaceObject(int32_t attachId, const char* function) {
  if (owner == nullptr) return;
  if (owner->FindAttachObject(attachId) == nullptr) {
    const SharedCharaResources* shared = GetSharedCharaResources();
    vrx::Model* model = shared != nullptr ? shared->GetEffectModel(attachId) : nullptr;
    if (owner->AddAttachObject(attachId, model) == nullptr) return;
  }
  const char* name = function != nullptr ? function : "";
  const ScriptLink& link = GetScriptLink();
  uint32_t index = vrx::script::kNoFunction;
  vrx::script::Script* script =
      link.findFunction != nullptr ? link.findFunction(name, owner->scriptThreads[Actor::THREAD_0], &index) : nullptr;
  if (script == nullptr && owner->aniScript != nullptr) {
    index = owner->aniScript->FindFunctionIndex(name);
    if (index != vrx::script::kNoFunction) script = owner->aniScript;
  }
  if (script == nullptr) {
    VRX_LOG(3, kMessageFaceFunctionMissing, name);
    return;
  }
  if (link.callSync == nullptr) {
    ReportMissingLink("script call");
    return;
  }
  const uint32_t argument = vrx::script::Value::FromInt(attachId).GetWord();
  link.callSync(owner, script, index, &argument, 1);
}

// Scales and shakes the eye nodes, then scales the highlights. World matrices are rebuilt from the
// parents' current ones, so the parents must be up to date for the frame before this runs. The eye
// scale tween advances only in the first block, while the highlights read its current value.
void FaceController::UpdateEyes(float dt) {
  if (eyeMode == 1 || eyeMode == 2) {
    eyeScaleTween.Update(dt);
    const bool jittering = jitterAmplitude.x != 0.0f || jitterAmplitude.y != 0.0f;
    if (jittering) {
      // A new random offset is drawn when the last move has ended. Random values lie in [0, 1), so
      // the offset stays within plus or minus the amplitude: amplitude 0.2 and a draw of 0.75 give
      // 0.1. The draws go to duration, then y, then x; another order would change the motion that
      // a given random sequence produces.
      if (jitterTween.IsFinished()) {
        const float r1 = vrx::HashRandom();
        const float r2 = vrx::HashRandom();
        const float r3 = vrx::HashRandom();
        const float duration = r1 * (jitterInterval.y - jitterInterval.x) + jitterInterval.x;
        const vrx::Vector2 offset(r3 * 2.0f * jitterAmplitude.x - jitterAmplitude.x,
                                  r2 * 2.0f * jitterAmplitude.y - jitterAmplitude.y);
        // A move of no time jumps (the tween reaches its target at once).
        jitterTween.Start(offset, duration, vrx::kEasingQuadraticOut);
      }
      jitterTween.Update(dt);
    }
    for (uint32_t i = 0; i < eyeNodeCount; ++i) {
      vrx::DAGNode* node = eyeNodes[i];
      node->transform.scale = vmath::Vector3(eyeScaleTween.current);
      const vrx::DAGNode* parent = node->GetParent();
      // This is a copy, so the shift along the parent's x and y axes moves the eye and leaves the
      // parent's matrix as it was.
      vmath::Matrix4 base = parent != nullptr ? parent->transform.worldMatrix : vmath::Matrix4::Identity();
      if (jittering) {
        const vrx::Vector2 shift = jitterTween.current;
        const vmath::Vector3 moved = base.col[3].GetXYZ() + base.col[0].GetXYZ() * shift.x + base.col[1].GetXYZ() * shift.y;
        base.col[3] = vmath::Vector4(moved, base.col[3].w);
      }
      node->transform.UpdateWorldMatrix(&base, true);
    }
  }
  if (highlightMode == 2) {
    for (uint32_t i = 0; i < highlightNodeCount; ++i) {
      vrx::DAGNode* node = highlightNodes[i];
      // Visibility is 1 or 0 after a highlight command, so a hidden highlight is one scaled to
      // nothing; a visible one follows the eye scale.
      node->transform.scale = vmath::Vector3(highlightVisibility * eyeScaleTween.current);
      const vrx::DAGNode* parent = node->GetParent();
      node->transform.UpdateWorldMatrix(parent != nullptr ? &parent->transform.worldMatrix : nullptr, true);
    }
  }
}

void FaceController::SetEyeScale(uint8_t preset, int32_t weightMode) {
  const datatable::FaceAnimeTable* table = FaceTable();
  const datatable::EyeScaleData* row = table != nullptr ? table->FindEyeScale(CharaId(owner), preset) : nullptr;
  // A preset with no row in the table eases the eyes back to scale 1.
  eyeScaleTween.Start(row != nullptr ? row->scale : 1.0f, kEyeScaleTime, vrx::kEasingLinear);
  // The weight mode of the calling part also decides whether UpdateEyes touches the eye nodes at
  // all.
  eyeMode = weightMode;
}

// ---- A part ----------------------------------------------------------------------------------

FaceController::PartController::PartController(FaceController* controller_, vrx::Model* faceModel, int32_t type_)
    : controller(controller_), type(type_) {
  // The handler that SetCommand gives the player, through which "auto" commands return to
  // OnCommand.
  onCommand = [this](const char* text) { return OnCommand(text); };
  const PoseRange& range = kPoseRanges[type];
  if (range.prefix[0] == '\0') return;
  vrx::ModelAnimation* animation = Animation();
  vrx::ModelInstance* instance = controller->owner != nullptr ? controller->owner->modelInstance : nullptr;
  const vrx::AnimationCurveSet* curves = faceModel != nullptr ? faceModel->GetCurveSet() : nullptr;
  const datatable::FaceAnimeTable* table = FaceTable();
  uint32_t poses = static_cast<uint32_t>(range.last - range.first + 1);
  if (type == kFaceMouth) poses = table != nullptr ? table->GetMouthPatternCount() : 0;
  for (uint32_t pose = 0; pose < poses && clipCount < kMaxPoses; ++pose) {
    int32_t frame = range.first + static_cast<int32_t>(pose);
    int32_t number = frame;
    if (type == kFaceMouth) {
      // A mouth clip is named by its pattern index but timed by the table. Pattern 3 with a frame
      // offset of 7 is called "Mouse_3" and shows frame 157.
      frame = kMouthFirstFrame + table->GetMouthFrameOffset(pose);
      number = static_cast<int32_t>(pose);
    }
    char name[32];
    const int written = std::snprintf(name, sizeof name, "%s_%d", range.prefix, number);
    int32_t clip = -1;
    // A name that does not fit is not looked up.
    if (animation != nullptr && written > 0 && static_cast<size_t>(written) < sizeof name) {
      clip = animation->FindClip(name);
      // When the animation has no clip of that name, one is cut from the face model's curves with
      // the same start and end time, so it holds a single frame: frame 30 becomes the pose at 1.0
      // second.
      if (clip < 0 && curves != nullptr) {
        const float at = static_cast<float>(frame) / kFacePoseFramesPerSecond;
        clip = animation->AddClip(name, const_cast<vrx::AnimationCurveSet*>(curves), instance, at, at);
      }
    }
    // A pose without a clip keeps its slot as -1, so pose numbers go on matching indices into
    // clips.
    clips[clipCount++] = clip < 0 ? -1 : clip;
  }
}

vrx::ModelAnimation* FaceController::PartController::Animation() const {
  const Actor* owner = controller->owner;
  return owner != nullptr && owner->modelInstance != nullptr ? owner->modelInstance->GetAnimation() : nullptr;
}

// Restarts the part on a new text, or on the one it holds when the text is null or is the
// command's own buffer. A kept weight mode is saved first and put back after the player's reset.
// Automatic mode ends here, so callers that want it must set autoMode after this call.
void FaceController::PartController::SetCommand(const char* text) {
  const bool keep = player.keepWeightMode;
  const int32_t weightMode = player.weightMode;
  if (text != nullptr && text != command.CStr()) command = text;
  ResetPlayer();
  InstallRandomSource();
  player.handler = onCommand;
  autoMode = false;
  if (keep) {
    player.keepWeightMode = true;
    player.weightMode = weightMode;
  }
}

// Turns a one-character code into a command for the part type: the eyelid code '3' becomes
// "[autoL3]". The table is not read yet; that happens in OnCommand when the player reaches the
// bracketed text. The code is remembered in codeChar so that lip sync can look it up again later.
void FaceController::PartController::SetAutoCommand(char c) {
  codeChar = static_cast<uint8_t>(c);
  char text[16];
  switch (type) {
    case kFaceEyeBall:
      // The command is the same for every code, and the part counts as automatic at once, without
      // waiting for the player to step.
      SetCommand("[autoB0]");
      autoMode = true;
      return;
    case kFaceEyePreset:
      // The preset on this side is meant for both eyes: SetPose mirrors the left parts to the
      // right only while the right ones are idle, so their commands are dropped first.
      controller->parts[kFaceEyePresetRight]->ClearCommand();
      controller->parts[kFaceEyelidRight]->ClearCommand();
      controller->parts[kFaceEyebrowRight]->ClearCommand();
      std::snprintf(text, sizeof text, "[autoE%c]", c);
      SetCommand(text);
      return;
    case kFaceEyePresetRight:
    case kFaceEyelidRight: {
      PartController* left = controller->parts[type == kFaceEyePresetRight ? kFaceEyePreset : kFaceEyelidLeft];
      // While the left part is automatic, the right one takes no command of its own and is only
      // marked automatic.
      if (left->autoMode) {
        ClearCommand();
        autoMode = true;
        return;
      }
      std::snprintf(text, sizeof text, type == kFaceEyePresetRight ? "[autoE%c]" : "[autoL%c]", c);
      SetCommand(text);
      return;
    }
    case kFaceEyelidLeft:
      controller->parts[kFaceEyePresetRight]->ClearCommand();
      controller->parts[kFaceEyelidRight]->ClearCommand();
      std::snprintf(text, sizeof text, "[autoL%c]", c);
      SetCommand(text);
      return;
    case kFaceMouth:
      std::snprintf(text, sizeof text, "[autoM%c]", c);
      SetCommand(text);
      return;
    default:
      text[0] = c;
      text[1] = '\0';
      SetCommand(text);
      return;
  }
}

// Replaces the mouth command with the table's talking command for the current code: codeChar '3'
// looks up "autoM3". Without a row a message is logged and the command stays as it was.
void FaceController::PartController::StartAutoMouth() {
  previousPose = pose;
  char key[16];
  std::snprintf(key, sizeof key, "autoM%c", static_cast<char>(codeChar));
  const datatable::FaceAnimeTable* table = FaceTable();
  const uint16_t chrId = CharaId(controller->owner);
  const datatable::FaceAnimeData* row = table != nullptr ? table->FindFaceAnime(chrId, key) : nullptr;
  if (row == nullptr) {
    VRX_LOG(3, kMessageFaceCommandMissing, key, static_cast<int>(chrId));
    return;
  }
  const int32_t value = FacePoseValue(static_cast<char>(codeChar));
  // A code that gives no valid pose value counts as pose 0.
  pose = value < 0 ? 0 : value;
  SetCommand(row->command);
  autoMode = true;
}

void FaceController::PartController::Update(float dt) {
  if (IsIdle()) return;
  // During a wait the player only runs down its time, at normal speed, and no pose is set.
  if (player.wait > 0.0f) {
    AdvanceFacePlayer(player, dt, 1.0f);
    return;
  }
  float lipFactor = 1.0f;
  bool firstStep = false;
  const Actor* owner = controller->owner;
  // The voice level counts only for an automatic mouth during lip sync while the owner holds at
  // least one voice handle. Without an audio engine the level is taken as -120, which is quiet.
  if (type == kFaceMouth && autoMode && controller->lipSync && owner != nullptr &&
      (owner->voiceHandles[0] >= 0 || owner->voiceHandles[1] >= 0)) {
    const vrx::audio::Audio* audio = vrx::audio::Audio::GetInstance();
    const float level = audio != nullptr ? audio->GetVoiceLevelDb(owner->chrId) : -120.0f;
    // Read before the player advances, since advancing may change the time it tests.
    firstStep = player.time <= 0.0f;
    if (level < kLipSyncQuietDb) {
      // A quiet voice does not open the mouth; once it moves it runs at double speed.
      if (!controller->lipSyncStart && player.time <= 0.0f) return;
      lipFactor = 2.0f;
    }
  }
  if (!AdvanceFacePlayer(player, dt, lipFactor)) return;
  Step(command.CStr(), player);
  if (player.lastStep == -1) return;  // the step replaced the command
  // The blend shortens with the player's speed and with the lip factor: at speed 2 and factor 2 it
  // is a quarter of kFaceStepTime. With interpolation off the pose changes at once.
  const float blendTime = (player.speed > 0.0f && player.interpolate ? kFaceStepTime / player.speed : 0.0f) / lipFactor;
  SetPose(player.value, blendTime);
  if (firstStep) controller->lipSyncStart = false;
}

// Resolves an "auto" command met by the player. Parts backed by the face table swap in the row's
// command and the rest only change state. The branches set autoMode after SetCommand or
// ClearCommand, since SetCommand switches it off.
bool FaceController::PartController::OnCommand(const char* text) {
  const uint16_t chrId = CharaId(controller->owner);
  switch (type) {
    case kFaceEyePresetRight:
    case kFaceEyelidRight:
      if (controller->parts[type == kFaceEyePresetRight ? kFaceEyePreset : kFaceEyelidLeft]->autoMode) {
        ClearCommand();
        autoMode = true;
        return false;
      }
      [[fallthrough]];
    case kFaceEyePreset:
    case kFaceEyelidLeft: {
      const datatable::FaceAnimeTable* table = FaceTable();
      // The text of the command is itself the table key, together with the chara id.
      const datatable::FaceAnimeData* row = table != nullptr ? table->FindFaceAnime(chrId, text) : nullptr;
      if (row == nullptr) {
        VRX_LOG(3, kMessageFaceCommandMissing, text, static_cast<int>(chrId));
        autoMode = true;
        return false;
      }
      SetCommand(row->command);
      autoMode = true;
      return true;
    }
    case kFaceMouth: {
      autoMode = true;
      // A command of fewer than six characters has no code character.
      bool shortText = false;
      for (int i = 0; i < 6 && !shortText; ++i) shortText = text[i] == '\0';
      // In "autoM3" the character at index 5 is the code, '3'.
      codeChar = shortText ? 0 : static_cast<uint8_t>(text[5]);
      // During lip sync the mouth gets the table's talking command; otherwise the code character
      // alone becomes the command and shows one pose.
      if (controller->lipSync) {
        StartAutoMouth();
      } else {
        const char single[2] = {static_cast<char>(codeChar), '\0'};
        command = single;
      }
      return true;
    }
    case kFaceModifyLeft:
    case kFaceModifyRight:
      autoMode = true;
      return false;
    default:
      // The eyeball ends up here: with no command left and automatic mode on, its weights are free
      // for UpdateEyeLook to set.
      ClearCommand();
      autoMode = true;
      return false;
  }
}

int32_t FaceController::PartController::GetPoseCount() const {
  const datatable::FaceAnimeTable* table = FaceTable();
  switch (type) {
    case kFaceEyeScale:
      return table != nullptr ? static_cast<int32_t>(table->CountAnyCharaEyeScales()) : 0;
    case kFaceEyePreset:
    case kFaceEyePresetRight:
      return table != nullptr ? static_cast<int32_t>(table->CountAnyCharaEyePresets()) : 0;
    case kFaceCheek:
      return kCheekCount;
    case kFaceHighlight:
      return 2;
    case kFaceModifyLeft:
    case kFaceModifyRight:
      // Attach rows are looked up per pose and side, so eight of them make four poses.
      return table != nullptr ? static_cast<int32_t>(table->GetEyeModifyAttachCount() / 2) : 0;
    default:
      return static_cast<int32_t>(clipCount);
  }
}

// Takes over times and weights slot by slot. Slots are matched by pose index and not by clip
// number, as each animation numbers its own clips. A slot with no source clip gets time and weight
// 0.
void FaceController::PartController::CopyClipStates(const PartController& other) {
  vrx::ModelAnimation* animation = Animation();
  const vrx::ModelAnimation* otherAnimation = other.Animation();
  if (animation == nullptr) return;
  for (uint32_t i = 0; i < clipCount; ++i) {
    vrx::ModelAnimation::Clip* clip = animation->GetClip(clips[i]);
    if (clip == nullptr) continue;
    const vrx::ModelAnimation::Clip* source =
        otherAnimation != nullptr && i < other.clipCount ? otherAnimation->GetClip(other.clips[i]) : nullptr;
    if (source != nullptr && source->isPlaying && !clip->isPlaying) StartClip(clips[i], 0.0f);
    clip->time = source != nullptr ? source->time : 0.0f;
    clip->weight.Set(source != nullptr ? source->weight.current : 0.0f);
    // StartClip leaves a new clip marked as stopping, so the mark has to be cleared here for a
    // clip that now has weight.
    if (clip->weight.current > 0.0f) clip->stopping = false;
  }
}

// Starts a clip unless it is already playing, and marks it as stopping. The mark stays until the
// clip is given a weight above zero, so a start should be followed by MoveWeight.
void FaceController::PartController::StartClip(int32_t clip, float blendTime) {
  vrx::ModelAnimation* animation = Animation();
  vrx::ModelAnimation::Clip* record = animation != nullptr ? animation->GetClip(clip) : nullptr;
  if (record == nullptr || record->isPlaying) return;
  animation->Play(clip, blendTime, true, -1.0f, -1.0f, 0);
  record->stopping = true;
}

void FaceController::PartController::MoveWeight(int32_t clip, float weight, float blendTime) {
  vrx::ModelAnimation* animation = Animation();
  vrx::ModelAnimation::Clip* record = animation != nullptr ? animation->GetClip(clip) : nullptr;
  // A clip that is not playing is left alone, which is why callers start it first.
  if (record == nullptr || !record->isPlaying) return;
  record->weight.Start(weight, blendTime, vrx::kEasingLinear);
  if (weight > 0.0f) record->stopping = false;
}

// Sets one pose's weight and ignores indices outside the clips and poses without a clip. In frozen
// mode it does nothing, so the look cannot move the eyes then either.
void FaceController::PartController::SetClipWeight(int32_t index, float weight, float blendTime) {
  if (player.weightMode == kFaceWeightFrozen) return;
  if (index < 0 || static_cast<uint32_t>(index) >= clipCount || clips[index] < 0) return;
  if (weight > 0.0f) StartClip(clips[index], blendTime);
  MoveWeight(clips[index], weight, blendTime);
}

// Gives the shown pose its share and moves the other playing clips towards 0. A mouth between two
// poses splits the weight: pose 3 with a blend of 0.25 gives 0.75 to clip 3 and 0.25 to clip 4. An
// eyeball gives what eyeWeight leaves over to pose 0.
void FaceController::PartController::ApplyWeights(int32_t shown, float blendTime) {
  const float scale = player.weightMode == kFaceWeightFrozen  ? 0.0f
                      : player.weightMode == kFaceWeightScaled ? kMaxScaledWeight
                                                               : 1.0f;
  if (scale <= 0.0f) return;  // frozen: no starts, no weight changes
  const float share = type == kFaceEyeBall ? player.eyeWeight : 1.0f - player.blend;
  const bool nextMouth = type == kFaceMouth && share > 0.0f && share < 1.0f;
  auto clipOf = [this](int32_t index) {
    return index >= 0 && static_cast<uint32_t>(index) < clipCount ? clips[index] : -1;
  };
  // These starts must come before the loop below, which skips clips that are not playing.
  if (clipOf(shown) >= 0) StartClip(clipOf(shown), blendTime);
  if (type == kFaceEyeBall && 1.0f - share > 0.0f && clipOf(0) >= 0) StartClip(clipOf(0), blendTime);
  if (nextMouth && clipOf(shown + 1) >= 0) StartClip(clipOf(shown + 1), blendTime);
  vrx::ModelAnimation* animation = Animation();
  if (animation == nullptr) return;
  for (uint32_t i = 0; i < clipCount; ++i) {
    const vrx::ModelAnimation::Clip* record = animation->GetClip(clips[i]);
    if (record == nullptr || !record->isPlaying) continue;
    const int32_t index = static_cast<int32_t>(i);
    const bool followsLook = type == kFaceEyeBall && autoMode;
    float weight = 0.0f;
    if (index == shown) {
      // An eyeball that follows the look keeps the weights ApplyEyeLook gave it.
      weight = followsLook ? record->weight.current : share;
    } else if (type == kFaceEyeBall) {
      weight = followsLook ? record->weight.current : (index == 0 ? 1.0f - share : 0.0f);
    } else if (nextMouth && index == shown + 1) {
      weight = 1.0f - share;
    }
    // In scaled mode a share of 0.25 becomes 2500. The cap matters for look-following clips, whose
    // current weight is multiplied again on each call and would otherwise grow without end.
    const float target = weight * scale;
    MoveWeight(clips[i], target < kMaxScaledWeight ? target : kMaxScaledWeight, blendTime);
  }
}

void FaceController::PartController::SwapAttachObjects(int32_t shown) {
  const datatable::FaceAnimeTable* table = FaceTable();
  Actor* owner = controller->owner;
  if (table == nullptr || owner == nullptr) return;
  const bool eyelid = type == kFaceEyelidLeft || type == kFaceEyelidRight;
  // The distance from the left part's type: 0 for the left side, 1 for the right.
  const auto side = static_cast<uint8_t>(type - (eyelid ? kFaceEyelidLeft : kFaceModifyLeft));
  const datatable::EyeAttachData* row = nullptr;
  if (eyelid) {
    // The range is checked before the cast, since a pose of 256 would otherwise narrow to 0 and
    // find the wrong row.
    if (shown >= -128 && shown <= 127) row = table->FindEyeAttach(static_cast<int8_t>(shown), side);
  } else if (shown >= 0 && shown <= 0xFF) {
    row = table->FindEyeModifyAttach(static_cast<uint8_t>(shown), side);
  }
  if (row == nullptr) return;
  // Old objects go before the new one comes, so an id listed for both ends up attached. An attach
  // id of -1 means the row only removes.
  for (uint32_t i = 0; i < row->detachCount; ++i) owner->DetachAttachObject(row->detachIds[i]);
  if (row->attachId != -1) controller->AttachFaceObject(row->attachId, row->function);
}

// Shows a pose according to the part type. Presets, eye scale, cheek and highlight change other
// parts or the controller and return early; the remaining types go on to the clip weights and may
// be mirrored to the right side.
void FaceController::PartController::SetPose(int32_t shown, float blendTime) {
  const int32_t previous = pose;
  pose = shown;
  const datatable::FaceAnimeTable* table = FaceTable();
  const uint16_t chrId = CharaId(controller->owner);
  PartController** parts = controller->parts;
  switch (type) {
    case kFaceEyePreset:
    case kFaceEyePresetRight: {
      const bool left = type == kFaceEyePreset;
      const datatable::EyePresetData* row =
          table != nullptr && shown >= 0 && shown <= 0xFF ? table->FindEyePreset(chrId, static_cast<uint8_t>(shown))
                                                          : nullptr;
      if (row == nullptr) return;
      parts[left ? kFaceEyelidLeft : kFaceEyelidRight]->SetPose(row->eyelidPose, blendTime);
      parts[left ? kFaceEyebrowLeft : kFaceEyebrowRight]->SetPose(row->eyebrowPose, blendTime);
      // Both eyes share one scale, so the left preset alone sets it; a right preset would
      // overwrite it.
      if (left) controller->SetEyeScale(row->eyeScalePreset, player.weightMode);
      return;
    }
    case kFaceEyeScale:
      controller->SetEyeScale(static_cast<uint8_t>(shown), player.weightMode);
      return;
    case kFaceCheek:
      if (shown < 0 || shown >= kCheekCount) return;
      // The dirty bit is raised only on a real change, as repeating the same cheek needs no new
      // part set.
      if (shown != controller->cheek && controller->owner != nullptr) controller->owner->partSetDirty |= kPartSetCheek;
      controller->cheek = shown;
      return;
    case kFaceHighlight:
      // Pose 0 shows the highlights and any other value hides them.
      controller->highlightVisibility = shown == 0 ? 1.0f : 0.0f;
      controller->highlightMode = player.weightMode;
      return;
    case kFaceEyelidLeft:
    case kFaceEyelidRight:
    case kFaceModifyLeft:
    case kFaceModifyRight:
      // Models are swapped only when the pose changes, so a repeated pose does not run the attach
      // functions again.
      if (shown != previous) SwapAttachObjects(shown);
      break;
    default:
      break;
  }
  ApplyWeights(shown, blendTime);
  // Idle right-side parts follow the left, unless the right eye preset runs.
  if (!parts[kFaceEyePresetRight]->IsIdle()) return;
  // Mirroring goes one level deep, because a right-side type matches none of these branches.
  if (type == kFaceEyelidLeft && parts[kFaceEyelidRight]->IsIdle()) {
    parts[kFaceEyelidRight]->SetPose(shown, blendTime);
  } else if (type == kFaceEyebrowLeft && parts[kFaceEyebrowRight]->IsIdle()) {
    parts[kFaceEyebrowRight]->SetPose(shown, blendTime);
  } else if (type == kFaceModifyLeft && parts[kFaceModifyRight]->IsIdle()) {
    parts[kFaceModifyRight]->SetPose(shown, blendTime);
  }
}

}  // namespace tenvo::chara
