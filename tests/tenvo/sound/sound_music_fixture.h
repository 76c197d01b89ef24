// The game music over an engine that records every call as text, with a small BGM table and a
// BGM-set table; shared by the music's tests and the battle music's.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "datatable/world/datatable_sound.h"
#include "script/manager/script_manager.h"
#include "sound/sound_music.h"
#include "vrx/core/datatable/table_fixture.h"

namespace sound_music_fixture {

using table_test::Row;
using tenvo::sound::BGMSet;
using tenvo::sound::BGMState;
using tenvo::sound::Music;
using tenvo::sound::MusicEngine;
using Calls = std::vector<std::string>;

// The engine as the music sees it: lines busy from a play until a stop (unless they are held),
// every call written as text.
class RecordingEngine final : public MusicEngine {
 public:
  struct Line {
    bool busy = false;
    std::string name;
    int32_t position = 0;
    bool held = false;  // stays busy when stopped
  };

  // An idle or out-of-range line returns false before either output is written, so the caller's
  // name and position keep their old values.
  bool QueryLine(int32_t line, char (&name)[kNameSize], int32_t* position) const override {
    if (line < 0 || line >= 16 || !lines[line].busy) return false;
    std::snprintf(name, sizeof(name), "%s", lines[line].name.c_str());
    if (position != nullptr) *position = lines[line].position;
    return true;
  }
  void PlayBgm(const vrx::audio::StreamPlayParam& p) override {
    calls.push_back("play " + Entry(p));
    Start(p);
  }
  void PlayBgmMultiTrack(const vrx::audio::StreamPlayParam* entries, uint32_t count) override {
    std::string text = "multi";
    for (uint32_t i = 0; i < count; ++i) {
      text += " [" + Entry(entries[i]) + "]";
      // A nameless entry still appears in the recorded text, as "-", but leaves its line as it
      // was; Start builds a string from the name and cannot take null.
      if (entries[i].name != nullptr) Start(entries[i]);
    }
    calls.push_back(text);
  }
  void StopBgm(int32_t line, float fade) override {
    calls.push_back("stop " + std::to_string(line) + " " + Number(fade));
    // The line falls idle at once, whatever the fade, so a fade that takes time has to be counted
    // by the music itself. A held line stays busy until the test replaces it.
    if (!lines[line].held) lines[line].busy = false;
  }
  void SetBgmVolume(int32_t line, float volumeDb, float fade) override {
    calls.push_back("volume " + std::to_string(line) + " " + Number(volumeDb) + " " + Number(fade));
  }
  // Hands over the recorded calls and empties the list, so each expectation sees only what
  // happened since the previous Take.
  Calls Take() { return std::exchange(calls, {}); }

  Line lines[16];
  Calls calls;

 private:
  static std::string Number(float value) {
    char text[32];
    std::snprintf(text, sizeof(text), "%g", value);
    return text;
  }
  static std::string Entry(const vrx::audio::StreamPlayParam& p) {
    return std::to_string(p.line) + " " + (p.name != nullptr ? p.name : "-") + " " + Number(p.startVolume) + " @" +
           std::to_string(p.startPosition) + (p.loop != 0 ? " loop" : "");
  }
  // Keeps only the bare file name: "bgm1/field" becomes "field". With no slash, npos + 1 wraps to
  // 0 and the whole name stays. Assigning a fresh Line also clears held.
  void Start(const vrx::audio::StreamPlayParam& p) {
    std::string name = p.name;
    name = name.substr(name.rfind('/') + 1);
    lines[p.line] = Line{true, name.substr(0, name.find('.')), p.startPosition};
  }
};

// The first argument of each cell is its byte offset in the row, so these numbers must follow the
// layout of BGMTableData.
inline Row Bgm(int32_t id, const char* file, float volume, uint8_t noLoop = 0) {
  return Row().I32(0, id).Str(8, file).F32(16, volume).U8(20, noLoop);
}
// A resume of 30 lets the piece continue within 30 seconds, 0 never does, and a negative one has
// no time limit.
inline Row MapRow(int32_t place, int32_t bgm, float resume) { return Row().I32(0, place).I32(36, bgm).F32(40, resume); }

class GameMusicTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tenvo::script::Manager::SetInstance(&flags);
    bgm = table_test::BuildSections<tenvo::datatable::BGMTable>(
        {{"",
          sizeof(tenvo::datatable::BGMTableData),
          {Bgm(1, "bgm1/opening", -3.0f), Bgm(5, "bgm1/field", -2.0f), Bgm(6, "bgm1/town", -1.0f, 1),
           Bgm(7, "bgm1/field_night", -4.0f), Bgm(8, "bgm1/cave", 0.0f)},
          {}}});
    // Place 13 has a row but no music. Battle row 3 needs scenario flag 90 before its set of 5, 7
    // and 8 plays.
    sets = table_test::BuildSections<tenvo::datatable::BGMSetTable>(
        {{"MapBGM",
          sizeof(tenvo::datatable::MapBGM),
          {MapRow(10, 5, 30.0f), MapRow(11, 6, 0.0f), MapRow(12, 8, -1.0f), MapRow(13, 0, 0.0f)},
          {}},
         {"BattleBGM",
          sizeof(tenvo::datatable::BattleBGM),
          {Row().I32(0, 3).U16Array(8, 16, {90}).I32(36, 77).I32(40, 5).I32(44, 7).I32(48, 8)},
          {}}});
    ASSERT_NE(bgm, nullptr);
    ASSERT_NE(sets, nullptr);
    music.SetTables(bgm.get(), sets.get());
  }
  void TearDown() override { tenvo::script::Manager::SetInstance(nullptr); }
  // Runs the music's frames for `seconds` in steps of 0.1 s.
  void Run(float seconds) {
    // The small margin absorbs rounding in the summed steps, so Run(0.2f) makes two updates and
    // not a third.
    for (float t = 0.0f; t < seconds - 1e-4f; t += 0.1f) music.Update(0.1f);
  }

  tenvo::script::Manager flags;
  std::unique_ptr<tenvo::datatable::BGMTable> bgm;
  std::unique_ptr<tenvo::datatable::BGMSetTable> sets;
  RecordingEngine engine;
  // Declared after the engine and the tables it points to, so it is destroyed before them.
  Music music{&engine};
};

}  // namespace sound_music_fixture
