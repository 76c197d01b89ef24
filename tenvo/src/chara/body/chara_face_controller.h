// A chara's face: thirteen face parts (eyeballs, eye scale and presets, eyelids, eyebrows, mouth,
// cheek, highlights, two attachment channels), each playing a short command text whose steps
// become pose weights of the chara's model, with the automatic commands of the face table and the
// lip sync of a speaking chara.
#pragma once

#include <cstdint>
#include <functional>

#include "chara/body/chara_face_player.h"
#include "core/math/vrx_math.h"
#include "core/text/vrx_string.h"
#include "core/math/vrx_tween.h"

namespace vrx {
class DAGNode;
class Model;
class ModelAnimation;
}  // namespace vrx

namespace tenvo::chara {

class Actor;

// Part types; the letters of face strings name them in this order: "BSEeLlGgMHPTt".
enum FacePartType : int32_t {
  kFaceEyeBall,
  kFaceEyeScale,
  kFaceEyePreset,       // left or both
  kFaceEyePresetRight,
  kFaceEyelidLeft,
  kFaceEyelidRight,
  kFaceEyebrowLeft,
  kFaceEyebrowRight,
  kFaceMouth,
  kFaceCheek,
  kFaceHighlight,
  kFaceModifyLeft,
  kFaceModifyRight,
  kFacePartCount,
};

// A missing FaceAnimeData key: the key and the chara's id.
inline constexpr char kMessageFaceFunctionMissing[] = "スクリプト関数名が不正 (%s)";
inline constexpr char kMessageFaceCommandMissing[] = "フェイスコマンドが不正。%s が見つかりません(chrid = %d)";

class FaceController {
 public:
  class PartController {
   public:
    static constexpr uint32_t kMaxPoses = 36;

    // Makes the part's pose clips in the owner model's animation set (from the face model's
    // curves when the set lacks them).
    PartController(FaceController* controller, vrx::Model* faceModel, int32_t type);

    // Starts `text` (null keeps the current text) from its first character with a fresh player;
    // a kept weight mode survives.
    void SetCommand(const char* text);
    // The automatic command of code character `c`.
    void SetAutoCommand(char c);
    // Loads the lip-sync command "autoM<code>" of the chara from the face table.
    void StartAutoMouth();
    // One frame: at most one step of the command per 0.1 s of scaled time, its pose applied.
    void Update(float dt);
    // The player back to its initial values, without a random source or handler.
    void ResetPlayer() { player.Reset(); }
    // Random waits come from FaceRandomInterval.
    void InstallRandomSource() { player.randomInterval = FaceRandomInterval; }

    // Reads one step of `text` from the player's position: a pose with its blend share and
    // interpolation, directives (repeat, waits, speed, eye weight, weight mode) and bracket
    // commands for the player's handler. Never reads past the text's terminator.
    static void Step(const char* text, FacePlayer& player);

    // The handler of bracket commands; false refuses (the command is tried again later).
    bool OnCommand(const char* text);
    // Shows pose `pose`, blending over `blendTime`; presets, scales, cheek and highlights set
    // the face instead of clip weights, and idle right-side parts follow the left.
    void SetPose(int32_t pose, float blendTime);
    // One pose clip's weight, unless the weights are frozen.
    void SetClipWeight(int32_t pose, float weight, float blendTime);
    int32_t GetPoseCount() const;
    // This part's clips take the time and weight of the other part's clips of the same poses.
    void CopyClipStates(const PartController& other);

    void ClearCommand() { command = ""; }
    bool IsIdle() const { return command.IsEmpty() || player.ended; }

    FaceController* controller;
    int32_t type;
    int32_t clips[kMaxPoses];  // clip index in the owner's animation set, -1 when missing
    uint32_t clipCount = 0;
    FacePlayer player;
    std::function<bool(const char*)> onCommand;
    vrx::StaticString<256> command;
    int32_t pose = 0;
    int32_t codeChar = 0;
    int32_t previousPose = 0;  // before the last automatic mouth command
    bool autoMode = false;

   private:
    vrx::ModelAnimation* Animation() const;
    // Starts a clip that does not play, to stop again once faded out.
    void StartClip(int32_t clip, float blendTime);
    void MoveWeight(int32_t clip, float weight, float blendTime);
    void ApplyWeights(int32_t pose, float blendTime);
    // Eyelids and eye modifiers: the attach objects the face table names for the new pose are
    // taken off the owner, and its own attach object put on.
    void SwapAttachObjects(int32_t pose);
  };

  // Takes over the caller's reference to the face model (null: no face curves).
  FaceController(Actor* owner, vrx::Model* faceModel);
  virtual ~FaceController();
  FaceController(const FaceController&) = delete;
  FaceController& operator=(const FaceController&) = delete;

  // One face code of a face string: the part of `letter` takes the command `text`, or with
  // `automatic` the automatic command of text's first character.
  void OnFaceCode(int letter, const char* text, bool automatic);
  // Automatic eye preset, mouth and eyeball codes from up to three characters; the position
  // after those read.
  const char* SetAutoFace(const char* codes);
  // The default expression: every part idle, the eye scale held where it is, no jitter and no
  // lip sync, the mouth back at its automatic code, then the ani script's "DefaultFace".
  void SetDefaultFace();
  void BeginLipSync();
  void EndLipSync();
  // The eyeball poses for a look direction (x, y) in the head's axes: pose 0 straight ahead, the
  // eight 45-degree sectors shared by the two poses around the direction, scaled by its length.
  void ApplyEyeLook(float x, float y);
  // While the eyeballs run automatically: they follow the look IK's direction when it looks at
  // something, else straight ahead.
  void UpdateEyeLook();
  // A sub chara's face becomes its owner's: the poses of every part (the eyeballs of a chara that
  // follows a look straight ahead), the eye scale, highlights, the face's attach objects (offset
  // and colour) and cheek.
  void CopyFrom(const FaceController& other);
  // The owner's attach object of that id, created first when missing (ids 200 to 219 take the
  // shared effect model of their slot), then the script function run with the id as its argument;
  // a function no script has is logged and the object stays.
  void AttachFaceObject(int32_t attachId, const char* function);
  // The eye nodes take the eye scale and the random jitter around their parent's origin; the
  // highlights the scale times their visibility.
  void UpdateEyes(float dt);

  Actor* owner;
  vrx::Model* faceModel;
  PartController* parts[kFacePartCount] = {};
  int32_t cheek = 0;
  std::function<void(int, const char*, bool)> onFaceCode;
  vrx::Tween<float> eyeScaleTween;
  float highlightVisibility = 1.0f;
  int32_t eyeMode = 2;
  int32_t highlightMode = 2;
  vrx::DAGNode* eyeNodes[2] = {};  // "Left_eye", "Right_eye": those found
  uint32_t eyeNodeCount = 0;
  vrx::DAGNode* highlightNodes[2] = {};  // "L_highlight", "R_highlight"
  uint32_t highlightNodeCount = 0;
  float eyeBlendTime = 0.1f;
  vrx::Vector2 jitterAmplitude;  // largest eye offset in x and y; 0 none
  vrx::Vector2 jitterInterval;   // shortest and longest time of one jitter move
  vrx::Tween<vrx::Vector2> jitterTween;
  bool lipSync = false;
  bool lipSyncStart = false;

 private:
  void SetEyeScale(uint8_t preset, int32_t weightMode);
};

}  // namespace tenvo::chara
