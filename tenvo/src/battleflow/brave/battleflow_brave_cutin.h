// The brave-attack cut-in: the screen on which the player picks chase, rush, burst or full burst
// within a time limit. It loads its layout and effects on the loading thread, shows the initiator
// and the partner in two face discs drawn off-screen, its own brave gauge and one plate per
// offered mode, pays the chosen mode's cost on both gauges and closes. The brave attack creates
// it, the battle manager steps it, and the brave attack frees it once it has finished.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/math/vrx_math.h"
#include "core/templates/vrx_state_machine.h"
#include "platform/vectormath/vectormath.h"

namespace vrx::ui {
class Item;
class Layout;
class VertexSprite;
}  // namespace vrx::ui

namespace tenvo::chara {
class Actor;
}

namespace tenvo::battle {

class BraveAttack;
class BraveGauge;
class BraveGaugeEffects;

// Where the cut-in's loading job runs. `queue` hands the job over and answers its id; `finish`
// cancels the job and returns once it has been called, run or cancelled.
struct CutinJobQueue {
  uint32_t (*queue)(void (*job)(void* user, bool cancelled), void* user) = nullptr;
  void (*finish)(uint32_t id) = nullptr;
};

class Cutin {
 public:
  static constexpr int32_t kStateNone = 0;
  static constexpr int32_t kStateLoad = 1;
  static constexpr int32_t kStateSelect = 3;
  static constexpr int32_t kStateDecided = 4;
  static constexpr int32_t kStateClose = 5;
  static constexpr int32_t kStateFinish = 6;
  static constexpr int32_t kStateCount = 7;

  static constexpr int32_t kLayoutId = 27;
  static constexpr uint32_t kJobGroup = 4;
  static constexpr uint32_t kLayoutGroup = 1;
  static constexpr uint32_t kSparkEffect = 95;
  static constexpr uint32_t kButtonEffect = 96;
  static constexpr uint32_t kEffectPlaceFlags = 64;
  static constexpr uint32_t kUpperChrId = 59930;
  static constexpr uint32_t kLowerChrId = 59931;
  static constexpr int32_t kGaugeEffectBase = 105;
  static constexpr uint32_t kMaxPlates = 4;
  // The named script thread the initiator's hook runs on.
  static constexpr uint32_t kHookThread = 0xF3;
  static constexpr float kDecidedWait = 0.15f;
  static constexpr float kBarFadeTime = 0.1f;

  // One offered mode: its item, its chosen frame and face, and its own small machine.
  class Plate {
   public:
    static constexpr int32_t kStateNone = 0;
    static constexpr int32_t kStateChosen = 1;
    static constexpr int32_t kStateSettle = 2;
    static constexpr int32_t kStateLeave = 3;
    static constexpr int32_t kStateCount = 4;
    static constexpr float kGreyLevel = 0.3f;
    static constexpr float kDriftTime = 20.0f;
    static constexpr float kDriftDistance = 100.0f;
    static constexpr float kLeaveDistance = 1000.0f;

    // Finds "select" and "plate" under `item`, decides whether the mode may be picked (greying
    // the item when not) and starts the slow drift.
    Plate(int32_t mode, vrx::ui::Item* item, vrx::ui::Layout* layout);
    Plate(const Plate&) = delete;
    Plate& operator=(const Plate&) = delete;

    // Whether the mode may be picked now: the burst modes need every able party chara alive and
    // present, chase and rush a partner that can join; then the HUD's points must cover the cost,
    // and a chase needs flag 70 clear.
    static bool IsAvailable(int32_t mode);
    // The key-config action of a mode (the bursts share one).
    static int32_t ActionOf(int32_t mode);
    // A press of the plate's action: the plate enters its chosen state and true is returned.
    // Never for an unavailable plate.
    bool CheckInput();
    void Update(float dt);
    // +1 for the modes that drift and leave downwards on screen, -1 for the rush.
    float Direction() const;

    vrx::StateMachine<Plate, kStateCount> stateMachine;
    int32_t mode = 0;
    vrx::ui::Item* item = nullptr;
    vrx::ui::Item* select = nullptr;
    vrx::ui::Item* plate = nullptr;
    vrx::ui::Layout* layout = nullptr;
    bool available = false;

   private:
    static void StateChosen(Plate* self, float dt);
    static void StateSettle(Plate* self, float dt);
    static void StateLeave(Plate* self, float dt);
  };

  // A face window: a spinning backdrop disc and a disc that shows a chara copy drawn into an
  // off-screen screen.
  class Face {
   public:
    static constexpr int32_t kDiscSegments = 32;
    static constexpr float kSpinSpeed = 0.5235988f;  // 30 degrees per second
    static constexpr float kResolutionScale = 0.9f;
    // The backdrop's texture band in texels and the discs' vertical offsets in layout pixels.
    static constexpr float kBackU0 = 5.0f;
    static constexpr float kBackU1 = 30.0f;
    static constexpr float kBackV0 = 100.0f;
    static constexpr float kBackV1 = 710.0f;
    static constexpr float kUpperBackOffset = -50.0f;
    static constexpr float kLowerBackOffset = 600.0f;
    static constexpr float kUpperFaceOffset = 1400.0f;
    static constexpr float kLowerFaceOffset = -1350.0f;

    // Builds the window on `holder` ("up" or "down") for the chara copy.
    Face(chara::Actor* chara, vrx::ui::Layout* layout, vrx::ui::Item* holder, bool upper);
    // Drops the disc's texture and gives the screen back.
    ~Face();
    Face(const Face&) = delete;
    Face& operator=(const Face&) = delete;

    // The factor that widens the offsets on screens narrower than 16:9; 1 otherwise.
    static float WideFactor(float aspect);
    // The backdrop's texture coordinate of a disc point `p` (layout pixels) for a texture of
    // tw x th texels in a layout of w x h, with the disc's vertical offset.
    static vrx::Vector2 BackCoordinate(const vmath::Vector3& p, float tw, float th, float w, float h, float offset);
    // The face disc's texture coordinate of `p` before the disc's texture-coordinate scale.
    static vrx::Vector2 FaceCoordinate(const vmath::Vector3& p, float offset);

    // Every frame: the backdrop stays still behind the moving disc, and the face disc keeps
    // showing the chara wherever it moves. Nothing while the disc has no texture.
    void UpdateBackMesh();
    void UpdateFaceMesh();

    bool upper = true;
    vrx::ui::Layout* layout = nullptr;
    vrx::ui::VertexSprite* back = nullptr;
    vrx::ui::VertexSprite* face = nullptr;
    int32_t screen = -1;
  };

  // Requests nothing yet; OpenCutin asks for the load.
  explicit Cutin(BraveAttack* owner);
  // Release.
  ~Cutin();
  Cutin(const Cutin&) = delete;
  Cutin& operator=(const Cutin&) = delete;

  void RequestState(int32_t state) { stateMachine.ChangeState(state); }
  int32_t GetState() const { return stateMachine.GetCurrentState(); }
  bool IsFinished() const { return GetState() == kStateFinish; }
  // One frame: the cut-in's state, every plate's, the face meshes and the gauge.
  void Update(float dt);
  // Lets go of everything the cut-in holds, once: waits for a loading job still queued or
  // running, frees faces, gauge and plates, releases and unregisters the layout, unloads the
  // two effects the job loaded, destroys the chara copies and ends a speed-up hold.
  void Release();
  // The loading job's body (on the loading thread): with `cancelled` it does nothing but hand
  // over; otherwise it registers the layout and loads the two effects. Sets `loaded` last.
  void RunLoadJob(bool cancelled);
  // The clip event of the layout: a spark.
  void OnClipEvent(int32_t value);

  // The plates offered by the scenario flags, in order, and the clip that arranges them; returns
  // their count.
  static uint32_t OfferedPlates(int32_t modes[kMaxPlates], const char** clip);

  // The loading thread's queue; tests install their own to run the job on demand.
  static CutinJobQueue jobQueue;

  vrx::StateMachine<Cutin, kStateCount> stateMachine;
  BraveAttack* owner = nullptr;  // not owned
  // Set by the loading job once its work is done; the update thread reads the job's results only
  // after seeing it.
  std::atomic<bool> loaded{false};
  vrx::ui::Layout* layout = nullptr;
  chara::Actor* upperChara = nullptr;
  chara::Actor* lowerChara = nullptr;
  Face* upperFace = nullptr;  // owned
  Face* lowerFace = nullptr;  // owned
  Plate* plates[kMaxPlates] = {};  // owned
  uint32_t plateCount = 0;
  BraveGauge* gauge = nullptr;  // owned
  // 0 while the player chooses, then 1 (declined) or the mode chosen.
  int32_t chosenMode = 0;

 private:
  static void StateLoad(Cutin* self, float dt);
  static void StateSelect(Cutin* self, float dt);
  static void StateDecided(Cutin* self, float dt);
  static void StateClose(Cutin* self, float dt);
  static void StateFinish(Cutin* self, float dt);
  static void LoadJob(void* user, bool cancelled);
  void BuildScreen();
  void CreatePlates(vrx::ui::Item* platesItem);
  void StartHook();
  void HoldSpeedUp(bool hold);
  void Decide(int32_t mode);
  void SendAwayPlatesExcept(int32_t mode);

  uint32_t jobId_ = 0;
  bool jobQueued_ = false;
  // Written by the job before `loaded`.
  bool layoutRegistered_ = false;
  bool effectsLoaded_[2] = {};
  bool holdingSpeedUp_ = false;
  BraveGaugeEffects* gaugeEffects_ = nullptr;  // owned
};

}  // namespace tenvo::battle
