/*
 * Turns table ids, and requests from the framework's own sound sources, into play requests for the
 * audio engine. Each play checks the block flag, finds its table row where it has one, maps a bus
 * number to a voice through the bus map, and hands the result to the engine; most paths then note
 * the play id so that a later block can stop it. Bus bindings have to be in place before a play
 * starts, since the voice is looked up at that moment. Start-up sends the per-sound limits, runs
 * the script hook and applies volumes in that order, and the frame step drives the music and the
 * 3D listener.
 */
#include "sound/sound_manager.h"

#include <cmath>
#include <map>

#include "camera/camera_manager.h"
#include "core/audio/engine/audio_impl.h"
#include "core/debug/debug_print.h"
#include "core/graphics/camera.h"
#include "core/scene/scene.h"
#include "core/scene/scene_actor.h"
#include "core/scene/scene_env_sound_actor.h"
#include "core/vfx/vfx_manager.h"
#include "core/text/vrx_hash.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/world/datatable_sound.h"
#include "savedata/savedata_manager.h"

namespace tenvo::sound {
namespace {

// The master-mix groups of the first three volume levels.
constexpr int32_t kSoundVolumeGroups[3] = {4, 0, 1};
constexpr int32_t kSoundLoopOnce = 1;
constexpr uint32_t kSoundMeterPeak = 1;
// Fade given to a speaker's earlier voice when a new one replaces it.
constexpr float kSoundSpeakerFade = 0.1f;
constexpr float kSoundCaptureStopFade = 0.1f;
// Table intervals count frames of 1/30 s.
constexpr float kSoundTableFrameRate = 30.0f;
constexpr float kSoundStealFade = 0.1f;
constexpr char kSoundInitFunction[] = "sound.Init";
constexpr char kSoundChangeEnvFunction[] = "sound.ChangeEnvSE";

// Adds a tag unless four are present or it is among them.
void AddSoundTag(vrx::audio::PlayParam& param, uint32_t tag) {
  for (uint32_t i = 0; i < param.tagCount; ++i) {
    if (param.tags[i] == tag) return;
  }
  // A tag that finds the array full is dropped without a log, so the order of calls decides which
  // tags survive.
  if (param.tagCount < vrx::audio::PlayParam::kMaxTags) param.tags[param.tagCount++] = tag;
}

// Null while there is no data table manager, so callers test the table before using it.
const datatable::SETable* SoundSETable() {
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  return tables != nullptr ? tables->GetSETable() : nullptr;
}

const datatable::VoiceTable* SoundVoiceTable() {
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  return tables != nullptr ? tables->GetVoiceTable() : nullptr;
}

// A missing table and a missing row end in the same log and the same null, so callers need only
// one test.
const datatable::SETableData* FindSERow(int32_t id) {
  const datatable::SETable* table = SoundSETable();
  const datatable::SETableData* row = table != nullptr ? table->Find(static_cast<uint32_t>(id)) : nullptr;
  if (row == nullptr) VRX_LOG(3, kMessageNoSeRow, id);
  return row;
}

const datatable::VoiceTableData* FindVoiceRow(int32_t id) {
  const datatable::VoiceTable* table = SoundVoiceTable();
  const datatable::VoiceTableData* row = table != nullptr ? table->Find(static_cast<uint32_t>(id)) : nullptr;
  if (row == nullptr) VRX_LOG(3, kMessageNoVoiceRow, id);
  return row;
}

// Gives a row without a file name an empty string, because SoundDefaultsKey reads the first
// character without a null check.
const char* SoundRowName(const char* name) { return name != nullptr ? name : ""; }

// A play from a point: heard within `farDistance` when given, else within the row's range; a row
// without a range of its own keeps the engine's rather than going silent at 0.
void PlaceSound(vrx::audio::PlayParam& param, const vmath::Vector3& position, float farDistance, float rowFar) {
  // The caller's distance wins: 12 with a row range of 30 gives 12, while 0 with the same row
  // gives 30.
  param.spatial.enabled = 1;
  param.spatial.position = position;
  param.spatial.nearDistance = 0.0f;
  if (farDistance > 0.0f) {
    param.spatial.farDistance = farDistance;
  } else if (rowFar > 0.0f) {
    param.spatial.farDistance = rowFar;
  }
}

// The key the engine files a sound's defaults under: the name hash, 0 for an empty name.
uint32_t SoundDefaultsKey(const char* name) { return name[0] == '\0' ? 0 : vrx::ComputeNameHash(name); }

// The facade can exist while its engine does not, for instance after a failed start, so both are
// tested here.
vrx::audio::Audio* SoundEngine() {
  vrx::audio::Audio* audio = vrx::audio::Audio::GetInstance();
  return audio != nullptr && audio->GetImpl() != nullptr ? audio : nullptr;
}

// Callers keep play ids as signed numbers, in which kNoPlayId reads as -1; IsPlaying and StopVoice
// cast them back.
int32_t SoundHandleOf(vrx::audio::PlayId play) { return static_cast<int32_t>(play); }

}  // namespace

Manager::Manager() {
  // Every bus starts unbound, and GetBusVoice answers kNoVoice for it until SetBusVoice is called.
  for (vrx::audio::VoiceHandle& voice : busVoices_) voice = vrx::audio::kNoVoice;
  // Room for the usual recording without reallocating; it is no limit, as the list still grows
  // past it.
  recorded_.reserve(kRecordCapacity);
  // Looks the manager up at each call instead of capturing it, so a call made when there is no
  // manager gets kNoVoice rather than reaching through a stale pointer.
  music.busVoice = [](int32_t bus) {
    const Manager* sounds = Manager::GetInstance();
    return sounds != nullptr ? sounds->GetBusVoice(bus) : vrx::audio::kNoVoice;
  };
  Music::SetInstance(&music);
}

Manager::~Manager() {
  // Withdraws the music only if it is still this manager's own, so that another instance published
  // meanwhile stays in place.
  if (Music::GetInstance() == &music) Music::SetInstance(nullptr);
}

// ---- Start-up and frame ----

void Manager::Initialize() {
  // A started engine hears the listener again, even one started on the same back end.
  listenerEngine_ = nullptr;
  vrx::audio::Audio* audio = vrx::audio::Audio::GetInstance();
  if (audio != nullptr) {
    vrx::audio::Audio::InitParam param;
    param.threadAffinityMask = 0;
    param.threadPriority = 1;
    // Each entry pairs the id that plays carry in baseDirId with its directory name, so these ids
    // must agree with the ones PlaySeRow and PlayVoiceRow set.
    param.baseDirectories.PushBack({kBgmBaseDirectory, "bgm1"});
    param.baseDirectories.PushBack({kSeBaseDirectory, "se"});
    param.baseDirectories.PushBack({kVoiceBaseDirectory, "voice"});
    param.cacheCapacity = 0x2000000;
    param.cacheEntryLimit = 128;
    param.maxSimultaneousSe = 32;
    param.streamLineCount = 16;
    param.streamBufferSeconds = 8;
    // The callback holds a plain pointer to this manager, so the engine must not call it once the
    // manager is gone.
    param.playSeCallback = [this](vrx::audio::PlaySeCallbackParam& request) { return OnPlaySe(request); };
    param.buses.PushBack({2, "3DシーンSE"});
    param.buses.PushBack({20, "環境音SE"});
    param.buses.PushBack({23, "エフェクトSE"});
    param.buses.PushBack({1, "メニューSE"});
    // A failed start leaves no engine, which every later call finds; the facade has said why.
    audio->Initialize(param);
  }
  // Has to follow the engine's start, because without an engine it returns before reading a table.
  SendSoundParams();
  RunScript(kSoundInitFunction, nullptr, 0);
  // Volumes come last: the fourth level goes to whichever voice bus 59 has at this moment, and a
  // voice bound to that bus later does not receive it from this call.
  if (savedata::Manager* save = savedata::Manager::GetInstance()) {
    ApplyVolumeSettings(save->GetSystemData().GetSettings());
  }
}

// Builds one list of per-sound defaults from both tables. Sound effects go in first, so when an
// effect and a voice share a file name, the effect's limits are the ones kept.
void Manager::SendSoundParams() const {
  vrx::audio::Audio* audio = SoundEngine();
  if (audio == nullptr) return;
  // Keyed by name hash, the first row of a key kept: the engine searches them in key order.
  std::map<uint32_t, vrx::audio::SoundParam> params;
  if (const datatable::SETable* table = SoundSETable()) {
    for (uint32_t i = 0; i < table->GetCount(); ++i) {
      const auto& row = table->GetData(i);
      // A row that sets neither an interval nor a count is left out, even if it has a range.
      if (row.minInterval == 0 && row.maxCount == 0) continue;
      vrx::audio::SoundParam param;
      param.name = SoundRowName(row.fileName);
      param.id = -1;
      // Converts frames to seconds: an interval of 15 becomes 15 / 30 = 0.5 s.
      param.defaults.minInterval = static_cast<float>(row.minInterval) / kSoundTableFrameRate;
      param.defaults.limitDistance = row.farDistance > 0.0f ? row.farDistance : 0.0f;
      param.defaults.maxCount = row.maxCount;
      // The weights follow the data the row has: distance counts only with a range above 0, and
      // age only with an interval. A row with a count of 3, no range and no interval therefore
      // gets 0 for both.
      param.defaults.distanceWeight = row.farDistance > 0.0f ? 1.0f : 0.0f;
      param.defaults.ageWeight = row.minInterval > 0 ? 1.0f : 0.0f;
      param.defaults.stealFade = kSoundStealFade;
      // emplace leaves an existing key alone, which is what keeps the first row. Rows without a
      // name all share key 0, so at most one of them is sent.
      params.emplace(SoundDefaultsKey(param.name), param);
    }
  }
  if (const datatable::VoiceTable* table = SoundVoiceTable()) {
    for (uint32_t i = 0; i < table->GetCount(); ++i) {
      const auto& row = table->GetData(i);
      // For voices the interval alone decides whether a row is sent.
      if (row.minInterval == 0) continue;
      vrx::audio::SoundParam param;
      param.name = SoundRowName(row.fileName);
      param.id = -1;
      param.defaults.minInterval = static_cast<float>(row.minInterval) / kSoundTableFrameRate;
      // Voice rows have a fixed count of one here, and age is the only weight set.
      param.defaults.maxCount = 1;
      param.defaults.ageWeight = 1.0f;
      param.defaults.stealFade = kSoundStealFade;
      params.emplace(SoundDefaultsKey(param.name), param);
    }
  }
  std::vector<vrx::audio::SoundParam> ordered;
  ordered.reserve(params.size());
  for (const auto& [key, param] : params) ordered.push_back(param);
  // The list is sent even when it is empty.
  audio->SetSoundParams(ordered.data(), static_cast<uint32_t>(ordered.size()));
}

void Manager::RunScript(const char* name, const int32_t* arguments, uint32_t count) const {
  // The hook's answer is ignored, so a script function that is not defined does not hold up
  // start-up or a change of place.
  if (callScript != nullptr) callScript(name, arguments, count);
}

void Manager::Update(float dt) {
  plat::ScopedLock<plat::RecursiveMutex> hold(lock_);
  // The music steps before the engine and camera are checked, so it advances even on frames that
  // have neither.
  music.Update(dt);
  vrx::audio::Audio* audio = SoundEngine();
  const camera::Manager* cameras = camera::Manager::GetInstance();
  if (audio == nullptr || cameras == nullptr) return;
  const vmath::Vector3 eye = cameras->camera.eye;
  vmath::Vector3 front = cameras->camera.target - eye;
  const float length = vmath::Length(front);
  // With the eye exactly on the target the length is 0; the front then stays a zero vector instead
  // of being divided by zero.
  if (length > 0.0f) front = front / length;
  // The comparison is exact, so the smallest camera movement sends a new listener. The engine
  // pointer is part of it because a new engine has not heard the listener yet, even if the camera
  // stands still.
  const bool same = listenerEngine_ == audio->GetImpl() && eye.x == listenerEye_.x && eye.y == listenerEye_.y &&
                    eye.z == listenerEye_.z && front.x == listenerFront_.x && front.y == listenerFront_.y &&
                    front.z == listenerFront_.z;
  if (same) return;
  audio->SetListener(eye, front);
  // Remembered only after sending, so a frame that returned early for want of an engine or camera
  // leaves the record as it was.
  listenerEngine_ = audio->GetImpl();
  listenerEye_ = eye;
  listenerFront_ = front;
}

// ---- Volumes and buses ----

float Manager::LevelToDecibel(int32_t level) {
  // Two straight lines that meet at amplitude 1 on level 7. Level 5 gives 5 / 7 * 0.99999 +
  // 0.00001, about 0.714 or -2.9 dB; level 8 gives 1.333 or about +2.5 dB. The small added term
  // keeps level 0 above zero, where the logarithm is finite. Levels above 10 are not clamped: 13
  // gives amplitude 3, about +9.5 dB.
  const float x = level >= 7 ? static_cast<float>(level - 7) / 3.0f + 1.0f
                             : static_cast<float>(level) / 7.0f * 0.99999f + 0.00001f;
  // A negative level makes x negative, which has no logarithm, so it takes the fixed floor.
  return x >= 0.00001f ? 20.0f * std::log10(x) : -120.0f;
}

vrx::audio::VoiceHandle Manager::GetBusVoice(int32_t busId) const {
  // This test guards the array for every play, including bus numbers that come from table rows and
  // from framework requests.
  if (busId < 0 || busId >= kBusCount) {
    VRX_LOG(3, "ボイスIDが範囲外です(id = %d)", busId);
    return vrx::audio::kNoVoice;
  }
  return busVoices_[busId];
}

bool Manager::SetBusVoice(int32_t busId, vrx::audio::VoiceHandle voice) {
  if (busId < 0 || busId >= kBusCount) {
    VRX_LOG(3, "ボイスIDが範囲外です(id = %d)", busId);
    return false;
  }
  // The handle is stored as given, and binding a bus again replaces its earlier voice for plays
  // that start afterwards.
  busVoices_[busId] = voice;
  return true;
}

void Manager::ApplyVolumeSettings(const uint8_t* levels) const {
  vrx::audio::Audio* audio = SoundEngine();
  // The pointer must lead to at least four bytes; only null is caught here.
  if (audio == nullptr || levels == nullptr) return;
  // With levels 7, 7, 7, 0 the three groups get 0 dB and the environment voice below gets -100 dB.
  for (int32_t i = 0; i < 3; ++i) audio->SetGroupVolume(kSoundVolumeGroups[i], LevelToDecibel(levels[i]), 0.0f);
  audio->SetVoiceVolume(GetBusVoice(kEnvironmentVoiceBus), LevelToDecibel(levels[3]), 0.0f);
}

// ---- Sound effects ----

vrx::audio::PlayId Manager::PlaySE(int32_t id, float volumeDb, float fadeIn, float pan, float pitch, int32_t bus,
                                   int32_t busPort, int32_t tag, uint32_t flags) {
  const bool unblocked = (flags & kPlayUnblocked) != 0;
  // Tested before the table lookup, so a blocked play neither logs a missing row nor reaches the
  // engine.
  if ((flags_ & kFlagBlocked) != 0 && !unblocked) return vrx::audio::kNoPlayId;
  if (id == 0) return vrx::audio::kNoPlayId;
  vrx::audio::Envelope envelope;
  envelope.enabled = 1;
  envelope.attackTime = fadeIn;
  const vrx::audio::PlayId play = PlaySeRow(id, volumeDb, pan, pitch, bus, busPort, tag, envelope, nullptr, 0.0f);
  // An unblocked play stays out of the list, so a later kCaptureBlock does not stop it.
  if (!unblocked) Record(play);
  return play;
}

vrx::audio::PlayId Manager::PlaySEEnvelope(int32_t id, float volumeDb, const vrx::audio::Envelope& envelope,
                                           float pan, float pitch, int32_t bus, int32_t busPort, int32_t tag) {
  if ((flags_ & kFlagBlocked) != 0 || id == 0) return vrx::audio::kNoPlayId;
  // Works on a copy because the caller's envelope is const, and switches it on whatever the caller
  // had set.
  vrx::audio::Envelope enabled = envelope;
  enabled.enabled = 1;
  const vrx::audio::PlayId play = PlaySeRow(id, volumeDb, pan, pitch, bus, busPort, tag, enabled, nullptr, 0.0f);
  Record(play);
  return play;
}

vrx::audio::PlayId Manager::PlaySE3D(int32_t id, const vmath::Vector3& position, float farDistance, float volumeDb,
                                     float fadeIn, float pan, float pitch, int32_t bus, int32_t busPort, int32_t tag) {
  // There is no flags argument here, so a placed effect cannot get past a block.
  if ((flags_ & kFlagBlocked) != 0 || id == 0) return vrx::audio::kNoPlayId;
  vrx::audio::Envelope envelope;
  envelope.enabled = 1;
  envelope.attackTime = fadeIn;
  const vrx::audio::PlayId play =
      PlaySeRow(id, volumeDb, pan, pitch, bus, busPort, tag, envelope, &position, farDistance);
  Record(play);
  return play;
}

vrx::audio::PlayId Manager::PlaySEAt(int32_t id, const vmath::Vector3& position, float farDistance, float volumeDb,
                                     float attackTime, float attackLevel, float decayTime, float sustainLevel,
                                     float releaseTime, float pan, float pitch, int32_t bus, int32_t busPort,
                                     int32_t tag) {
  if ((flags_ & kFlagBlocked) != 0 || id == 0) return vrx::audio::kNoPlayId;
  // Gathers the five loose values into an envelope; from there on the path is the same as in
  // PlaySE3D.
  vrx::audio::Envelope envelope;
  envelope.enabled = 1;
  envelope.attackTime = attackTime;
  envelope.attackLevel = attackLevel;
  envelope.decayTime = decayTime;
  envelope.sustainLevel = sustainLevel;
  envelope.releaseTime = releaseTime;
  const vrx::audio::PlayId play =
      PlaySeRow(id, volumeDb, pan, pitch, bus, busPort, tag, envelope, &position, farDistance);
  Record(play);
  return play;
}

// Common end of the four effect calls. It neither checks the block flag nor records, so each
// caller must do both around it. A null position means the sound is not placed in the world.
vrx::audio::PlayId Manager::PlaySeRow(int32_t id, float volumeDb, float pan, float pitch, int32_t bus,
                                      int32_t busPort, int32_t tag, const vrx::audio::Envelope& envelope,
                                      const vmath::Vector3* position, float farDistance) {
  const datatable::SETableData* row = FindSERow(id);
  if (row == nullptr) return vrx::audio::kNoPlayId;
  vrx::audio::PlayParam param;
  param.baseDirId = kSeBaseDirectory;
  param.name = SoundRowName(row->fileName);
  // Both volumes are in dB and so add up: -3 from the caller and -6 from the row play at -9.
  param.volume = volumeDb + row->volume;
  // A looping row has no end of its own, so whoever starts one needs its play id, tag or table id
  // to stop it.
  param.loopMode = row->loop != 0 ? vrx::audio::PlayParam::kLoopWhole : kSoundLoopOnce;
  // Only -1 selects the row's bus; any other number is looked up as it is, and one out of range is
  // logged and gets kNoVoice.
  param.outputVoice = GetBusVoice(bus == -1 ? row->bus : bus);
  param.outputPort = busPort;
  param.pitch = pitch;
  param.pan = pan;
  param.envelope = envelope;
  if (position != nullptr) PlaceSound(param, *position, farDistance, row->farDistance);
  // The default tag of -1 is added as well, as 0xFFFFFFFF.
  AddSoundTag(param, static_cast<uint32_t>(tag));
  vrx::audio::Audio* audio = vrx::audio::Audio::GetInstance();
  return audio != nullptr ? audio->PlaySe(param) : vrx::audio::kNoPlayId;
}

// Works by file name, so plays started from another row with the same file stop too. True means
// that the row exists, not that anything was playing or that an engine was there.
bool Manager::StopSE(int32_t id, float fade) const {
  if (id == 0) return false;
  const datatable::SETableData* row = FindSERow(id);
  if (row == nullptr) return false;
  if (vrx::audio::Audio* audio = vrx::audio::Audio::GetInstance()) {
    vrx::audio::SeSelector selector;
    selector.name = SoundRowName(row->fileName);
    audio->StopSe(selector, 0, fade);
  }
  return true;
}

// ---- Voices ----

int32_t Manager::PlayVoice(int32_t id, uint16_t speaker, float volumeDb, float pan, float pitch, int32_t bus,
                           int32_t busPort, uint32_t flags) {
  // Returning here skips PlayVoiceRow altogether, so a blocked request leaves the speaker's
  // earlier voice playing.
  if ((flags_ & kFlagBlocked) != 0 && (flags & kPlayUnblocked) == 0) return SoundHandleOf(vrx::audio::kNoPlayId);
  return PlayVoiceRow(id, speaker, volumeDb, pan, pitch, bus, busPort, flags, nullptr, 0.0f);
}

int32_t Manager::PlayVoiceAt(int32_t id, uint16_t speaker, const vmath::Vector3& position, float farDistance,
                             float volumeDb, float pan, float pitch, int32_t bus, int32_t busPort) {
  if ((flags_ & kFlagBlocked) != 0) return SoundHandleOf(vrx::audio::kNoPlayId);
  // Passing 0 for the flags is what makes the earlier voice stop and gives the play kVoiceTag.
  return PlayVoiceRow(id, speaker, volumeDb, pan, pitch, bus, busPort, 0, &position, farDistance);
}

int32_t Manager::PlayVoiceRow(int32_t id, uint16_t speaker, float volumeDb, float pan, float pitch, int32_t bus,
                              int32_t busPort, uint32_t flags, const vmath::Vector3* position, float farDistance) {
  // One voice per speaker: the earlier one goes before the new one is even looked up.
  if (speaker != kNoSpeaker && (flags & kVoiceKeepPrevious) == 0) StopByTag(speaker, kSoundSpeakerFade);
  // Comes after the stop above, so asking for voice 0 with a speaker silences that speaker and
  // starts nothing. A missing row has the same effect.
  if (id == 0) return SoundHandleOf(vrx::audio::kNoPlayId);
  const datatable::VoiceTableData* row = FindVoiceRow(id);
  if (row == nullptr) return SoundHandleOf(vrx::audio::kNoPlayId);
  vrx::audio::PlayParam param;
  param.baseDirId = kVoiceBaseDirectory;
  param.name = SoundRowName(row->fileName);
  param.volume = volumeDb + row->volume;
  param.loopMode = kSoundLoopOnce;
  param.outputVoice = GetBusVoice(bus == -1 ? row->bus : bus);
  param.outputPort = busPort;
  param.pan = pan;
  param.pitch = pitch;
  param.meterMode = kSoundMeterPeak;
  if (position != nullptr) PlaceSound(param, *position, farDistance, row->farDistance);
  // The speaker tag is what the next call for this speaker stops by. It has 16 bits, at most
  // 65535, so it cannot collide with 70010 or 70015. A voice without a speaker carries 65535 here.
  AddSoundTag(param, speaker);
  // Each voice gets exactly one of the two tags, so whoever wants to reach all voices has to
  // address both.
  AddSoundTag(param, (flags & kVoiceActiveVoiceTag) != 0 ? kActiveVoiceTag : kVoiceTag);
  vrx::audio::Audio* audio = vrx::audio::Audio::GetInstance();
  const vrx::audio::PlayId play = audio != nullptr ? audio->PlaySe(param) : vrx::audio::kNoPlayId;
  // Follows the rule of PlaySE: what may play during a block is also spared by it.
  if ((flags & kPlayUnblocked) == 0) Record(play);
  return SoundHandleOf(play);
}

// Tags are shared by effects and voices, so an effect played with a speaker's number as its tag
// stops along with that speaker's voices.
void Manager::StopByTag(uint32_t tag, float fade) const {
  vrx::audio::Audio* audio = vrx::audio::Audio::GetInstance();
  if (audio == nullptr) return;
  vrx::audio::SeSelector selector;
  selector.tags[0] = tag;
  selector.tagCount = 1;
  audio->StopSe(selector, 0, fade);
}

bool Manager::IsPlaying(int32_t handle) const {
  const vrx::audio::Audio* audio = vrx::audio::Audio::GetInstance();
  const vrx::audio::AudioImpl* engine = audio != nullptr ? audio->GetImpl() : nullptr;
  const auto play = static_cast<vrx::audio::PlayId>(handle);
  vrx::audio::SeStatus status;
  // The status is filled only because the query asks for somewhere to put it; the answer is its
  // return value.
  return play != vrx::audio::kNoPlayId && engine != nullptr && engine->QuerySe(play, &status);
}

// Asks by file name, so the same line spoken by someone else, or started from another row with
// that file, also counts.
bool Manager::IsVoicePlaying(int32_t id) const {
  if (id == 0) return false;
  const datatable::VoiceTableData* row = FindVoiceRow(id);
  if (row == nullptr) return false;
  const vrx::audio::Audio* audio = vrx::audio::Audio::GetInstance();
  const vrx::audio::AudioImpl* engine = audio != nullptr ? audio->GetImpl() : nullptr;
  if (engine == nullptr) return false;
  vrx::audio::SeSelector selector;
  selector.name = SoundRowName(row->fileName);
  return engine->CountSe(&selector, true) != 0;
}

void Manager::StopVoice(int32_t handle, float fade) const {
  vrx::audio::Audio* audio = vrx::audio::Audio::GetInstance();
  const auto play = static_cast<vrx::audio::PlayId>(handle);
  if (play == vrx::audio::kNoPlayId || audio == nullptr) return;
  vrx::audio::SeSelector selector;
  // Selecting by play id ends this one play and leaves others of the same file or speaker alone.
  selector.playId = play;
  audio->StopSe(selector, 0, fade);
}

// ---- Recording and blocking ----

void Manager::Record(vrx::audio::PlayId play) {
  // The list grows with each recorded play until the next valid mode change empties it.
  if ((flags_ & kFlagRecord) != 0) recorded_.push_back(play);
}

// Recording and blocking are separate bits. Start gives flags 1, block 3, unblock 1 again, so
// recording resumes after a block until kCaptureStop clears it.
void Manager::SetSECaptureMode(int32_t mode) {
  switch (mode) {
    case kCaptureStart:
      flags_ |= kFlagRecord;
      break;
    case kCaptureStop:
      // Stopping also forgets the list below, so a block that follows a stop has no earlier plays
      // to end; to cut them off, the block must come while recording is still on.
      flags_ &= ~kFlagRecord;
      break;
    case kCaptureBlock:
      // While this bit is set nothing is recorded, since the plays that still get through are the
      // unblocked ones.
      flags_ |= kFlagBlocked;
      if (vrx::audio::Audio* audio = vrx::audio::Audio::GetInstance()) {
        for (const vrx::audio::PlayId play : recorded_) {
          vrx::audio::SeSelector selector;
          selector.playId = play;
          audio->StopSe(selector, 0, kSoundCaptureStopFade);
        }
      }
      break;
    case kCaptureUnblock:
      flags_ &= ~kFlagBlocked;
      break;
    default:
      // Returns instead of breaking, so an unknown mode keeps the recorded list.
      return;
  }
  recorded_.clear();
}

vrx::audio::PlayId Manager::OnPlaySe(vrx::audio::PlaySeCallbackParam& request) {
  // The base directory stays as the source set it, unlike in the effects' version below.
  return PlayForSource(request.play, request.bus);
}

vrx::audio::PlayId Manager::OnPlaySe(vrx::vfx::PlaySeCallbackArgs& request) {
  // Overwrites whatever directory the effect asked for, in the caller's own request.
  request.play.baseDirId = kSeBaseDirectory;
  return PlayForSource(request.play, request.bus);
}

vrx::audio::PlayId Manager::PlayForSource(vrx::audio::PlayParam& play, uint32_t bus) {
  if ((flags_ & kFlagBlocked) != 0) return vrx::audio::kNoPlayId;
  // Writes the voice into the source's own parameters. There is no row to fall back on here, so a
  // bus of -1 is out of range and gets kNoVoice.
  play.outputVoice = GetBusVoice(static_cast<int32_t>(bus));
  vrx::audio::Audio* audio = vrx::audio::Audio::GetInstance();
  const vrx::audio::PlayId id = audio != nullptr ? audio->PlaySe(play) : vrx::audio::kNoPlayId;
  Record(id);
  return id;
}

// ---- Field ambience ----

void Manager::GatherEnvSEActors(vrx::Scene* scene) {
  // Held for the whole rebuild, so ForEachAmbient sees either the old list or the finished new
  // one. That method holds the same lock while it runs its callback, which therefore must not call
  // this one.
  plat::ScopedLock<plat::Mutex> hold(ambientLock_);
  // Cleared before the null test, which is how a null scene empties the list.
  ambient_.clear();
  if (scene == nullptr) return;
  scene->ForEachActor(
      [this](vrx::Actor* actor) {
        // The type hash is compared first because the cast below does no check of its own.
        if (actor != nullptr && actor->GetTypeHash() == vrx::EnvSoundActor::kTypeHash) {
          // Entries start enabled and not muted by place. The actor is borrowed, so the list has
          // to be emptied or rebuilt before its scene is released.
          ambient_.push_back({static_cast<vrx::EnvSoundActor*>(actor), 1, 0});
        }
        return true;
      },
      0);
}

void Manager::ChangeEnvSE(int32_t fromPlace, int32_t toPlace) {
  // The script receives the place left first and the place entered second.
  const int32_t places[2] = {fromPlace, toPlace};
  RunScript(kSoundChangeEnvFunction, places, 2);
}

}  // namespace tenvo::sound
