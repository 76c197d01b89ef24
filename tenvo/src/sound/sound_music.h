// The game's music: table pieces on two banks of three stream lines (line = bank x 3 + track), the
// music of each place with remembered play positions, three-track sets whose variants cross-fade,
// battle sets, and the music state menus and saves keep and restore.
#pragma once

#include <cstdint>
#include <vector>

#include "core/audio/engine/audio.h"
#include "core/templates/vrx_singleton.h"
#include "platform/plat_sync.h"

namespace tenvo::datatable {
class BGMSetTable;
class BGMTable;
struct BGMTableData;
struct MapBGM;
}  // namespace tenvo::datatable

namespace tenvo::sound {

// Three pieces of one music played in step, one audible; `extra` is carried for the battle.
struct BGMSet {
  static constexpr int32_t kNoExtra = INT32_MIN;
  int32_t tracks[3] = {0, 0, 0};
  int32_t extra = kNoExtra;
  // "Empty" when its first two ids are both 0.
  bool IsEmpty() const { return tracks[0] == 0 && tracks[1] == 0; }
};

// The music state callers keep across menus, saves and the soundtrack switch.
struct BGMState {
  BGMSet set;
  int32_t variant = 0;
  int32_t line0Row = -1;  // BGM-table row on track 0, -1 none
  int32_t position = 0;
  uint8_t valid = 0;
  uint8_t hasPosition = 0;
};

// What the music asks of the audio engine.
class MusicEngine {
 public:
  static constexpr uint32_t kNameSize = 64;
  virtual ~MusicEngine() = default;
  // False while the line is idle (or there is no engine); else the name of what plays or is
  // queued there and its play position in sample frames.
  virtual bool QueryLine(int32_t line, char (&name)[kNameSize], int32_t* position) const = 0;
  virtual void PlayBgm(const vrx::audio::StreamPlayParam& param) = 0;
  virtual void PlayBgmMultiTrack(const vrx::audio::StreamPlayParam* entries, uint32_t count) = 0;
  virtual void StopBgm(int32_t line, float fade) = 0;
  virtual void SetBgmVolume(int32_t line, float volumeDb, float fade) = 0;
};

// The engine through the audio facade; without a facade lines read as idle and calls do nothing.
class FacadeMusicEngine final : public MusicEngine {
 public:
  bool QueryLine(int32_t line, char (&name)[kNameSize], int32_t* position) const override;
  void PlayBgm(const vrx::audio::StreamPlayParam& param) override;
  void PlayBgmMultiTrack(const vrx::audio::StreamPlayParam* entries, uint32_t count) override;
  void StopBgm(int32_t line, float fade) override;
  void SetBgmVolume(int32_t line, float volumeDb, float fade) override;
};

// Published by its owner, so that the script commands reach the game's music.
class Music : public vrx::Singleton<Music> {
 public:
  static constexpr int32_t kLineCount = 16;
  static constexpr int32_t kNoRow = -1;
  static constexpr float kSilentDb = -120.0f;
  static constexpr float kPlaceFade = 1.0f;
  // How long a place's music waits beyond its fade for the old piece to go.
  static constexpr float kStreamWaitLimit = 3.0f;
  static constexpr uint32_t kFlagKeepMusic = 59;
  static constexpr uint32_t kFlagNoSetRestore = 7;
  // Pending operations.
  static constexpr int32_t kPendingNone = 0;
  static constexpr int32_t kPendingPlace = 1;
  static constexpr int32_t kPendingSet = 2;

  // The voice of a bus number of the sound manager's map.
  using BusVoiceQuery = vrx::audio::VoiceHandle (*)(int32_t bus);

  struct ResumeEntry {
    int32_t id = 0;
    int32_t position = 0;
    float timeLeft = 0.0f;  // above 0 counts down; 0 or less keeps until used
  };

  // Null: the audio facade.
  explicit Music(MusicEngine* engine = nullptr);
  Music(const Music&) = delete;
  Music& operator=(const Music&) = delete;

  // The tables read; null reads those of the data-table manager.
  void SetTables(const datatable::BGMTable* bgm, const datatable::BGMSetTable* sets) {
    bgmTable_ = bgm;
    setTable_ = sets;
  }
  BusVoiceQuery busVoice = nullptr;
  // 0 or 1; callers flip it to restart the music on the other three lines.
  uint32_t bank = 0;

  // One table piece on a track, silent at first and faded in to its volume. Nothing for id 0, a
  // missing row (logged), a track not accepted, or the piece already on that track.
  void PlayBGM(int32_t id, float fade, int32_t track = 0, float volumeDb = 0.0f, int32_t startPosition = 0,
               int32_t bus = 0);
  // Up to three pieces in step on the bank's tracks (up to the first id 0); `selected` fades in.
  void PlayBGMMultiTrack(const int32_t ids[3], int32_t selected, int32_t startPosition, float fade);
  void StopBGM(float fade);
  void StopBGMLine(float fade, int32_t track);
  void StartMapBGM(const BGMSet& set, float fade, int32_t startPosition);
  void PlayMapBGM(const BGMSet& set, int32_t variant, float fade, int32_t startPosition);
  void SwitchMapBGMVariant(int32_t variant, float fade);
  void PlayMapBGMVariant(const BGMSet& set, float fade, bool track1, bool track2);
  void PlayBattleBGM(int32_t battleBgmId, float fade, bool track1, bool track2);
  void StopMapBGM(float fade);
  // The battle set of an id (false when the table has none), and the table's first battle set.
  bool FindBattleSet(int32_t battleBgmId, BGMSet* out) const;
  bool FirstBattleSet(BGMSet* out) const;
  // The music of a place; true when the place has music.
  bool PlayMapBGMByPlace(int32_t place);
  bool IsBGMPlaying(int32_t id, int32_t track) const;
  void PlayBGMWithResume(int32_t id, float fade);
  void RememberBGMPosition(int32_t id, int32_t position, float time);
  void GetBGMState(BGMState& out, bool withPosition) const;
  void RestoreBGMState(const BGMState& state, float fade);
  // The soundtrack switch: what plays restarts from its position on the other bank's lines while
  // the old lines fade out over `fade`.
  void RestartOnOtherBank(float fade);
  // The pending start after a fade, and the resume entries' times.
  void Update(float dt);
  // Whether a place's music is due and waits only for the engine to let the old piece go from
  // line 0: the engine fades on its own clock, so a run on simulated time rests on this as it
  // rests on its other workers.
  bool IsWaitingForOldPiece() const;

  // Whether a script- or caller-given track addresses a line of the table.
  bool IsTrackAccepted(int32_t track) const;
  int32_t GetLineRow(int32_t track) const { return track >= 0 && track < kLineCount ? lineTable_[track] : kNoRow; }
  // The BGM-table row last played on a track, null when none.
  const datatable::BGMTableData* GetLineRowData(int32_t track) const { return Row(GetLineRow(track)); }
  const BGMSet& GetCurrentSet() const { return currentSet_; }
  int32_t GetCurrentVariant() const { return currentVariant_; }
  int32_t GetPendingOperation() const { return pending_; }
  const std::vector<ResumeEntry>& GetResumeList() const { return resume_; }

 private:
  const datatable::BGMTable* Bgm() const;
  const datatable::BGMSetTable* Sets() const;
  int32_t FindRow(int32_t id) const;
  const datatable::BGMTableData* Row(int32_t index) const;
  int32_t RowId(int32_t index) const;
  int32_t MapRowIndex(const datatable::MapBGM* row) const;
  vrx::audio::StreamPlayParam MakePlay(const datatable::BGMTableData& row, int32_t line, int32_t startPosition,
                                       int32_t bus) const;
  bool QueryLine0(char (&name)[MusicEngine::kNameSize], int32_t* position) const;
  int32_t Line(int32_t track) const { return static_cast<int32_t>(bank) * 3 + track; }
  void ForgetSet();

  MusicEngine* engine_;
  FacadeMusicEngine facade_;
  const datatable::BGMTable* bgmTable_ = nullptr;
  const datatable::BGMSetTable* setTable_ = nullptr;
  mutable plat::RecursiveMutex lock_;
  int32_t lineTable_[kLineCount];
  BGMSet currentSet_;
  float variantVolumes_[3] = {};
  int32_t currentVariant_ = -1;
  int32_t currentMapRow_ = kNoRow;
  int32_t pending_ = kPendingNone;
  int32_t pendingId_ = 0;
  BGMSet pendingSet_;
  float waitLeft_ = 0.0f;
  float pendingFade_ = 0.0f;
  int32_t pendingPosition_ = 0;
  int32_t pendingMapRow_ = kNoRow;
  bool waitForStream_ = false;
  std::vector<ResumeEntry> resume_;
};

inline constexpr char kMessageNoBgmRow[] = "BGMパラメータが見つかりません(id = %d)";
inline constexpr char kMessageNoMapBgm[] = "地名IDからマップBGMパラメータを見つける事ができません(place = %d)";
inline constexpr char kMessageBgmWaitTimeout[] = "bgm fade wait timeout!";

}  // namespace tenvo::sound
