#include "sound/sound_music.h"

#include <gtest/gtest.h>

#include <string>

#include "support/output_capture.h"
#include "tenvo/sound/sound_music_fixture.h"

namespace sound_music_test {
namespace {

using namespace sound_music_fixture;  // NOLINT(google-build-using-namespace)

TEST_F(GameMusicTest, APieceStartsSilentFadesInAndIsNotRestartedOnItsTrack) {
  // The table's first row plays on a fresh track.
  music.PlayBGM(1, 0.5f);
  EXPECT_EQ(engine.Take(), (Calls{"play 0 bgm1/opening -120 @0 loop", "volume 0 -3 0.5"}));
  music.PlayBGM(1, 0.5f);
  EXPECT_TRUE(engine.Take().empty());
  music.StopBGM(1.0f);
  music.PlayBGM(1, 0.5f, 0, 2.0f, 300);
  EXPECT_EQ(engine.Take(), (Calls{"stop 0 1", "play 0 bgm1/opening -120 @300 loop", "volume 0 -1 0.5"}));
  music.StopBGMLine(0.2f, 0);
  music.PlayBGM(1, 0.5f);
  EXPECT_EQ(engine.Take().size(), 3u);
  // A no-loop row plays once; the second bank's lines follow 3 on.
  music.bank = 1;
  music.PlayBGM(6, 0.0f, 2);
  EXPECT_EQ(engine.Take(), (Calls{"play 5 bgm1/town -120 @0", "volume 5 -1 0"}));
  // Tracks whose line is outside the table are ignored.
  for (int32_t track : {-1, 13, 16}) {
    music.PlayBGM(5, 0.0f, track);
    music.StopBGMLine(0.0f, track);
    EXPECT_FALSE(music.IsBGMPlaying(0, track)) << track;
  }
  EXPECT_TRUE(engine.Take().empty());
  test::OutputCapture capture;
  music.PlayBGM(42, 0.0f);
  EXPECT_TRUE(engine.Take().empty());
  EXPECT_NE(capture.Debugger().find("BGMパラメータが見つかりません(id = 42)"), std::string::npos);
}

TEST_F(GameMusicTest, AMultiTrackPlayStopsAtTheFirstZeroAndKeepsAMissingPieceNameless) {
  const int32_t first[3] = {5, 0, 7};
  music.PlayBGMMultiTrack(first, 0, 0, 1.0f);
  EXPECT_EQ(engine.Take(), (Calls{"multi [0 bgm1/field -120 @0 loop]", "volume 0 -2 1"}));
  test::OutputCapture capture;
  const int32_t second[3] = {5, 99, 7};
  music.PlayBGMMultiTrack(second, 2, 40, 1.0f);
  EXPECT_EQ(engine.Take(), (Calls{"multi [0 bgm1/field -120 @40 loop] [1 - 0 @0] [2 bgm1/field_night -120 @40 loop]",
                                  "volume 2 -4 1"}));
  EXPECT_NE(capture.Debugger().find("BGMパラメータが見つかりません(id = 99)"), std::string::npos);
}

// Leaving a place with a resume time remembers where its piece was; coming back in time resumes
// it there. The old piece fades over 1 s and the new one starts once line 0 is idle.
TEST_F(GameMusicTest, APlaceResumesItsPieceWithinItsResumeTime) {
  struct Case {
    int32_t place;   // 10: 30 s, 11: never, 12: until used
    float away;      // seconds spent elsewhere
    int32_t resumed;  // position the piece comes back at
  };
  for (const Case& c : {Case{10, 20.0f, 4800}, Case{10, 31.0f, 0}, Case{11, 5.0f, 0}, Case{12, 100.0f, 4800}}) {
    RecordingEngine lines;
    Music place{&lines};
    place.SetTables(bgm.get(), sets.get());
    EXPECT_TRUE(place.PlayMapBGMByPlace(c.place));
    lines.lines[0].position = 4800;
    const int32_t other = c.place == 12 ? 10 : 12;
    lines.Take();
    EXPECT_TRUE(place.PlayMapBGMByPlace(other));
    EXPECT_EQ(lines.Take(), (Calls{"stop 0 1"})) << c.place;
    for (float t = 0.0f; t < c.away; t += 0.1f) place.Update(0.1f);
    lines.Take();
    lines.lines[0].position = 9600;
    EXPECT_TRUE(place.PlayMapBGMByPlace(c.place));
    for (int i = 0; i < 11; ++i) place.Update(0.1f);
    const Calls calls = lines.Take();
    ASSERT_EQ(calls.size(), 3u) << c.place;
    EXPECT_NE(calls[1].find(std::string("@").append(std::to_string(c.resumed))), std::string::npos) << c.place << " " << calls[1];
  }
}

TEST_F(GameMusicTest, TheNewPlaceWaitsForLineZeroAtMostThreeSecondsBeyondTheFade) {
  EXPECT_TRUE(music.PlayMapBGMByPlace(10));
  engine.lines[0].held = true;
  engine.Take();
  EXPECT_TRUE(music.PlayMapBGMByPlace(11));
  EXPECT_EQ(music.GetPendingOperation(), Music::kPendingPlace);
  test::OutputCapture capture;
  // Only the wait beyond the fade is the engine's to end.
  Run(0.9f);
  EXPECT_FALSE(music.IsWaitingForOldPiece());
  Run(3.0f);
  EXPECT_TRUE(music.IsWaitingForOldPiece());
  EXPECT_EQ(engine.Take(), (Calls{"stop 0 1"}));
  EXPECT_EQ(capture.Debugger().find("bgm fade wait timeout!"), std::string::npos);
  Run(0.2f);
  EXPECT_NE(capture.Debugger().find("bgm fade wait timeout!"), std::string::npos);
  EXPECT_EQ(engine.Take(), (Calls{"play 0 bgm1/town -120 @0", "volume 0 -1 1"}));
  EXPECT_EQ(music.GetPendingOperation(), Music::kPendingNone);
  EXPECT_FALSE(music.IsWaitingForOldPiece());
}

// The old piece outlives the fade for a while: the new one starts on the first update after the
// engine lets it go, and nothing is left waiting.
TEST_F(GameMusicTest, TheNewPlaceStartsOnceLineZeroFallsIdleAfterTheFade) {
  EXPECT_TRUE(music.PlayMapBGMByPlace(10));
  engine.lines[0].held = true;
  EXPECT_TRUE(music.PlayMapBGMByPlace(11));
  Run(1.5f);
  EXPECT_TRUE(music.IsWaitingForOldPiece());
  EXPECT_EQ(engine.Take(), (Calls{"play 0 bgm1/field -120 @0 loop", "volume 0 -2 1", "stop 0 1"}));
  engine.lines[0] = RecordingEngine::Line{};
  EXPECT_FALSE(music.IsWaitingForOldPiece());
  music.Update(0.1f);
  EXPECT_EQ(engine.Take(), (Calls{"play 0 bgm1/town -120 @0", "volume 0 -1 1"}));
  EXPECT_EQ(music.GetPendingOperation(), Music::kPendingNone);
  EXPECT_FALSE(music.IsWaitingForOldPiece());
}

TEST_F(GameMusicTest, PlacesThatKeepOrFadeTheMusic) {
  EXPECT_TRUE(music.PlayMapBGMByPlace(10));
  engine.Take();
  // Its music already plays.
  EXPECT_TRUE(music.PlayMapBGMByPlace(10));
  EXPECT_TRUE(engine.Take().empty());
  // Place 0 and the keep-music flag leave everything alone.
  EXPECT_FALSE(music.PlayMapBGMByPlace(0));
  flags.SetScenarioFlag(Music::kFlagKeepMusic);
  EXPECT_FALSE(music.PlayMapBGMByPlace(11));
  flags.ClearScenarioFlags(Music::kFlagKeepMusic, Music::kFlagKeepMusic);
  EXPECT_TRUE(engine.Take().empty());
  // A place without a row, or with no music, fades the music out.
  {
    test::OutputCapture capture;
    EXPECT_FALSE(music.PlayMapBGMByPlace(44));
    EXPECT_NE(capture.Debugger().find("地名IDからマップBGMパラメータを見つける事ができません(place = 44)"),
              std::string::npos);
  }
  EXPECT_EQ(engine.Take(), (Calls{"stop 0 1"}));

  // The place's music is track 0 of the set playing at variant 1: track 0 comes up, track 1 goes
  // down, and the set is forgotten.
  const BGMSet set{{5, 7, 8}, 77};
  music.PlayMapBGM(set, 1, 0.0f, 0);
  EXPECT_EQ(music.GetCurrentVariant(), 1);
  engine.Take();
  EXPECT_TRUE(music.PlayMapBGMByPlace(10));
  EXPECT_EQ(engine.Take(), (Calls{"volume 0 -2 1", "volume 1 -120 1"}));
  EXPECT_EQ(music.GetCurrentVariant(), -1);
  EXPECT_TRUE(music.GetCurrentSet().IsEmpty());
}

TEST_F(GameMusicTest, VariantsSwitchByVolumeAndRefusedVariantsChangeNothing) {
  const BGMSet set{{5, 0, 8}, 77};
  music.PlayMapBGM(set, 0, 1.0f, 0);
  EXPECT_EQ(engine.Take(), (Calls{"multi [0 bgm1/field -120 @0 loop]", "volume 0 -2 1"}));
  for (int32_t variant : {0, 1, 5, -1}) music.SwitchMapBGMVariant(variant, 1.0f);
  music.PlayMapBGM(set, 7, 1.0f, 0);
  EXPECT_TRUE(engine.Take().empty());
  music.SwitchMapBGMVariant(2, 0.5f);
  EXPECT_EQ(engine.Take(), (Calls{"volume 2 0 0.5", "volume 0 -120 0.5"}));
  // A battle row whose flags fail plays nothing; with them it plays its set.
  music.StopMapBGM(0.0f);
  engine.Take();
  music.PlayBattleBGM(3, 1.0f, true, false);
  EXPECT_TRUE(engine.Take().empty());
  flags.SetScenarioFlag(90);
  music.PlayBattleBGM(3, 1.0f, true, false);
  EXPECT_EQ(music.GetCurrentVariant(), 1);
  EXPECT_EQ(music.GetCurrentSet().extra, 77);
}

TEST_F(GameMusicTest, SavedStatesRestoreWhatTheyCanAndNothingElse) {
  BGMState state;
  state.position = 123;
  music.GetBGMState(state, true);
  EXPECT_EQ(state.position, 123);  // line 0 idle: the caller's value stays
  EXPECT_EQ(state.line0Row, -1);
  EXPECT_EQ(state.valid, 1);
  music.RestoreBGMState(BGMState{}, 0.2f);
  music.RestoreBGMState(state, 0.2f);  // nothing played: nothing to restore
  state.line0Row = 99;
  music.RestoreBGMState(state, 0.2f);
  EXPECT_TRUE(engine.Take().empty());

  music.PlayBGM(1, 0.0f);
  engine.lines[0].position = 500;
  music.GetBGMState(state, true);
  EXPECT_EQ(state.position, 500);
  EXPECT_EQ(state.line0Row, 0);
  // A set is replayed unless flag 7 holds; then the line-0 piece plays alone. An unknown variant
  // plays the set's first.
  state.set = BGMSet{{5, 7, 0}, 0};
  state.variant = 9;
  music.StopBGMLine(0.0f, 0);
  engine.Take();
  music.RestoreBGMState(state, 0.2f);
  EXPECT_EQ(engine.Take(), (Calls{"multi [0 bgm1/field -120 @500 loop] [1 bgm1/field_night -120 @500 loop]",
                                  "volume 0 -2 0.2"}));
  music.StopMapBGM(0.0f);
  engine.Take();
  flags.SetScenarioFlag(Music::kFlagNoSetRestore);
  music.RestoreBGMState(state, 0.2f);
  EXPECT_EQ(engine.Take(), (Calls{"play 0 bgm1/opening -120 @500 loop", "volume 0 -3 0.2"}));
}

// The soundtrack switch restarts the piece on the other bank from where it was while the old
// lines fade out.
TEST_F(GameMusicTest, TheOtherBankTakesOverThePieceFromItsPosition) {
  music.PlayBGM(5, 0.0f);
  engine.lines[0].position = 7000;
  engine.Take();
  music.RestartOnOtherBank(0.2f);
  EXPECT_EQ(music.bank, 1u);
  EXPECT_EQ(engine.Take(), (Calls{"stop 0 0.2", "stop 1 0.2", "stop 2 0.2", "play 3 bgm1/field -120 @7000 loop",
                                  "volume 3 -2 0.2"}));
  music.RestartOnOtherBank(0.2f);
  EXPECT_EQ(music.bank, 0u);
  EXPECT_EQ(engine.Take().back(), "volume 0 -2 0.2");
}

}  // namespace
}  // namespace sound_music_test
