#include "sound/sound_music.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "core/audio/engine/audio_impl.h"
#include "core/debug/debug_print.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/world/datatable_sound.h"
#include "scenario/scenario_flags.h"

namespace tenvo::sound {

namespace {
using MusicLock = plat::ScopedLock<plat::RecursiveMutex>;
}  // namespace

// The facade engine ------------------------------------------------------------------------------

bool FacadeMusicEngine::QueryLine(int32_t line, char (&name)[kNameSize], int32_t* position) const {
  const vrx::audio::Audio* audio = vrx::audio::Audio::GetInstance();
  const vrx::audio::AudioImpl* impl = audio != nullptr ? audio->GetImpl() : nullptr;
  vrx::audio::StreamLineInfo info;
  if (impl == nullptr || !impl->QueryStreamLine(line, &info, nullptr)) return false;
  std::memcpy(name, info.name, sizeof(name));
  // The copy takes a fixed 64 bytes; ending it here keeps a name that fills the buffer usable as a
  // C string.
  name[kNameSize - 1] = '\0';
  if (position != nullptr) *position = static_cast<int32_t>(info.position);
  return true;
}

void FacadeMusicEngine::PlayBgm(const vrx::audio::StreamPlayParam& param) {
  if (vrx::audio::Audio* audio = vrx::audio::Audio::GetInstance()) audio->PlayBgm(param);
}

void FacadeMusicEngine::PlayBgmMultiTrack(const vrx::audio::StreamPlayParam* entries, uint32_t count) {
  if (vrx::audio::Audio* audio = vrx::audio::Audio::GetInstance()) audio->PlayBgmMultiTrack(entries, count);
}

void FacadeMusicEngine::StopBgm(int32_t line, float fade) {
  if (vrx::audio::Audio* audio = vrx::audio::Audio::GetInstance()) audio->StopBgm(line, fade);
}

void FacadeMusicEngine::SetBgmVolume(int32_t line, float volumeDb, float fade) {
  if (vrx::audio::Audio* audio = vrx::audio::Audio::GetInstance()) audio->SetBgmVolume(line, volumeDb, fade);
}

// Tables and lines -------------------------------------------------------------------------------

Music::Music(MusicEngine* engine) : engine_(engine != nullptr ? engine : &facade_) {
  // Row 0 is a real piece: "nothing played" is its own value.
  std::fill(std::begin(lineTable_), std::end(lineTable_), kNoRow);
}

const datatable::BGMTable* Music::Bgm() const {
  if (bgmTable_ != nullptr) return bgmTable_;
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  return tables != nullptr ? tables->GetBGMTable() : nullptr;
}

const datatable::BGMSetTable* Music::Sets() const {
  if (setTable_ != nullptr) return setTable_;
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  return tables != nullptr ? tables->GetBGMSetTable() : nullptr;
}

// Linear search in which the first of duplicate ids wins. The result is an index, and Row refuses
// the kNoRow of an unknown id, so Row(FindRow(id)) gives null without a check in between.
int32_t Music::FindRow(int32_t id) const {
  const datatable::BGMTable* table = Bgm();
  if (table == nullptr) return kNoRow;
  for (uint32_t i = 0; i < table->GetCount(); ++i) {
    if (table->GetData(i).id == id) return static_cast<int32_t>(i);
  }
  return kNoRow;
}

const datatable::BGMTableData* Music::Row(int32_t index) const {
  const datatable::BGMTable* table = Bgm();
  if (table == nullptr || index < 0 || static_cast<uint32_t>(index) >= table->GetCount()) return nullptr;
  return &table->GetData(static_cast<uint32_t>(index));
}

int32_t Music::RowId(int32_t index) const {
  const datatable::BGMTableData* row = Row(index);
  return row != nullptr ? row->id : 0;
}

int32_t Music::MapRowIndex(const datatable::MapBGM* row) const {
  const datatable::BGMSetTable* sets = Sets();
  if (row == nullptr || sets == nullptr) return kNoRow;
  for (uint32_t i = 0; i < sets->GetMapCount(); ++i) {
    if (&sets->GetMap(i) == row) return static_cast<int32_t>(i);
  }
  return kNoRow;
}

// The play begins at kSilentDb, so the line stays inaudible until the caller also sends
// SetBgmVolume. The table's flag is inverted on the way: noLoop 0 gives loop 1.
vrx::audio::StreamPlayParam Music::MakePlay(const datatable::BGMTableData& row, int32_t line, int32_t startPosition,
                                            int32_t bus) const {
  vrx::audio::StreamPlayParam param;
  param.baseDirId = 0;
  param.name = row.fileName;
  param.line = line;
  param.outputVoice = busVoice != nullptr ? busVoice(bus) : vrx::audio::kNoVoice;
  param.outputPort = 0;
  param.startVolume = kSilentDb;
  param.startPosition = startPosition;
  param.loop = row.noLoop == 0 ? 1 : 0;
  param.meterMode = 0;
  return param;
}

bool Music::QueryLine0(char (&name)[MusicEngine::kNameSize], int32_t* position) const {
  return engine_->QueryLine(Line(0), name, position);
}

bool Music::IsTrackAccepted(int32_t track) const {
  return track >= 0 && track < kLineCount && Line(track) >= 0 && Line(track) < kLineCount;
}

void Music::ForgetSet() {
  currentSet_.tracks[0] = currentSet_.tracks[1] = currentSet_.tracks[2] = 0;
}

// Plain pieces -----------------------------------------------------------------------------------

void Music::PlayBGM(int32_t id, float fade, int32_t track, float volumeDb, int32_t startPosition, int32_t bus) {
  if (!IsTrackAccepted(track)) return;
  MusicLock hold(lock_);
  pending_ = kPendingNone;
  waitForStream_ = false;
  if (id == 0) return;
  const int32_t index = FindRow(id);
  const datatable::BGMTableData* row = Row(index);
  if (row == nullptr) {
    VRX_LOG(3, kMessageNoBgmRow, id);
    return;
  }
  // The piece already plays there: neither restarted nor changed in volume.
  if (lineTable_[track] == index) return;
  engine_->PlayBgm(MakePlay(*row, Line(track), startPosition, bus));
  // Decibels add up: a request of -6 on a row of -3 fades to -9. This has to follow PlayBgm, which
  // starts the line at silence.
  engine_->SetBgmVolume(Line(track), volumeDb + row->volume, fade);
  lineTable_[track] = index;
}

void Music::PlayBGMMultiTrack(const int32_t ids[3], int32_t selected, int32_t startPosition, float fade) {
  MusicLock hold(lock_);
  pending_ = kPendingNone;
  waitForStream_ = false;
  vrx::audio::StreamPlayParam entries[3];
  uint32_t count = 0;
  float selectedVolume = 0.0f;
  for (int32_t t = 0; t < 3; ++t) {
    // The group ends at the first 0, so ids {5, 0, 7} start 5 alone and 7 is ignored.
    if (ids[t] == 0) break;
    vrx::audio::StreamPlayParam& entry = entries[count++];
    entry.line = Line(t);
    const int32_t index = FindRow(ids[t]);
    const datatable::BGMTableData* row = Row(index);
    if (row == nullptr) {
      // The track stays in the group without a file: its line fails and the others play.
      VRX_LOG(3, kMessageNoBgmRow, ids[t]);
      continue;
    }
    entry = MakePlay(*row, Line(t), startPosition, 0);
    if (t == selected) selectedVolume = row->volume;
    lineTable_[t] = index;
  }
  if (count == 0) return;
  engine_->PlayBgmMultiTrack(entries, count);
  if (selected >= 0 && selected < 3) engine_->SetBgmVolume(Line(selected), selectedVolume, fade);
}

// Leaves pending_ untouched, because PlayMapBGM and PlayMapBGMByPlace queue the next piece first
// and then call this for the fade-out. StopBGMLine, in contrast, cancels a queued start.
void Music::StopBGM(float fade) {
  lineTable_[0] = kNoRow;
  currentMapRow_ = kNoRow;
  engine_->StopBgm(Line(0), fade);
}

void Music::StopBGMLine(float fade, int32_t track) {
  if (!IsTrackAccepted(track)) return;
  MusicLock hold(lock_);
  pending_ = kPendingNone;
  waitForStream_ = false;
  lineTable_[track] = kNoRow;
  if (!currentSet_.IsEmpty()) ForgetSet();
  engine_->StopBgm(Line(track), fade);
}

// Sets -------------------------------------------------------------------------------------------

void Music::StartMapBGM(const BGMSet& set, float fade, int32_t startPosition) {
  if (set.IsEmpty()) return;
  for (int32_t t = 0; t < 3; ++t) {
    variantVolumes_[t] = kSilentDb;
    if (set.tracks[t] == 0) continue;
    const datatable::BGMTableData* row = Row(FindRow(set.tracks[t]));
    if (row == nullptr) {
      VRX_LOG(3, kMessageNoBgmRow, set.tracks[t]);
      continue;
    }
    variantVolumes_[t] = row->volume;
  }
  // currentVariant_ picks the audible track here, so PlayMapBGM sets it both for an immediate
  // start and for one it queues.
  PlayBGMMultiTrack(set.tracks, currentVariant_, startPosition, fade);
}

void Music::PlayMapBGM(const BGMSet& set, int32_t variant, float fade, int32_t startPosition) {
  if (variant < 0 || variant > 2) return;
  char name[MusicEngine::kNameSize] = {};
  int32_t position = 0;
  // Three outcomes: an idle line starts the set now, the variant's own piece already there is
  // taken over without a restart, and anything else is faded out with the set queued for Update.
  if (!QueryLine0(name, &position)) {
    currentVariant_ = variant;
    StartMapBGM(set, fade, startPosition);
    currentSet_ = set;
    return;
  }
  {
    MusicLock hold(lock_);
    // The variant's piece already plays alone on track 0: it becomes the set's.
    const datatable::BGMTableData* row = Row(FindRow(set.tracks[variant]));
    if (row != nullptr && vrx::audio::IsSameSoundName(row->fileName, name) && pending_ == kPendingNone) {
      currentSet_ = set;
      return;
    }
    // Must come before StopBGM, which clears lineTable_[0]. The time of -1 keeps the entry until
    // it is used.
    if (lineTable_[0] != kNoRow) RememberBGMPosition(RowId(lineTable_[0]), position, -1.0f);
    pending_ = kPendingSet;
    pendingSet_ = set;
    waitLeft_ = fade;
    pendingFade_ = fade;
    pendingPosition_ = startPosition;
    waitForStream_ = false;
  }
  StopBGM(fade);
  currentVariant_ = variant;
  // `set` can be currentSet_ itself, passed on by SwitchMapBGMVariant, so nothing on the way here
  // may clear currentSet_.
  currentSet_ = set;
}

void Music::SwitchMapBGMVariant(int32_t variant, float fade) {
  if (variant < 0 || variant > 2 || variant == currentVariant_ || currentSet_.IsEmpty()) return;
  if (currentSet_.tracks[variant] == 0) return;
  // A set can be known with no variant active; PlayMapBGMVariant then starts it. It calls back
  // here just when a variant is active, so the two cannot recurse endlessly.
  if (currentVariant_ < 0) {
    PlayMapBGMVariant(currentSet_, fade, variant == 1, variant == 2);
    return;
  }
  // No line is restarted: the three play in step, so trading volumes over the same fade keeps the
  // musical position.
  engine_->SetBgmVolume(Line(variant), variantVolumes_[variant], fade);
  engine_->SetBgmVolume(Line(currentVariant_), kSilentDb, fade);
  currentVariant_ = variant;
}

void Music::PlayMapBGMVariant(const BGMSet& set, float fade, bool track1, bool track2) {
  // track2 wins when both flags are set, and neither means variant 0. The comparison below looks
  // at the track ids alone, so sets that differ just in `extra` count as the same.
  const int32_t variant = track2 ? 2 : (track1 ? 1 : 0);
  if (set.tracks[variant] == 0) return;
  const bool sameSet = !currentSet_.IsEmpty() && std::equal(std::begin(set.tracks), std::end(set.tracks),
                                                            std::begin(currentSet_.tracks));
  if (sameSet && currentVariant_ >= 0) {
    if (currentVariant_ != variant) SwitchMapBGMVariant(variant, fade);
    return;
  }
  PlayMapBGM(set, variant, fade, 0);
}

namespace {

void MusicSetOfRow(const datatable::BattleBGM& row, BGMSet* out) {
  std::copy(std::begin(row.tracks), std::end(row.tracks), std::begin(out->tracks));
  out->extra = row.extra;
}

}  // namespace

bool Music::FindBattleSet(int32_t battleBgmId, BGMSet* out) const {
  const datatable::BGMSetTable* sets = Sets();
  const datatable::BattleBGM* row = sets != nullptr ? sets->FindBattleBGM(battleBgmId) : nullptr;
  if (row == nullptr) return false;
  MusicSetOfRow(*row, out);
  return true;
}

bool Music::FirstBattleSet(BGMSet* out) const {
  const datatable::BGMSetTable* sets = Sets();
  if (sets == nullptr || sets->GetBattleCount() == 0) return false;
  MusicSetOfRow(sets->GetBattle(0), out);
  return true;
}

void Music::PlayBattleBGM(int32_t battleBgmId, float fade, bool track1, bool track2) {
  BGMSet set;
  if (FindBattleSet(battleBgmId, &set)) PlayMapBGMVariant(set, fade, track1, track2);
}

void Music::StopMapBGM(float fade) {
  if (currentVariant_ < 0) return;
  lineTable_[0] = lineTable_[1] = lineTable_[2] = kNoRow;
  // Stopping one line of the group ends all three.
  engine_->StopBgm(Line(currentVariant_), fade);
  currentVariant_ = -1;
  ForgetSet();
}

// Places -----------------------------------------------------------------------------------------

bool Music::PlayMapBGMByPlace(int32_t place) {
  if (place == 0 || scenario::GetFlag(kFlagKeepMusic)) return false;
  const datatable::BGMSetTable* sets = Sets();
  const datatable::MapBGM* mapRow = sets != nullptr ? sets->FindMapBGM(place) : nullptr;
  int32_t musicId = 0;
  if (mapRow == nullptr) {
    VRX_LOG(3, kMessageNoMapBgm, place);
  } else {
    musicId = mapRow->bgmId;
  }
  const int32_t mapIndex = MapRowIndex(mapRow);
  if (musicId != 0 && currentVariant_ < 0) {
    MusicLock hold(lock_);
    if (lineTable_[0] != kNoRow && RowId(lineTable_[0]) == musicId) return true;
    if (pending_ == kPendingPlace && pendingId_ == musicId) return true;
  }
  char name[MusicEngine::kNameSize] = {};
  int32_t position = 0;
  if (!QueryLine0(name, &position)) {
    currentMapRow_ = mapIndex;
    PlayBGMWithResume(musicId, kPlaceFade);
    return musicId != 0;
  }
  const bool setOnEntry = currentVariant_ >= 0;
  bool fadeOld = false;
  if (musicId != 0) {
    MusicLock hold(lock_);
    bool done = false;
    const int32_t musicRow = FindRow(musicId);
    const datatable::BGMTableData* row = Row(musicRow);
    if (row != nullptr && vrx::audio::IsSameSoundName(row->fileName, name)) {
      // The set's track 0 is this place's music: it alone stays audible.
      if (currentVariant_ > 0) {
        engine_->SetBgmVolume(Line(0), row->volume, kPlaceFade);
        engine_->SetBgmVolume(Line(currentVariant_), kSilentDb, kPlaceFade);
        lineTable_[0] = lineTable_[1] = lineTable_[2] = kNoRow;
        currentVariant_ = -1;
        ForgetSet();
      }
      done = pending_ == kPendingNone;
    }
    if (done) return true;
    if (lineTable_[0] != kNoRow && currentMapRow_ != kNoRow && sets != nullptr &&
        static_cast<uint32_t>(currentMapRow_) < sets->GetMapCount()) {
      // The place being left decides how long its position is remembered: 0 means not at all, 30
      // means a return within 30 seconds resumes, and a negative value keeps it until used.
      const float resume = sets->GetMap(static_cast<uint32_t>(currentMapRow_)).resumeSeconds;
      if (std::fabs(resume) > FLT_EPSILON) RememberBGMPosition(RowId(lineTable_[0]), position, resume);
    }
    // A fade-out already under way for a pending start is not started again.
    if (pending_ == kPendingNone) {
      // A later request keeps the running clock. If one place is queued and another follows 0.4
      // seconds later, the second replaces the target and still falls due 1 second after the
      // first.
      waitLeft_ = kPlaceFade;
      fadeOld = true;
    }
    pending_ = kPendingPlace;
    pendingId_ = musicId;
    pendingMapRow_ = mapIndex;
    pendingFade_ = kPlaceFade;
    pendingPosition_ = 0;
    waitForStream_ = true;
  }
  if (setOnEntry && currentVariant_ >= 0) {
    lineTable_[0] = lineTable_[1] = lineTable_[2] = kNoRow;
    engine_->StopBgm(Line(currentVariant_), kPlaceFade);
    currentVariant_ = -1;
    ForgetSet();
  } else if (fadeOld || musicId == 0) {
    StopBGM(kPlaceFade);
  }
  return musicId != 0;
}

bool Music::IsBGMPlaying(int32_t id, int32_t track) const {
  if (!IsTrackAccepted(track)) return false;
  char name[MusicEngine::kNameSize] = {};
  // Asks the engine rather than lineTable_, so a piece still fading out counts as playing although
  // its table entry is already cleared. Id 0 asks whether the line is busy at all.
  if (!engine_->QueryLine(Line(track), name, nullptr)) return false;
  if (id == 0) return true;
  const datatable::BGMTableData* row = Row(FindRow(id));
  if (row == nullptr) {
    VRX_LOG(3, kMessageNoBgmRow, id);
    return false;
  }
  return vrx::audio::IsSameSoundName(row->fileName, name);
}

// Resume positions -------------------------------------------------------------------------------

void Music::RememberBGMPosition(int32_t id, int32_t position, float time) {
  MusicLock hold(lock_);
  for (const ResumeEntry& entry : resume_) {
    if (entry.id == id) return;
  }
  resume_.push_back(ResumeEntry{id, position, time});
}

void Music::PlayBGMWithResume(int32_t id, float fade) {
  MusicLock hold(lock_);
  int32_t position = 0;
  for (auto it = resume_.begin(); it != resume_.end(); ++it) {
    if (it->id != id) continue;
    position = it->position;
    // An entry serves once. The erase invalidates the iterator, so the loop must end here.
    resume_.erase(it);
    break;
  }
  PlayBGM(id, fade, 0, 0.0f, position, 0);
}

void Music::Update(float dt) {
  MusicLock hold(lock_);
  if (pending_ != kPendingNone) {
    waitLeft_ -= dt;
    if (waitLeft_ <= 0.0f) {
      bool run = true;
      if (pending_ == kPendingPlace && waitForStream_) {
        char name[MusicEngine::kNameSize] = {};
        // waitLeft_ runs on below 0 while the line is busy. With a 1 second fade the line is
        // polled from 1 second on, and at -3, about 4 seconds after the request, the new piece
        // starts regardless.
        if (waitLeft_ > -kStreamWaitLimit) {
          run = !QueryLine0(name, nullptr);
        } else {
          VRX_LOG(3, "%s", kMessageBgmWaitTimeout);
        }
      }
      if (run && pending_ == kPendingPlace) {
        currentMapRow_ = pendingMapRow_;
        PlayBGMWithResume(pendingId_, pendingFade_);
        pending_ = kPendingNone;
      } else if (run) {
        StartMapBGM(pendingSet_, pendingFade_, pendingPosition_);
        // Needed for an empty set: StartMapBGM then returns before PlayBGMMultiTrack can clear
        // pending_, and the start would be tried again on the next update.
        pending_ = kPendingNone;
      }
    }
  }
  // Runs after the pending start, so an entry that expires in this very update can still give its
  // position.
  for (auto it = resume_.begin(); it != resume_.end();) {
    if (it->timeLeft > 0.0f) {
      it->timeLeft -= dt;
      // Must be erased in the same pass: 0.05 left minus a dt of 0.1 gives -0.05, and a value at
      // or below 0 would mean keep until used.
      if (it->timeLeft <= 0.0f) {
        it = resume_.erase(it);
        continue;
      }
    }
    ++it;
  }
}

bool Music::IsWaitingForOldPiece() const {
  MusicLock hold(lock_);
  if (pending_ != kPendingPlace || !waitForStream_ || waitLeft_ > 0.0f) return false;
  char name[MusicEngine::kNameSize] = {};
  return QueryLine0(name, nullptr);
}

// Saved states -----------------------------------------------------------------------------------

void Music::GetBGMState(BGMState& out, bool withPosition) const {
  out.set = currentSet_;
  out.variant = currentVariant_;
  // Saved as a row index, not an id, so a stored state names the same piece just as long as the
  // table keeps its row order.
  out.line0Row = lineTable_[0];
  out.valid = 1;
  out.hasPosition = withPosition ? 1 : 0;
  if (!withPosition) return;
  char name[MusicEngine::kNameSize] = {};
  int32_t position = 0;
  if (QueryLine0(name, &position)) out.position = position;
}

void Music::RestoreBGMState(const BGMState& state, float fade) {
  if (state.valid == 0) return;
  const int32_t position = state.hasPosition != 0 ? state.position : 0;
  if (!state.set.IsEmpty() && !scenario::GetFlag(kFlagNoSetRestore)) {
    // A saved state is outside input: an unknown variant plays the set's first.
    const int32_t variant = state.variant >= 0 && state.variant <= 2 ? state.variant : 0;
    PlayMapBGM(state.set, variant, fade, position);
    return;
  }
  if (const datatable::BGMTableData* row = Row(state.line0Row)) PlayBGM(row->id, fade, 0, 0.0f, position, 0);
}

void Music::RestartOnOtherBank(float fade) {
  BGMState state;
  GetBGMState(state, true);
  for (int32_t track = 0; track < 3; ++track) StopBGMLine(fade, track);
  bank = (bank + 1) % 2;
  RestoreBGMState(state, fade);
}

}  // namespace tenvo::sound
