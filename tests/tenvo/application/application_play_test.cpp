// The program played from its start: the built program runs over its built content with a
// temporary user folder, driven by a recorded play of the sample world through the input replay,
// and its journal (the "play:" lines of its log) and its save folder show what the play did; the
// camp's play equips, sets quartz and casts an art, and a save and a continue keep what it did. A
// program killed while a save is written leaves the save before it loadable; the effects it asks
// for all have their data and play on the map and in the battle; a damaged save is refused and
// saves into slots that cannot be written are told, the old files kept; a malformed play file is
// refused with its line while the program still reaches its title; and every group of the
// content's list of plays runs to its end.
#include <gtest/gtest.h>
#include <signal.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <cstdio>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "savedata/savedata_game_data.h"
#include "support/temp_dir.h"
#include "tools/save_slot_writer/save_slot_writer.h"

extern char** environ;

namespace application_play_test {
namespace {

// The longest a run may take, also under the sanitizers; a run past it is killed and fails.
constexpr auto kRunLimit = std::chrono::minutes(10);

// The folder of the built program: app/ beside the tests' build folder.
std::filesystem::path ProgramFolder() {
  return std::filesystem::canonical("/proc/self/exe").parent_path().parent_path() / "app";
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The journal's lines, without their frame numbers when `frames` is false.
std::vector<std::string> Journal(const std::string& log, bool frames = true) {
  std::vector<std::string> lines;
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("play: ", 0) != 0) continue;
    if (!frames) {
      const size_t end = line.find("] ");
      if (end != std::string::npos) line = line.substr(end + 2);
    }
    lines.push_back(line);
  }
  return lines;
}

bool HasLine(const std::vector<std::string>& journal, const std::string& text) {
  for (const std::string& line : journal) {
    if (line.size() >= text.size() && line.compare(line.size() - text.size(), text.size(), text) == 0) return true;
  }
  return false;
}

struct ProgramRun {
  int exitCode = -1;
  bool killed = false;
  std::string log;
  std::string output;
};

// Runs the program in its folder with `userFolder` for the saves, the play file `play` and the
// close timer; `stopWhen` ends the run early once it holds for the log written so far: the
// program gets `stopSignal` (terminated, or killed outright).
ProgramRun RunProgram(const std::string& userFolder, const std::string& play, int closeSeconds,
                      const std::function<bool(const std::string&)>& stopWhen = nullptr,
                      const std::vector<std::string>& extraVariables = {}, int stopSignal = SIGTERM) {
  ProgramRun run;
  const std::filesystem::path folder = ProgramFolder();
  const std::string logPath = userFolder + "/run.log";
  const std::string outputPath = userFolder + "/run.out";
  std::vector<std::string> variables;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string variable = *entry;
    if (variable.rfind("VRX_", 0) != 0) variables.push_back(variable);
  }
  variables.push_back("VRX_SAVED_GAMES_DIR=" + userFolder);
  variables.push_back("VRX_INPUT_REPLAY_FILE=" + play);
  variables.push_back("VRX_WINDOW_CLOSE_AFTER_SECONDS=" + std::to_string(closeSeconds));
  variables.insert(variables.end(), extraVariables.begin(), extraVariables.end());
  std::vector<char*> envp;
  for (std::string& variable : variables) envp.push_back(variable.data());
  envp.push_back(nullptr);
  std::string program = (folder / "tenvo").string();
  char* argv[] = {program.data(), nullptr};

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t child = 0;
  const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    run.log = std::string("the program could not be started: ") + std::strerror(spawned);
    return run;
  }
  const auto deadline = std::chrono::steady_clock::now() + kRunLimit;
  int status = 0;
  bool stopped = false;
  while (waitpid(child, &status, WNOHANG) == 0) {
    const bool late = std::chrono::steady_clock::now() > deadline;
    if (!stopped && (late || (stopWhen && stopWhen(ReadFile(logPath))))) {
      kill(child, late ? SIGKILL : stopSignal);
      stopped = true;
      run.killed = late;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.log = ReadFile(logPath);
  run.output = ReadFile(outputPath);
  return run;
}

// A cheap fingerprint of a file's bytes (FNV-1a), and its size.
struct FilePrint {
  uint64_t size = 0;
  uint64_t hash = 0;
  bool operator==(const FilePrint&) const = default;
};
FilePrint Print(const std::filesystem::path& path) {
  const std::string bytes = ReadFile(path);
  uint64_t hash = 1469598103934665603ull;
  for (const char c : bytes) hash = (hash ^ static_cast<uint8_t>(c)) * 1099511628211ull;
  return FilePrint{bytes.size(), hash};
}

// The data file of a slot, wherever the accessor keeps the user's saves under the folder.
std::filesystem::path SlotFile(const std::string& userFolder, const char* slot) {
  for (const auto& entry : std::filesystem::recursive_directory_iterator(userFolder)) {
    if (entry.path().filename() == "user.dat" && entry.path().parent_path().filename() == slot) return entry.path();
  }
  return {};
}

// The file of this name anywhere under the folder ("" when none).
std::filesystem::path FindFile(const std::string& folder, const char* name) {
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (entry.path().filename() == name) return entry.path();
  }
  return {};
}

std::string PlayFile(const std::string& name) { return (ProgramFolder() / "play" / name).string(); }

// The groups of the list of plays beside the program (content/play/plays.list): each line's plays,
// to be run in order over one user folder.
std::vector<std::vector<std::string>> PlayGroups() {
  std::vector<std::vector<std::string>> groups;
  std::istringstream in(ReadFile(ProgramFolder() / "play" / "plays.list"));
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    std::vector<std::string> group;
    for (std::string name; words >> name;) group.push_back(name);
    if (!group.empty()) groups.push_back(group);
  }
  return groups;
}

// The plays that tests of their own below run and check line by line.
bool HasItsOwnTest(const std::string& play) {
  for (const char* name : {"sample_play.txt", "sample_quit_saving.txt", "sample_continue.txt", "sample_camp.txt",
                           "sample_save_refused.txt", "battle_play.txt", "battle_lose.txt", "sample_shop.txt",
                           "field_play.txt", "camp_costume_play.txt", "camp_play.txt", "title_options_play.txt",
                           "quest_play.txt", "camp_items_play.txt", "camp_achievement_play.txt",
                           "note_shortcut_play.txt", "scenario_play.txt", "scenario_skip.txt",
                           "poker_play.txt", "poker_errand_play.txt", "blackjack_play.txt", "shop_equip_play.txt",
                           "shop_play.txt", "map_travel_play.txt", "minimap_play.txt", "fishing_play.txt",
                           "notebook_play.txt"}) {
    if (play == name) return true;
  }
  return false;
}

// The last line of the journal that starts with `prefix`, without the prefix ("" when none).
std::string LastLine(const std::vector<std::string>& journal, const std::string& prefix) {
  std::string found;
  for (const std::string& line : journal) {
    if (line.rfind(prefix, 0) == 0) found = line.substr(prefix.size());
  }
  return found;
}

// The number of the journal's lines that start with `prefix`.
size_t CountLines(const std::vector<std::string>& journal, const std::string& prefix) {
  size_t count = 0;
  for (const std::string& line : journal) count += line.rfind(prefix, 0) == 0 ? 1 : 0;
  return count;
}

// Whether `expected` appear in the journal in this order, each as the end of a line or, when it
// ends with a space, as the start of one (other lines may come between them).
bool HasInOrder(const std::vector<std::string>& journal, const std::vector<std::string>& expected) {
  size_t next = 0;
  for (const std::string& line : journal) {
    if (next == expected.size()) break;
    const std::string& want = expected[next];
    const bool prefix = !want.empty() && want.back() == ' ';
    const bool found = prefix ? line.rfind(want, 0) == 0
                              : line.size() >= want.size() && line.compare(line.size() - want.size(), want.size(), want) == 0;
    if (found) ++next;
  }
  return next == expected.size();
}

// The frame of the first journal line that ends with `text`; -1 when none.
int FrameOf(const std::vector<std::string>& journal, const std::string& text) {
  for (const std::string& line : journal) {
    if (line.size() < text.size() || line.compare(line.size() - text.size(), text.size(), text) != 0) continue;
    const size_t at = line.find("[frame ");
    return at == std::string::npos ? -1 : std::stoi(line.substr(at + 7));
  }
  return -1;
}

// The lines a content gap would log: a sound effect without its row, a script hook not defined.
void ExpectNoContentGaps(const std::string& log) {
  EXPECT_EQ(log.find("SEパラメータが見つかりません"), std::string::npos) << log;
  EXPECT_EQ(log.find("スクリプト関数名が不正"), std::string::npos) << log;
  EXPECT_EQ(log.find("link is not installed"), std::string::npos) << log;
}

// Plays the file twice over fresh folders and expects the same journal from both (which frame a
// title effect's data arrives on is the loading thread's); the first run's log.
std::string PlayTwice(const char* play) {
  std::string logs[2];
  for (std::string& log : logs) {
    test::TempDir folder;
    const ProgramRun run = RunProgram(folder.Path(), PlayFile(play), 600);
    EXPECT_EQ(run.exitCode, 0) << run.log << run.output;
    ExpectNoContentGaps(run.log);
    log = run.log;
  }
  std::vector<std::string> runs[2];
  for (int i = 0; i < 2; ++i) {
    for (const std::string& line : Journal(logs[i])) {
      if (line.find("] effect ") == std::string::npos) runs[i].push_back(line);
    }
  }
  EXPECT_EQ(runs[0], runs[1]);
  return logs[0];
}

// From its first line on, the journal reads `expected`.
void ExpectLinesFrom(const std::vector<std::string>& journal, const std::vector<std::string>& expected,
                     const std::string& log) {
  auto from = std::find(journal.begin(), journal.end(), expected.front());
  ASSERT_NE(from, journal.end()) << log;
  EXPECT_EQ(std::vector<std::string>(from, from + std::min<std::ptrdiff_t>(journal.end() - from, expected.size())),
            expected);
}

TEST(ApplicationPlayTest, TheSamplePlayRunsFromTheTitleThroughTheFieldABattleASaveInTheCampMenuAndAContinueFromIt) {
  test::TempDir folder;
  const ProgramRun run = RunProgram(folder.Path(), PlayFile("sample_play.txt"), 600);
  ASSERT_EQ(run.exitCode, 0) << run.log << run.output;
  const std::vector<std::string> journal = Journal(run.log, false);
  ExpectNoContentGaps(run.log);
  // The title, a new game, and its first map with its box closed and its beetle about.
  EXPECT_TRUE(HasLine(journal, "title menu")) << run.log;
  EXPECT_TRUE(HasLine(journal, "map entered: sample01")) << run.log;
  // The minimap shows the meadow's map, beside its child scene's.
  EXPECT_TRUE(HasLine(journal, "minimap shows map 0 of 2: sample01")) << run.log;
  // Its fan and the trail behind the party are drawn, and the walk marks the meadow's regions.
  EXPECT_TRUE(HasLine(journal, "minimap draws the camera fan and the trail")) << run.log;
  EXPECT_GE(CountLines(journal, "minimap regions visited on map "), 1u) << run.log;
  EXPECT_TRUE(HasLine(journal, "box tbox01 shows closed")) << run.log;
  EXPECT_TRUE(HasLine(journal, "field monsters: 1")) << run.log;
  // Each entry from the title starts the map's music once the title's piece has faded out, not by
  // the timeout of the music's wait for it.
  EXPECT_EQ(run.log.find("bgm fade wait timeout!"), std::string::npos) << run.log;
  // The villager's word and the box's two salves on the three a new game starts with.
  EXPECT_TRUE(HasLine(journal, "message: Good afternoon! The path ends at my house; the meadow's edge lies back south."))
      << run.log;
  EXPECT_TRUE(HasLine(journal, "item 1: 3 -> 5")) << run.log;
  // The beetle struck on the field and fought by commands: the battle is won, the beetle gone from
  // the field, and the autosave after it keeps the area's count of the defeated and the wounds.
  EXPECT_TRUE(HasLine(journal, "battle started")) << run.log;
  EXPECT_TRUE(HasLine(journal, "battle ended: won, defeated Beetle")) << run.log;
  EXPECT_TRUE(HasLine(journal, "field monsters: 0")) << run.log;
  // On the way: the S-break bar opened by its key and the leader's S-craft taken from it, Brenna's
  // art known from the new game, Corin's overdrive button once her hits have filled its gauge, and
  // the crystals of the sepith the beetle's fall throws out.
  EXPECT_TRUE(HasLine(journal, "S-break bar opened")) << run.log;
  EXPECT_TRUE(HasLine(journal, "S-break: Aster")) << run.log;
  EXPECT_TRUE(HasLine(journal, "battle skill: Aster Crimson Arc on 1 targets")) << run.log;
  EXPECT_TRUE(HasLine(journal, "battle skill: Brenna Mend on 1 targets")) << run.log;
  EXPECT_TRUE(HasLine(journal, "overdrive button shown: Corin")) << run.log;
  EXPECT_NE(LastLine(journal, "sepith crystals: "), "") << run.log;
  // The new game's autosave, then the camp menu's save dialog writing the slot on its first line
  // (the one its page counter shows as 1) with the salves the box gave, the title again, and the
  // continue from that slot: the image loaded holds the place, the salves, the party's HP, the
  // opened box and the area's counts saved, and the salves stay as they were.
  EXPECT_TRUE(HasLine(journal, "saved slot 170: save170/user.dat")) << run.log;
  EXPECT_TRUE(HasLine(journal, "camp menu opened")) << run.log;
  EXPECT_TRUE(HasLine(journal, "save dialog opened")) << run.log;
  EXPECT_NE(LastLine(journal, "save dialog on line 1 / "), "") << run.log;
  EXPECT_TRUE(HasLine(journal, "saved slot 0: save000/user.dat")) << run.log;
  EXPECT_TRUE(HasLine(journal, "save dialog closed: done")) << run.log;
  // The equipment, orbment and status pages, each opened from its tab and left for the top page.
  for (const char* page : {"equipment", "orbment", "status"}) {
    EXPECT_TRUE(HasLine(journal, std::string("camp page opened: ") + page)) << run.log;
    EXPECT_TRUE(HasLine(journal, std::string("camp page left: ") + page)) << run.log;
  }
  EXPECT_TRUE(HasLine(journal, "camp page opened: system")) << run.log;
  EXPECT_TRUE(HasLine(journal, "message: Return to the title screen? Unsaved progress will be lost.")) << run.log;
  EXPECT_TRUE(HasLine(journal, "message: Continue from the latest save?")) << run.log;
  EXPECT_TRUE(HasLine(journal, "loaded slot 0")) << run.log;
  const std::string savedImage = LastLine(journal, "saved image: ");
  EXPECT_NE(savedImage.find("sample01 at ("), std::string::npos) << run.log;
  EXPECT_NE(savedImage.find("item 1 x5"), std::string::npos) << run.log;
  // The battle won and the box opened unlocked two of the sample's achievements, which the image
  // carries; the new game's autosave had none.
  EXPECT_NE(savedImage.find("achievements 2"), std::string::npos) << run.log;
  EXPECT_EQ(LastLine(journal, "loaded image: "), savedImage) << run.log;
  // The battle left the party's HP other than the new game's autosave had them, and the load
  // brings back those saved.
  std::string newGameParty;
  for (const std::string& line : journal) {
    if (newGameParty.empty() && line.rfind("saved party: ", 0) == 0) newGameParty = line.substr(13);
  }
  const std::string savedParty = LastLine(journal, "saved party: ");
  EXPECT_NE(savedParty.find("0 HP "), std::string::npos) << run.log;
  EXPECT_NE(savedParty, newGameParty) << run.log;
  std::string newGameImage;
  for (const std::string& line : journal) {
    if (newGameImage.empty() && line.rfind("saved image: ", 0) == 0) newGameImage = line;
  }
  EXPECT_NE(newGameImage.find("achievements 0"), std::string::npos) << run.log;
  EXPECT_EQ(LastLine(journal, "loaded party: "), savedParty) << run.log;
  EXPECT_EQ(LastLine(journal, "saved field: "),
            "box tbox01 opened, area entry alive 0 defeated 1, nodes visited 0 1, monsters 0")
      << run.log;
  EXPECT_EQ(LastLine(journal, "loaded field: "), LastLine(journal, "saved field: ")) << run.log;
  EXPECT_FALSE(HasLine(journal, "item 1: 5 -> 3")) << run.log;
  // The continued map: the box stands opened; the beetle's area, whose row becomes active again
  // with the map, refills once the continue has placed the party (the effects and the minimap's
  // icons aside).
  std::vector<std::string> milestones;
  for (const std::string& line : journal) {
    if (line.rfind("effect ", 0) != 0 && line.rfind("minimap markers: ", 0) != 0 &&
        line.rfind("minimap spot markers: ", 0) != 0) {
      milestones.push_back(line);
    }
  }
  // The continue brings back the state the last save kept.
  const auto continued = std::find(milestones.begin(), milestones.end(), "loaded state: " + LastLine(journal, "saved state: "));
  ASSERT_NE(continued, milestones.end()) << run.log;
  ASSERT_GE(std::distance(continued, milestones.end()), 4) << run.log;
  EXPECT_EQ(*(continued + 1), "map entered: sample01") << run.log;
  EXPECT_EQ(*(continued + 2), "box tbox01 shows opened") << run.log;
  EXPECT_EQ(*(continued + 3), "field monsters: 1") << run.log;
  // Then the notebook's pages from the field, each opened and closed and each writing its record:
  // the monster page, the books page turned to its last page, and the cooking page, where the fish
  // stew's specialist makes the harbor chowder for the first time (its ingredients used once, its
  // bonus shown, the specialist's work counted).
  const std::vector<std::string> notebook(continued + 4, milestones.end());
  EXPECT_EQ(notebook, (std::vector<std::string>{"notebook opened: monsters", "note page record: monsters 1 0",
                                                "notebook closed", "notebook opened: books", "book page: 1 1/2",
                                                "book page: 1 2/2", "note page record: books 1 1", "notebook closed",
                                                "notebook opened: cooking", "cooking page opened on: 0 0",
                                                "message: The party's DEF rose by 2.", "dish cooked: 613 first",
                                                "cooking works: 1 0 0 1", "item 613: 0 -> 1", "item 621: 4 -> 3",
                                                "item 623: 2 -> 1", "note page record: cooking 1 611", "notebook closed"}))
      << run.log;
  // Every effect the play asks for has its data, and effects play on the map and in the battle:
  // the beetle's engagement line, an AT bonus taken, a block of the brave gauge.
  for (const std::string& line : journal) EXPECT_EQ(line.rfind("effect without data: ", 0), std::string::npos) << line;
  EXPECT_TRUE(HasLine(journal, "effect 144 playing on sample01")) << run.log;
  EXPECT_TRUE(HasLine(journal, "effect 262 playing in the battle") || HasLine(journal, "effect 263 playing in the battle") ||
              HasLine(journal, "effect 264 playing in the battle"))
      << run.log;
  EXPECT_TRUE(HasLine(journal, "effect 141 playing in the battle")) << run.log;
  const std::filesystem::path saved = SlotFile(folder.Path(), "save000");
  ASSERT_FALSE(saved.empty());
  EXPECT_GT(Print(saved).size, 0u);
  EXPECT_FALSE(SlotFile(folder.Path(), "save170").empty());
  EXPECT_NE(run.output.find("Frames run: 7100,"), std::string::npos) << run.output;

  // The same play again gives the same journal, frame for frame, and a save of the same size.
  test::TempDir again;
  const ProgramRun second = RunProgram(again.Path(), PlayFile("sample_play.txt"), 600);
  ASSERT_EQ(second.exitCode, 0) << second.log;
  EXPECT_EQ(Journal(second.log), Journal(run.log));
  const std::filesystem::path savedAgain = SlotFile(again.Path(), "save000");
  ASSERT_FALSE(savedAgain.empty());
  EXPECT_EQ(Print(savedAgain).size, Print(saved).size);
}

// The warden's talk on sample02 starts the event battle of its monster area: the beetle its row
// sets out walks up to the party, which beats it by commands, a craft that teaches the party and a
// salve from the item menu; its result dialog opens the message log on the battle-result page, and
// the field comes back; the same play again gives the same journal.
TEST(ApplicationPlayTest, TheBattlePlayFightsTheWardensEventBattleOnSample02) {
  test::TempDir folder;
  const ProgramRun run = RunProgram(folder.Path(), PlayFile("battle_play.txt"), 600);
  ASSERT_EQ(run.exitCode, 0) << run.log << run.output;
  const std::vector<std::string> journal = Journal(run.log, false);
  ExpectNoContentGaps(run.log);
  EXPECT_TRUE(HasLine(journal, "map entered: sample02")) << run.log;
  EXPECT_TRUE(HasLine(journal, "message: A beetle crawled out by the steps. Stand ready!")) << run.log;
  EXPECT_TRUE(HasLine(journal, "battle started: event area02")) << run.log;
  EXPECT_FALSE(HasLine(journal, "battle started")) << run.log;
  EXPECT_TRUE(HasLine(journal, "battle monsters: Beetle")) << run.log;
  // Corin's Field Notes teaches every member a level's worth of experience (600 at level 1).
  EXPECT_TRUE(HasLine(journal, "battle skill: Corin Field Notes on 1 targets")) << run.log;
  for (const char* member : {"Aster", "Brenna", "Corin"}) {
    EXPECT_TRUE(HasLine(journal, std::string("experience: ") + member + " +600")) << run.log;
  }
  // A salve from the battle item menu on the member its cursor starts on.
  EXPECT_TRUE(HasLine(journal, "battle item: 1 on Corin")) << run.log;
  EXPECT_TRUE(HasLine(journal, "item 1: 3 -> 2")) << run.log;
  EXPECT_TRUE(HasLine(journal, "battle ended: won, defeated Beetle")) << run.log;
  EXPECT_EQ(LastLine(journal, "field monsters: "), "0") << run.log;
  // The result dialog's message-log key opens the log on its battle-result page, left before the
  // dialog closes and the battle ends.
  EXPECT_TRUE(HasInOrder(journal, {"message log opened: page 2, ", "message log closed", "battle ended: won, "}))
      << run.log;
  // Around it the story of sample02: the arrival skipped, the errand given, the talk's own event
  // (whose id the beetle's placement carries) ended before the battle, and the errand's time, run
  // out during the battle, answered from the event queue when the battle ends.
  EXPECT_TRUE(HasInOrder(journal, {"event skipped: 1", "event started: 6 TalkRell", "event ended: 6",
                                   "battle started: event area02", "time limit: over",
                                   "event started: 4 EV_S02_TooLate", "event ended: 4"}))
      << run.log;
  const std::vector<std::string> framed = Journal(run.log);
  EXPECT_EQ(FrameOf(framed, "event started: 4 EV_S02_TooLate"), FrameOf(framed, "battle ended: won, defeated Beetle"))
      << run.log;
  // The strike pressed just after the battle and that event ends: the event shows the party its
  // begin hid, so the leader is stepped and is free again.
  EXPECT_TRUE(HasInOrder(journal, {"event ended: 4", "field attack", "field attack over"})) << run.log;

  test::TempDir again;
  const ProgramRun second = RunProgram(again.Path(), PlayFile("battle_play.txt"), 600);
  ASSERT_EQ(second.exitCode, 0) << second.log;
  EXPECT_EQ(Journal(second.log), Journal(run.log));
}

// The ironhorn of sample05 wipes the party out; the game-over menu's easier retry weakens it and
// puts the party back as the battle found it, the battle is lost again, and the menu's load of the
// latest save loads the autosave made on the way in and enters its map. There the battle is lost
// twice more around a plain retry, and the menu's last row returns to the title. The same play
// again gives the same journal.
TEST(ApplicationPlayTest, TheLosePlayRetriesLoadsTheLatestSaveAndReturnsToTheTitleFromTheGameOverMenu) {
  test::TempDir folder;
  const ProgramRun run = RunProgram(folder.Path(), PlayFile("battle_lose.txt"), 600);
  ASSERT_EQ(run.exitCode, 0) << run.log << run.output;
  const std::vector<std::string> journal = Journal(run.log, false);
  ExpectNoContentGaps(run.log);
  EXPECT_EQ(run.log.find("見つかりません"), std::string::npos) << run.log;
  EXPECT_TRUE(HasLine(journal, "battle monsters: Ironhorn")) << run.log;
  const std::string autosave = LastLine(journal, "saved slot ");
  ASSERT_FALSE(autosave.empty()) << run.log;
  std::vector<std::string> milestones;
  for (const std::string& line : journal) {
    for (const char* prefix : {"battle started", "battle ended", "game over menu: ", "difficulty: ", "battle retried",
                               "loaded slot ", "map entered: ", "title menu"}) {
      if (line.rfind(prefix, 0) == 0) milestones.push_back(line);
    }
  }
  const auto first = std::find(milestones.begin(), milestones.end(), "map entered: sample05");
  ASSERT_NE(first, milestones.end()) << run.log;
  EXPECT_EQ(std::vector<std::string>(first + 1, milestones.end()),
            (std::vector<std::string>{"battle started", "battle ended: lost", "game over menu: easier retry",
                                      "difficulty: enemy strength 100% -> 90%", "battle retried",
                                      "battle ended: lost", "game over menu: load latest save",
                                      "loaded slot " + autosave.substr(0, autosave.find(':')),
                                      "map entered: sample05", "battle started", "battle ended: lost",
                                      "game over menu: retry", "battle retried", "battle ended: lost",
                                      "game over menu: title", "title menu"}))
      << run.log;
  EXPECT_EQ(autosave.substr(0, autosave.find(':')), "170") << run.log;

  test::TempDir again;
  const ProgramRun second = RunProgram(again.Path(), PlayFile("battle_lose.txt"), 600);
  ASSERT_EQ(second.exitCode, 0) << second.log;
  EXPECT_EQ(Journal(second.log), Journal(run.log));
}

// Held on sample01 the note-shortcut key shows the panel beside the minimap; the monster page's
// key opens the notebook there; the panel folds away once the notebook is closed and the key is up.
TEST(ApplicationPlayTest, TheNoteShortcutPlayOpensTheNotebookFromThePanel) {
  test::TempDir folder;
  const ProgramRun run = RunProgram(folder.Path(), PlayFile("note_shortcut_play.txt"), 600);
  ASSERT_EQ(run.exitCode, 0) << run.log << run.output;
  ExpectNoContentGaps(run.log);
  const std::vector<std::string> journal = Journal(run.log, false);
  std::vector<std::string> shortcut;
  for (const std::string& line : journal) {
    if (line.rfind("note", 0) == 0) shortcut.push_back(line);
  }
  EXPECT_EQ(shortcut, (std::vector<std::string>{"note shortcut opened", "notebook opened: monsters",
                                                "note page record: monsters 0 0", "notebook closed", "note shortcut closed", "note shortcut opened",
                                                "note shortcut closed"}))
      << run.log;

  test::TempDir again;
  const ProgramRun second = RunProgram(again.Path(), PlayFile("note_shortcut_play.txt"), 600);
  ASSERT_EQ(second.exitCode, 0) << second.log;
  EXPECT_EQ(Journal(second.log), Journal(run.log));
}

// On sample01 the map key opens the map menu on the meadow house's map; its view pans and turns,
// changes to the meadow country's region map, shows the world map, goes back to the region map
// and to the house's map, and changes to the region map again (held since the first change);
// the view's centre finds the meadow gate, the spot of the map the party stands on, wherever the
// view stands on the house's map and the region map; a short pan south on the region map finds the
// meadow's edge at the place of sample02, and agreeing to travel there closes the menu for the
// field to travel to sample02.
TEST(ApplicationPlayTest, TheMapTravelPlayGoesFromTheMapMenuToSample02) {
  test::TempDir folder;
  const ProgramRun run = RunProgram(folder.Path(), PlayFile("map_travel_play.txt"), 600);
  ASSERT_EQ(run.exitCode, 0) << run.log << run.output;
  ExpectNoContentGaps(run.log);
  const std::vector<std::string> journal = Journal(run.log, false);
  std::vector<std::string> travel;
  for (const std::string& line : journal) {
    if (line.rfind("map menu", 0) == 0 || line.rfind("fast travel", 0) == 0 || line.rfind("map entered", 0) == 0) {
      travel.push_back(line);
    }
  }
  EXPECT_EQ(travel, (std::vector<std::string>{
                        "map entered: sample01", "map menu opened", "map menu spots: 0 3", "map menu map: sample01",
                        "map menu view: local", "map menu spot: Meadow Gate", "map menu map: a0001",
                        "map menu view: region", "map menu spot: Meadow Gate", "map menu view: world",
                        "map menu view: region", "map menu map: sample01", "map menu view: local",
                        "map menu spot: Meadow Gate", "map menu map: a0001", "map menu view: region",
                        "map menu spot: Meadow Gate", "map menu spot: Meadow's Edge", "map menu closed",
                        "fast travel: Meadow's Edge to sample02", "map entered: sample02"}))
      << run.log;

  test::TempDir again;
  const ProgramRun second = RunProgram(again.Path(), PlayFile("map_travel_play.txt"), 600);
  ASSERT_EQ(second.exitCode, 0) << second.log;
  EXPECT_EQ(Journal(second.log), Journal(run.log));
}

// The minimap over a walk of the meadow and across its exit: each map's minimap shown and drawn
// into its target with the icons of the player, the party, the villagers, the beetle, the treasure
// box and the meadow's main and quest events; the spot markers of the meadow country, the meadow
// gate's drawn with its main event; the meadow's north region visited on the way, the next map's
// minimap after the change; the same input gives the same journal.
TEST(ApplicationPlayTest, TheMinimapPlayDrawsEachMapsMinimapAndVisitsTheMeadowsRegions) {
  test::TempDir folder;
  const ProgramRun run = RunProgram(folder.Path(), PlayFile("minimap_play.txt"), 600);
  ASSERT_EQ(run.exitCode, 0) << run.log << run.output;
  ExpectNoContentGaps(run.log);
  const std::vector<std::string> journal = Journal(run.log, false);
  std::vector<std::string> minimap;
  for (const std::string& line : journal) {
    if (line.rfind("minimap", 0) == 0 || line.rfind("map entered", 0) == 0) minimap.push_back(line);
  }
  EXPECT_EQ(minimap, (std::vector<std::string>{
                         "map entered: sample01", "minimap shows map 0 of 2: sample01",
                         "minimap regions visited on map 0: 1", "minimap drawn: map 0, 2 meshes into 256x256",
                         "minimap markers: 400 403 405 424 425 426 427",
                         "minimap spot markers: spot 2, spot 3 drawn 426, spot 4",
                         "minimap markers: 400 403 405 408 424 425 426 427",
                         "minimap draws the camera fan and the trail", "minimap node visited: sample01 1",
                         "minimap regions visited on map 0: 2", "map entered: sample02",
                         "minimap shows map 0 of 1: sample02", "minimap regions visited on map 0: 1",
                         "minimap drawn: map 0, 1 meshes into 256x256", "minimap markers: 400 403 425",
                         "minimap spot markers: spot 2 drawn, spot 3, spot 4 drawn"}))
      << run.log;
  EXPECT_EQ(run.log.find("minimap: the"), std::string::npos) << run.log;

  test::TempDir again;
  const ProgramRun second = RunProgram(again.Path(), PlayFile("minimap_play.txt"), 600);
  ASSERT_EQ(second.exitCode, 0) << second.log;
  EXPECT_EQ(Journal(second.log), Journal(run.log));
}

// The fishing play: the pond's shore starts the game with the first bait; a cast with an earthworm
// uses one up before the flight, the float lands, a fish bites and is hooked, fought and landed,
// the result pays the fish and its reward into the save data, and "Stop" on the continue menu ends
// the game. The replay gives the same run.
TEST(ApplicationPlayTest, TheFishingPlayCastsHooksAndLandsAFishPaysTheRewardAndStops) {
  test::TempDir folder;
  const ProgramRun run = RunProgram(folder.Path(), PlayFile("fishing_play.txt"), 600);
  ASSERT_EQ(run.exitCode, 0) << run.log << run.output;
  ExpectNoContentGaps(run.log);
  EXPECT_EQ(run.log.find("not built yet"), std::string::npos) << run.log;
  std::vector<std::string> fishing;
  for (const std::string& line : Journal(run.log, false)) {
    if (line.rfind("fish", 0) == 0 || line.rfind("item 3", 0) == 0 || line.rfind("item 1: 3 ", 0) == 0 ||
        line == "look point: fishing_spot01") {
      fishing.push_back(line);
    }
  }
  EXPECT_EQ(fishing, (std::vector<std::string>{"look point: fishing_spot01", "item 3101: 0 -> 5", "item 3102: 0 -> 1",
                                               "fishing started", "item 3101: 5 -> 4",
                                               "fishing cast: Earthworm, 9.3 m, 4 left", "fishing bite: Reed Pike",
                                               "fishing hooked: Reed Pike", "item 1: 3 -> 5", "item 3002: 0 -> 1",
                                               "fish caught: Reed Pike 66.0 1", "fishing asks to go on",
                                               "fishing quits from state 20", "fishing ended"}))
      << run.log;

  test::TempDir again;
  const ProgramRun second = RunProgram(again.Path(), PlayFile("fishing_play.txt"), 600);
  ASSERT_EQ(second.exitCode, 0) << second.log;
  EXPECT_EQ(Journal(second.log), Journal(run.log));
}

TEST(ApplicationPlayTest, TheCampPlayEquipsSetsQuartzCastsAnArtAndKeepsThemThroughASaveAndAContinue) {
  test::TempDir folder;
  const ProgramRun run = RunProgram(folder.Path(), PlayFile("sample_camp.txt"), 600);
  ASSERT_EQ(run.exitCode, 0) << run.log << run.output;
  const std::vector<std::string> journal = Journal(run.log, false);
  ExpectNoContentGaps(run.log);
  // The box gives the sword and the two charms.
  EXPECT_TRUE(HasLine(journal, "item 10: 0 -> 1")) << run.log;
  EXPECT_TRUE(HasLine(journal, "item 50: 0 -> 2")) << run.log;
  // The sword worn by Aster, taken from the bag: STR and max HP rise by its bonuses.
  EXPECT_TRUE(HasLine(journal, "equipped: Aster slot 0 none -> 10, STR 24 -> 44, max HP 260 -> 360")) << run.log;
  EXPECT_TRUE(HasLine(journal, "item 10: 1 -> 0")) << run.log;
  // A charm in each centre slot, which the new game opened: max HP by the charm's bonus.
  EXPECT_TRUE(HasLine(journal, "quartz set: Aster slot 0 none -> 50, max HP 360 -> 410")) << run.log;
  EXPECT_TRUE(HasLine(journal, "quartz set: Corin slot 0 none -> 50, max HP 228 -> 278")) << run.log;
  EXPECT_TRUE(HasLine(journal, "item 50: 2 -> 1")) << run.log;
  EXPECT_TRUE(HasLine(journal, "item 50: 1 -> 0")) << run.log;
  // Mend, which the charm brought, cast once by Aster on Corin: its 20 EP paid once, Corin healed
  // to full and nobody else's HP changed (Aster stays below full).
  EXPECT_EQ(CountLines(journal, "art cast: "), 1u) << run.log;
  EXPECT_EQ(LastLine(journal, "art cast: "), "Mend by Aster on Corin, EP 80 -> 60, Corin HP 228 -> 278") << run.log;
  // The save in the camp, the title, the continue from it and a save again: the party's HP, EP,
  // gear, quartz and open slots the same in each.
  EXPECT_EQ(CountLines(journal, "saved slot 0: "), 2u) << run.log;
  EXPECT_TRUE(HasLine(journal, "loaded slot 0")) << run.log;
  const std::string loaded = LastLine(journal, "loaded party: ");
  EXPECT_EQ(loaded,
            "0 HP 260/410 EP 60/80 equip 0:10 quartz 0:50 open 0,1, 1 HP 216/216 EP 120/120 equip - quartz 0:53 open 0,1, "
            "2 HP 278/278 EP 90/90 equip - quartz 0:50 open 0,1")
      << run.log;
  std::vector<std::string> savedParties;
  for (const std::string& line : journal) {
    if (line.rfind("saved party: ", 0) == 0) savedParties.push_back(line.substr(13));
  }
  ASSERT_GE(savedParties.size(), 3u) << run.log;
  EXPECT_EQ(savedParties[savedParties.size() - 2], loaded) << run.log;
  EXPECT_EQ(savedParties.back(), loaded) << run.log;
  EXPECT_NE(run.output.find("Frames run: 5200,"), std::string::npos) << run.output;
}

// The lines a missing piece of content or code would log: an animation, a layout, a clip, an
// item's row or a hook not found, a reward refused by the item table, a part not built.
void ExpectNothingMissing(const std::string& log) {
  ExpectNoContentGaps(log);
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("play", 0) == 0) continue;
    EXPECT_EQ(line.find("見つかりません"), std::string::npos) << line;
    EXPECT_EQ(line.find("not found"), std::string::npos) << line;
    EXPECT_EQ(line.find("not built"), std::string::npos) << line;
    EXPECT_EQ(line.find("is not in the item table"), std::string::npos) << line;
  }
}

// The journal's lines from the first that starts with `first` on, of those that start with one of
// `prefixes`.
std::vector<std::string> LinesFrom(const std::vector<std::string>& journal, const std::string& first,
                                   const std::vector<std::string>& prefixes) {
  std::vector<std::string> lines;
  bool started = false;
  for (const std::string& line : journal) {
    started = started || line.rfind(first, 0) == 0;
    if (!started) continue;
    for (const std::string& prefix : prefixes) {
      if (line.rfind(prefix, 0) == 0) {
        lines.push_back(line);
        break;
      }
    }
  }
  return lines;
}

// After the battle that leaves Corin wounded: a salve heals her and one is thrown away; the summer
// outfit goes on Aster, over to Brenna after the question and off her again; the first victory's
// reward is received and the play records shown and left. The save keeps what the pages changed:
// the continue loads the same items, HP and equipment, and its achievement page gives nothing more.
TEST(ApplicationPlayTest, TheCampItemsPlayUsesASalveHandsTheOutfitOverAndReceivesTheRewardThroughAContinue) {
  test::TempDir folder;
  const ProgramRun run = RunProgram(folder.Path(), PlayFile("camp_items_play.txt"), 600);
  ASSERT_EQ(run.exitCode, 0) << run.log << run.output;
  const std::vector<std::string> journal = Journal(run.log, false);
  ExpectNothingMissing(run.log);
  EXPECT_TRUE(HasLine(journal, "battle ended: won, defeated Beetle")) << run.log;
  // From the salves' tab: the empty tab, the weapons with the Iron Sword, and back to the salves.
  EXPECT_TRUE(HasInOrder(journal, {"item page tab 3: 0 rows", "item page tab 4: 2 rows", "item page tab 3: 0 rows",
                                   "item page tab 2: 2 rows"}))
      << run.log;
  const std::vector<std::string> expected = {
      "camp page opened: items",
      "hp: Corin 179 -> 228",
      "item used: Healing Salve on Corin, HP 179 -> 228",
      "item 1: 5 -> 4",
      "message: Throw away one Healing Salve?",
      "item discarded: Healing Salve",
      "item 1: 4 -> 3",
      "camp page left: items",
      "camp page opened: costumes",
      "equipped: Aster slot 5 none -> 700, STR 24 -> 24, max HP 260 -> 260",
      "item 700: 1 -> 0",
      "message: Aster is wearing Summer Outfit. Take it?",
      "equipped: Aster slot 5 700 -> none, STR 24 -> 24, max HP 260 -> 260",
      "unequipped: Aster slot 5",
      "equipped: Brenna slot 5 none -> 700, STR 17 -> 17, max HP 216 -> 216",
      "equipped: Brenna slot 5 700 -> none, STR 17 -> 17, max HP 216 -> 216",
      "unequipped: Brenna slot 5",
      "item 700: 0 -> 1",
      "camp page left: costumes",
      "camp page opened: achievements",
      "achievement reward received: 0",
      "achievement reward: 2 Healing Salve",
      "item 1: 3 -> 5",
      "camp page view: play records",
      "camp page view: achievements",
      "camp page left: achievements",
      "camp page opened: system",
      "loaded slot 0",
      "camp page opened: achievements",
      "camp page left: achievements",
  };
  EXPECT_EQ(LinesFrom(journal, "camp page opened: items",
                      {"camp page ", "hp: ", "item used: ", "item 1:", "item 700:", "message: Throw", "message: Aster",
                       "item discarded: ", "equipped: ", "unequipped: ", "achievement reward", "loaded slot"}),
            expected)
      << run.log;
  // The save after the pages and the continue from it: the same salves, HP and (bare) equipment.
  EXPECT_NE(LastLine(journal, "saved image: ").find("item 1 x5"), std::string::npos) << run.log;
  EXPECT_EQ(LastLine(journal, "loaded image: "), LastLine(journal, "saved image: ")) << run.log;
  EXPECT_NE(LastLine(journal, "saved party: ").find("2 HP 228/228"), std::string::npos) << run.log;
  EXPECT_EQ(LastLine(journal, "loaded party: "), LastLine(journal, "saved party: ")) << run.log;

  test::TempDir again;
  const ProgramRun second = RunProgram(again.Path(), PlayFile("camp_items_play.txt"), 600);
  ASSERT_EQ(second.exitCode, 0) << second.log;
  EXPECT_EQ(Journal(second.log), Journal(run.log));
}

// After the battle that records the beetle: its page writes its record; the almanac is read to
// its last page and back; the fish stew is cooked twice by Aster with its first-cooking bonus,
// and once more refused for want of herbs. After a save and a continue the cooking page opens on
// the dish it was left on, and the counts are those saved.
TEST(ApplicationPlayTest, TheNotebookPlayReadsTheMonsterAndBooksPagesAndCooksTheKnownDishTwice) {
  const std::string log = PlayTwice("notebook_play.txt");
  const std::vector<std::string> journal = Journal(log, false);
  ExpectNothingMissing(log);
  EXPECT_TRUE(HasLine(journal, "battle ended: won, defeated Beetle")) << log;
  std::vector<std::string> notebook = LinesFrom(
      journal, "notebook opened: monsters",
      {"notebook ", "note page ", "book page: ", "cooking ", "dish cooked: ", "item 6", "message: The party", "loaded slot"});
  // The batch of two: the stew and its failure dish up by two together.
  const std::string stew = LastLine(journal, "item 611: ");
  const std::string failed = LastLine(journal, "item 614: ");
  const int made = stew.empty() ? 0 : std::stoi(stew.substr(stew.find("-> ") + 3));
  const int spoilt = failed.empty() ? 0 : std::stoi(failed.substr(failed.find("-> ") + 3));
  EXPECT_EQ(made + spoilt, 2) << log;
  std::vector<std::string> batch;
  if (made > 0) batch.push_back("item 611: 0 -> " + std::to_string(made));
  if (spoilt > 0) batch.push_back("item 614: 0 -> " + std::to_string(spoilt));
  std::vector<std::string> expected = {
      "notebook opened: monsters",
      "note page record: monsters 1 0",
      "notebook closed",
      "notebook opened: books",
      "book page: 1 1/2",
      "book page: 1 2/2",
      "book page: 1 1/2",
      "note page record: books 1 1",
      "notebook closed",
      "notebook opened: cooking",
      "cooking page opened on: 0 0",
      "message: The party's Max HP rose by 20.",
      "dish cooked: 611 first",
      "cooking works: " + std::to_string(made) + " " + std::to_string(spoilt) + " 2 0",
  };
  expected.insert(expected.end(), batch.begin(), batch.end());
  const std::vector<std::string> rest = {
      "item 621: 4 -> 2",
      "item 623: 2 -> 0",
      "note page record: cooking 1 611",
      "notebook closed",
      "loaded slot 0",
      "notebook opened: cooking",
      "cooking page opened on: 1 611",
      "notebook closed",
  };
  expected.insert(expected.end(), rest.begin(), rest.end());
  EXPECT_EQ(notebook, expected) << log;
  EXPECT_EQ(LastLine(journal, "loaded image: "), LastLine(journal, "saved image: ")) << log;
  EXPECT_EQ(LastLine(journal, "loaded party: "), LastLine(journal, "saved party: ")) << log;
}

TEST(ApplicationPlayTest, TheAchievementPlayWinsABattleTakesTheFirstVictorysRewardAndShowsThePlayRecords) {
  const std::string log = PlayTwice("camp_achievement_play.txt");
  const std::vector<std::string> journal = Journal(log, false);
  EXPECT_TRUE(HasLine(journal, "battle ended: won, defeated Beetle")) << log;
  // The page opens on the waiting rewards and gives the first victory's two salves (on the box's
  // five); its row leaves the tab, where the treasure hunter's, which gives nothing, stays. The
  // records list the header and three records, the secret one hidden.
  const std::vector<std::string> expected = {
      "achievement page opened",
      "camp page opened: achievements",
      "achievement reward received: 0",
      "achievement reward: 2 Healing Salve",
      "item 1: 5 -> 7",
      "achievement tab 1 after the reward: 1 rows",
      "camp page view: play records",
      "play records: 4 rows, 0 earned, 1 hidden",
      "camp page left: achievements",
      "camp menu closed",
  };
  ExpectLinesFrom(journal, expected, log);
  EXPECT_EQ(log.find("content is not built"), std::string::npos) << log;
}

TEST(ApplicationPlayTest, TheShopPlaySellsBuysExchangesSepithAndOpensAnOrbmentSlotAtTheVillageStore) {
  test::TempDir folder;
  const ProgramRun run = RunProgram(folder.Path(), PlayFile("sample_shop.txt"), 600);
  ASSERT_EQ(run.exitCode, 0) << run.log << run.output;
  const std::vector<std::string> journal = Journal(run.log, false);
  ExpectNoContentGaps(run.log);
  // The shopkeeper's talk opens his store; four salves sell at 13 mira each, and what they brought
  // buys one back at 50; the store closes back to the field.
  EXPECT_TRUE(HasLine(journal, "shop opened: Village Store")) << run.log;
  EXPECT_TRUE(HasLine(journal, "shop sold: 4 Healing Salve, mira +52")) << run.log;
  EXPECT_TRUE(HasLine(journal, "item 1: 5 -> 1")) << run.log;
  EXPECT_TRUE(HasLine(journal, "shop bought: 1 Healing Salve, mira -50")) << run.log;
  EXPECT_TRUE(HasLine(journal, "item 1: 1 -> 2")) << run.log;
  // The exchange sells the new game's 40 plain sepith, set aside from the start, at 5 mira each.
  EXPECT_TRUE(HasLine(journal, "sepith exchanged: 40 sepith, mira +200")) << run.log;
  // The slot service opens the upper left slot of Aster's orbment for the pouch's earth sepith.
  EXPECT_TRUE(HasLine(journal, "message: Open the slot at line 1, slot 2?")) << run.log;
  EXPECT_TRUE(HasLine(journal, "orbment slot opened: Aster slot 2")) << run.log;
  EXPECT_EQ(LastLine(journal, "shop "), "closed") << run.log;
}

TEST(ApplicationPlayTest, ThePokerPlayBetsExchangesWinsARoundAndTakesThePrizeAtTheDealersTable) {
  // The deck is shuffled by the field's generator: a replay deals and judges the same hands.
  const std::string log = PlayTwice("poker_play.txt");
  const std::vector<std::string> journal = Journal(log, false);
  // The new game's hundred medals; the dealer's lines in his balloon, the bet of 10, three fours
  // over the dealer's two pairs, the first prize of 20 taken, and the table left from its main menu.
  std::vector<std::string> poker;
  for (const std::string& line : journal) {
    if (line.rfind("poker ", 0) == 0 || line.rfind("medals: ", 0) == 0 || line.rfind("popup: Oswin: ", 0) == 0 ||
        line.rfind("message: Play on", 0) == 0) {
      poker.push_back(line);
    }
  }
  const std::vector<std::string> expected = {
      "poker started: dealer 103, stake 100",
      "popup: Oswin: Welcome to the poker table. Care for a game?",
      "popup: Oswin: The bet is placed. Cards coming.",
      "poker bet: 10",
      "medals: 100 -> 90",
      "popup: Oswin: Five cards chosen. My turn.",
      "poker hand: three of a kind against two pair",
      "popup: Oswin: You win this round.",
      "popup: Oswin: Play on for a bigger prize?",
      "message: Play on for the next prize?",
      "popup: Oswin: The prize is yours. Come again.",
      "medals: 90 -> 110",
      "poker ended",
  };
  EXPECT_EQ(poker, expected) << log;
  EXPECT_EQ(log.find("UIアニメーションクリップが見つかりません"), std::string::npos) << log;
  EXPECT_EQ(log.find("BGMパラメータが見つかりません"), std::string::npos) << log;
}

TEST(ApplicationPlayTest, TheBlackJackPlayBetsHitsStandsWinsAHandAndTakesThePrizeAtTheSecondDealersTable) {
  // The deck and the dealer's plan come from the field's generator: a replay deals the same hand.
  const std::string log = PlayTwice("blackjack_play.txt");
  const std::vector<std::string> journal = Journal(log, false);
  // The new game's hundred medals; the stake of 10, a hit to 17 and a stand, the dealer's bust at
  // 22, the first prize of 20 taken, and the table left from its main menu.
  std::vector<std::string> table;
  for (const std::string& line : journal) {
    if (line.rfind("blackjack ", 0) == 0 || line.rfind("medals: ", 0) == 0 || line.rfind("popup: Marla: ", 0) == 0 ||
        line.rfind("message: Play on", 0) == 0) {
      table.push_back(line);
    }
  }
  const std::vector<std::string> expected = {
      "blackjack started: dealer 104, stake 100",
      "popup: Marla: Welcome to the blackjack table.",
      "popup: Marla: The stake is placed. Cards coming.",
      "blackjack bet: 10",
      "medals: 100 -> 90",
      "popup: Marla: You stand. My turn.",
      "blackjack hand: 17 against 22 won",
      "popup: Marla: The house busts. You win.",
      "popup: Marla: Well played. The next win pays more.",
      "message: Play on for the next prize?",
      "popup: Marla: The prize is yours. Come again.",
      "medals: 90 -> 110",
      "blackjack ended",
  };
  EXPECT_EQ(table, expected) << log;
  for (const char* gap : {"UIアニメーションクリップが見つかりません", "BGMパラメータが見つかりません", "not built",
                          "ディーラーのポップアップが見つかりません", "the blackjack layout has no"}) {
    EXPECT_EQ(log.find(gap), std::string::npos) << gap << "\n" << log;
  }
}

TEST(ApplicationPlayTest, TheErrandsTimeRunningOutAtThePokerTableEndsTheErrandOnlyOnceTheTableIsLeft) {
  const std::string log = PlayTwice("poker_errand_play.txt");
  const std::vector<std::string> journal = Journal(log, false);
  std::vector<std::string> order;
  for (const std::string& line : journal) {
    if (line.rfind("poker ", 0) == 0 || line.rfind("time limit: ", 0) == 0 || line.rfind("event started: 4", 0) == 0 ||
        line.rfind("event ended: 4", 0) == 0) {
      order.push_back(line);
    }
  }
  const std::vector<std::string> expected = {
      "time limit: 30 started",        "poker started: dealer 103, stake 100", "time limit: over", "poker ended",
      "event started: 4 EV_S02_TooLate", "event ended: 4",
  };
  EXPECT_EQ(order, expected) << log;
}

TEST(ApplicationPlayTest, TheShopEquipPlayRefusesAnUnpaidSalvePutsTheBoughtKnifeAndRingOnAsterAndReworksHisRing) {
  std::string logs[2];
  for (std::string& log : logs) {
    test::TempDir folder;
    const ProgramRun run = RunProgram(folder.Path(), PlayFile("shop_equip_play.txt"), 600);
    ASSERT_EQ(run.exitCode, 0) << run.log << run.output;
    ExpectNoContentGaps(run.log);
    log = run.log;
  }
  EXPECT_EQ(Journal(logs[0]), Journal(logs[1]));
  // The tabs walked between the deals aside (the services play follows them).
  std::vector<std::string> journal;
  for (const std::string& line : Journal(logs[0], false)) {
    if (line.rfind("shop tab: ", 0) != 0) journal.push_back(line);
  }
  // The empty purse refuses the salve with its message; the salves and the sepith pay for the
  // knife, whose preview on Aster shows its two raised parameters, and for the ring, which the
  // slot window puts into his first accessory slot.
  const std::vector<std::string> expected = {
      "shop opened: Village Store",
      "message: You do not have enough mira for Healing Salve.",
      "shop sold: 4 Healing Salve, mira +52",
      "item 1: 5 -> 1",
      "mira: 0 -> 52",
      "sepith exchanged: 40 sepith, mira +200",
      "sepith plain: 40 -> 0",
      "mira: 52 -> 252",
      "shop bought: 1 Hunting Knife, mira -120",
      "item 404: 0 -> 1",
      "mira: 252 -> 132",
      "shop preview: Hunting Knife on Aster, frame 390: STR 24 -> 32, AGL 6 -> 8",
      "equipped: Aster slot 0 none -> 404, STR 24 -> 32, max HP 260 -> 260",
      "shop equipped: Hunting Knife on Aster, slot 0",
      "item 404: 1 -> 0",
      "shop bought: 1 Copper Ring, mira -80",
      "item 405: 0 -> 1",
      "mira: 132 -> 52",
      "shop preview: Copper Ring on Aster, frame 390: DEF 13 -> 15, ADF 10 -> 14",
  };
  auto from = std::find(journal.begin(), journal.end(), expected.front());
  ASSERT_NE(from, journal.end()) << logs[0];
  EXPECT_EQ(std::vector<std::string>(from, from + std::min<std::ptrdiff_t>(journal.end() - from, expected.size())),
            expected);
  EXPECT_TRUE(HasLine(journal, "shop equipped: Copper Ring on Aster, slot 3")) << logs[0];
  EXPECT_TRUE(HasLine(journal, "item 405: 1 -> 0")) << logs[0];
  // The ring he wears is customised where it sits, his the one copy to choose.
  EXPECT_TRUE(HasLine(journal, "shop customise asks whose: Aster")) << logs[0];
  EXPECT_TRUE(HasLine(journal, "shop made: 1 Silver Ring, mira +0")) << logs[0];
  EXPECT_TRUE(HasLine(journal, "shop customised in place: Aster")) << logs[0];
  EXPECT_EQ(LastLine(journal, "shop "), "closed") << logs[0];
}

TEST(ApplicationPlayTest, TheShopServicesPlayDealsAtEveryTabKeepsItThroughASaveAndVisitsAgainWithoutADeal) {
  const std::string log = PlayTwice("shop_play.txt");
  const std::vector<std::string> journal = Journal(log, false);
  // Each deal moves the purse, the bag, the sepith and the equipment as the managers hold them:
  // the plain sepith at 5 mira each; two salves at 50; the ring into Aster's accessory slot; the
  // sword sold at a quarter of its 300; the quartz for 10 earth and 30 fire; the ring reworked in
  // its slot for 10 earth; two salves traded for a Tonic; the slot for 100 earth; and what is left
  // (3 earth at 10, 2 fire at 12.5) in one payment.
  EXPECT_TRUE(HasInOrder(journal, {
      "shop opened: Village Store", "shop tab: buy",
      "sepith exchanged: 40 sepith, mira +200", "sepith plain: 40 -> 0", "mira: 0 -> 200",
      "shop bought: 2 Healing Salve, mira -100", "item 1: 5 -> 7", "mira: 200 -> 100",
      "shop bought: 1 Copper Ring, mira -80", "item 405: 0 -> 1", "mira: 100 -> 20",
      "equipped: Aster slot 3 none -> 405, ", "item 405: 1 -> 0",
      "message: You do not have enough mira for Healing Salve.",
      "shop tab: sell", "shop sold: 1 Iron Sword, mira +75", "item 10: 1 -> 0", "mira: 20 -> 95",
      "shop tab: quartz", "item 402: 0 -> 1", "sepith earth: 123 -> 113", "sepith fire: 32 -> 2",
      "shop tab: customise", "equipped: Aster slot 3 405 -> 406, ", "shop made: 1 Silver Ring, mira +0",
      "sepith earth: 113 -> 103",
      "shop tab: trade", "shop made: 1 Tonic, mira +0", "item 1: 7 -> 5", "item 403: 0 -> 1",
      "shop tab: slot", "orbment slot opened: Aster slot 2", "sepith earth: 103 -> 3",
      "shop tab: exchange", "sepith exchanged: 5 sepith, mira +55", "sepith earth: 3 -> 0", "sepith fire: 2 -> 0",
      "mira: 95 -> 150", "shop closed"}))
      << log;
  // The refused salve moves nothing.
  const auto refused = std::find(journal.begin(), journal.end(), "message: You do not have enough mira for Healing Salve.");
  const auto sold = std::find(refused, journal.end(), "shop sold: 1 Iron Sword, mira +75");
  ASSERT_NE(sold, journal.end()) << log;
  for (auto line = refused; line != sold; ++line) {
    EXPECT_NE(line->rfind("mira: ", 0), 0u) << *line;
    EXPECT_NE(line->rfind("item ", 0), 0u) << *line;
  }
  // The save keeps what the shop changed, and the continue brings back the same.
  const std::string kept =
      "mira 150, sepith 0 0 0 0 0 0 0 0, slots Aster 0/1/2 Brenna 0/1 Corin 0/1, equipment Aster 3:406 Brenna - "
      "Corin -, achievements none, dishes none";
  EXPECT_EQ(LastLine(journal, "saved state: "), kept) << log;
  EXPECT_EQ(LastLine(journal, "loaded state: "), kept) << log;
  // The second visit walks every tab in strip order and leaves without a deal.
  const auto again = std::find(journal.rbegin(), journal.rend(), "shop opened: Village Store").base();
  ASSERT_TRUE(HasInOrder(journal, {"loaded state: ", "shop opened: Village Store"})) << log;
  std::vector<std::string> tabs;
  for (auto line = again; line != journal.end(); ++line) {
    if (line->rfind("shop tab: ", 0) == 0) tabs.push_back(line->substr(10));
    for (const char* moved : {"mira: ", "item ", "sepith ", "shop bought", "shop sold", "shop made", "equipped: "}) {
      EXPECT_NE(line->rfind(moved, 0), 0u) << *line;
    }
  }
  EXPECT_EQ(tabs, (std::vector<std::string>{"buy", "sell", "quartz", "customise", "trade", "exchange", "slot"}));
  EXPECT_EQ(LastLine(journal, "shop "), "closed") << log;
}

TEST(ApplicationPlayTest, TheCostumePlayDressesAsterHandsTheClipToBrennaAndOpensTheModelView) {
  const std::string log = PlayTwice("camp_costume_play.txt");
  const std::vector<std::string> journal = Journal(log, false);
  const std::vector<std::string> expected = {
      "camp page opened: costumes",
      "costume page shows: Aster",
      "equipped: Aster slot 5 none -> 700, STR 24 -> 24, max HP 260 -> 260",
      "item 700: 1 -> 0",
      "equipped: Aster slot 6 none -> 710, STR 24 -> 24, max HP 260 -> 260",
      "item 710: 1 -> 0",
      "costume page shows: Brenna",
      "message: Aster is wearing Feather Clip. Take it?",
      "equipped: Aster slot 6 710 -> none, STR 24 -> 24, max HP 260 -> 260",
      "unequipped: Aster slot 6",
      "equipped: Brenna slot 6 none -> 710, STR 17 -> 17, max HP 216 -> 216",
      "costume page shows: Aster",
      "equipped: Aster slot 5 700 -> none, STR 24 -> 24, max HP 260 -> 260",
      "unequipped: Aster slot 5",
      "item 700: 0 -> 1",
      "costume model view opened: Aster",
      "costume model view key help hidden",
      "costume model view key help shown",
      "costume model view camera: x 0.50, height 1.50, distance 4.00",
      "costume model view left",
      "costume model view reset: x 0.00, height 1.50, distance 4.00",
      "camp page left: costumes",
  };
  ExpectLinesFrom(journal, expected, log);
}

TEST(ApplicationPlayTest, TheFullCampPlayReachesEveryPageTheOrbmentsListsTheFormationAndTheOptionScreen) {
  test::TempDir folder;
  const ProgramRun run = RunProgram(folder.Path(), PlayFile("camp_play.txt"), 600);
  ASSERT_EQ(run.exitCode, 0) << run.log << run.output;
  const std::vector<std::string> journal = Journal(run.log, false);
  ExpectNoContentGaps(run.log);
  EXPECT_EQ(run.log.find("not found"), std::string::npos) << run.log;
  // The orbment page: a quartz set with its preview, one refused with the orbment's reason, one
  // moved between two slots of Aster (no removal), one taken over, one removed, the automatic equip.
  EXPECT_TRUE(HasLine(journal, "quartz set: Aster slot 0 none -> 51, max HP 360 -> 360")) << run.log;
  EXPECT_TRUE(HasLine(journal, "quartz refused: A quartz of the same type is already set in this orbment.")) << run.log;
  EXPECT_TRUE(HasLine(journal, "quartz set: Aster slot 1 none -> 51, max HP 360 -> 360")) << run.log;
  EXPECT_TRUE(HasLine(journal, "quartz taken over: Gale Quill from Brenna")) << run.log;
  EXPECT_TRUE(HasLine(journal, "quartz set: Brenna slot 0 53 -> none, max HP 216 -> 216")) << run.log;
  EXPECT_EQ(CountLines(journal, "quartz removed: "), 1u) << run.log;
  EXPECT_TRUE(HasLine(journal, "quartz removed: Aster slot 1")) << run.log;
  EXPECT_TRUE(HasLine(journal, "quartz auto equip: Corin")) << run.log;
  // Mend on the wounded Brenna, and Breeze on the whole party: a line per member, the EP paid once.
  EXPECT_TRUE(HasLine(journal, "art cast: Mend by Brenna on Brenna, EP 120 -> 100, Brenna HP 216 -> 266")) << run.log;
  EXPECT_EQ(CountLines(journal, "art cast: Breeze by Aster on "), 3u) << run.log;
  EXPECT_TRUE(HasLine(journal, "art cast: Breeze by Aster on Aster (all), EP 80 -> 50, Aster HP 260 -> 320")) << run.log;
  EXPECT_TRUE(HasLine(journal, "art cast: Breeze by Aster on Corin (all), EP 80 -> 50, no HP changed")) << run.log;
  // The formation swapped and swapped back; the item, achievement and costume pages opened and left.
  EXPECT_TRUE(HasLine(journal, "formation: Aster <-> Brenna")) << run.log;
  EXPECT_TRUE(HasLine(journal, "formation: Brenna <-> Aster")) << run.log;
  for (const char* page : {"formation", "items", "achievements", "costumes", "system"}) {
    EXPECT_TRUE(HasLine(journal, std::string("camp page opened: ") + page)) << page << run.log;
    if (std::string(page) != "system") {
      EXPECT_TRUE(HasLine(journal, std::string("camp page left: ") + page)) << page;
    }
  }
  // The option screen: the difficulty with its alert, a gauge, a row of three, a toggle, the
  // brightness reset, the display mode kept, a preset and a carousel, a key bound into a clash and
  // the page reset; leaving saves the settings and the field takes the graphics options.
  EXPECT_TRUE(HasLine(journal, "option screen opened: camp")) << run.log;
  for (const char* line : {"option: Difficulty 2 -> 3", "option: Music Volume 7 -> 8", "option: Dash 1 -> 2",
                           "option: Flick to Change Target 139 -> 131", "option: Brightness 53 -> 50",
                           "option: Draw Distance 2 -> 1", "message: Changing this setting takes effect at once.",
                           "message: Keep these display settings? They are restored in 15 seconds.",
                           "key bound: menu_up key 38", "message: A key that the menus need is no longer bound.",
                           "key bound: menu_up key 42", "settings saved"}) {
    EXPECT_TRUE(HasLine(journal, line)) << line << run.log;
  }
  EXPECT_GE(CountLines(journal, "option: Graphics Preset (setting "), 2u) << run.log;
  EXPECT_EQ(LastLine(journal, "graphics options applied: "), "distance, detail, SSAO, SSR, anti-aliasing") << run.log;
  // The prompt names the bound key by its icon tag, which the journal's message lines leave out.
  EXPECT_TRUE(HasLine(journal, "message: Press the key for Menu Up (now ).")) << run.log;
  const std::string settings = ReadFile(FindFile(folder.Path(), "setting.json"));
  EXPECT_NE(settings.find("\"draw_distance\": 1"), std::string::npos) << settings;
  // Back on the field the wounded party talks to the villager again: she offers a rest, and the
  // yes on her choice menu opens the camp on its status page from her talk.
  EXPECT_TRUE(HasLine(journal, "message: You look worn from the road. Would you rest a while at my house?")) << run.log;
  EXPECT_TRUE(HasLine(journal, "camp menu opened: by script, page status")) << run.log;
  EXPECT_EQ(CountLines(journal, "message: Good afternoon! "), 1u) << run.log;
  // The save at the end, loaded by the continue: the quartz as set.
  const std::string saved = LastLine(journal, "saved party: ");
  EXPECT_NE(saved.find("0 HP 320/360 EP 50/80 equip 0:10 quartz 0:53"), std::string::npos) << saved;
  EXPECT_EQ(LastLine(journal, "loaded party: "), saved) << run.log;
  EXPECT_TRUE(HasLine(journal, "map entered: sample01")) << run.log;

  test::TempDir again;
  const ProgramRun second = RunProgram(again.Path(), PlayFile("camp_play.txt"), 600);
  ASSERT_EQ(second.exitCode, 0) << second.log;
  // Line for line; the title's load after the camp's return to it may end a frame apart.
  EXPECT_EQ(Journal(second.log, false), journal);
}

TEST(ApplicationPlayTest, TheTitlesOptionScreenChangesTheTextLanguageAndTheTitleReloadsEachTime) {
  test::TempDir folder;
  const ProgramRun run = RunProgram(folder.Path(), PlayFile("title_options_play.txt"), 600);
  ASSERT_EQ(run.exitCode, 0) << run.log << run.output;
  const std::vector<std::string> journal = Journal(run.log, false);
  ExpectNoContentGaps(run.log);
  EXPECT_EQ(run.log.find("not found"), std::string::npos) << run.log;
  EXPECT_EQ(CountLines(journal, "option screen opened: title"), 2u) << run.log;
  EXPECT_TRUE(HasLine(journal, "option: Text Language 1 -> 0")) << run.log;
  EXPECT_TRUE(HasLine(journal, "option: Text Language 0 -> 1")) << run.log;
  EXPECT_EQ(CountLines(journal, "language: "), 2u) << run.log;
  EXPECT_TRUE(HasLine(journal, "language: en -> jp")) << run.log;
  EXPECT_TRUE(HasLine(journal, "language: jp -> en")) << run.log;
  EXPECT_EQ(CountLines(journal, "title reloaded"), 2u) << run.log;
  EXPECT_TRUE(HasLine(journal, "map entered: sample01")) << run.log;
}

TEST(ApplicationPlayTest, TheQuestPlayStartsAQuestFollowsItsStepsReportsItTakesTheNextOnTheBoardAndShowsTheNotes) {
  test::TempDir folder;
  const ProgramRun run = RunProgram(folder.Path(), PlayFile("quest_play.txt"), 600);
  ASSERT_EQ(run.exitCode, 0) << run.log << run.output;
  ExpectNoContentGaps(run.log);
  std::vector<std::string> milestones;
  for (const std::string& line : Journal(run.log, false)) {
    if (line.rfind("quest ", 0) == 0 || line.rfind("objective: ", 0) == 0 || line.rfind("notebook ", 0) == 0 ||
        line.rfind("item 1: ", 0) == 0 || line.rfind("main note ", 0) == 0 || line.rfind("help note ", 0) == 0 ||
        line.rfind("rank up: ", 0) == 0) {
      milestones.push_back(line);
    }
  }
  // The new game's salves; Mira's first word starts her quest with its first step, and the guild's meadow quest is taken
  // by itself; the net found on sample02 is the second step, and her next word reports the quest
  // on the report screen, whose rank-up gives a salve; the meadow quest linked to it follows. Her
  // thanks open the board by her door, which offers her next quest but not the reported one; it
  // is taken and starts as the board closes.
  // Then the main note: its top page with the rank the two reported quests reach, the village's
  // quest, the guild's, back to the village; then the monster page, and the help note's basics and
  // its next tab's battle topic.
  EXPECT_EQ(milestones, (std::vector<std::string>{"item 1: 0 -> 3",
                                                  "quest 1: accepted, started",
                                                  "quest 1 step 1 reached",
                                                  "quest 160: accepted, started",
                                                  "objective: Find Mira's fishing net",
                                                  "quest 1 step 2 reached",
                                                  "quest 160 step 1 reached",
                                                  "quest 1: cleared",
                                                  "quest report opened: 1 to report",
                                                  "quest report shows: The Lost Fishing Net, 500 mira",
                                                  "quest 1: reported",
                                                  "quest reported: 1 mira +500, points +10",
                                                  "rank up: Eighth-rank bracer, reward 1",
                                                  "item 1: 3 -> 4",
                                                  "quest report closed",
                                                  "quest 160: reported",
                                                  "objective: none",
                                                  "quest board opened: sample01, 1 offered",
                                                  "quest 2: accepted",
                                                  "quest taken: 2 Beetles on the Path",
                                                  "quest 2: started",
                                                  "quest board closed",
                                                  "notebook opened: main",
                                                  "main note opened",
                                                  "main note top page: rank Eighth-rank bracer, 12 bracer points",
                                                  "main note tab: category 1",
                                                  "main note quest: The Lost Fishing Net",
                                                  "main note tab: category 2",
                                                  "main note quest: Walk the Meadow Path",
                                                  "main note tab: category 1",
                                                  "main note quest: The Lost Fishing Net",
                                                  "notebook closed",
                                                  "notebook opened: monsters",
                                                  "notebook closed",
                                                  "notebook opened: help",
                                                  "help note topic: Basics",
                                                  "help note topic: Battles",
                                                  "notebook closed"}))
      << run.log;
  // (The objective turns to the net's return while sample01 loads, where the journal is quiet.)
  test::TempDir again;
  const ProgramRun second = RunProgram(again.Path(), PlayFile("quest_play.txt"), 600);
  ASSERT_EQ(second.exitCode, 0) << second.log;
  EXPECT_EQ(Journal(second.log), Journal(run.log));
}

// The save folder of the program's saves under a user folder.
std::filesystem::path SaveFolder(const std::string& userFolder) {
  return std::filesystem::path(userFolder) / "Vesmar" / "Quellmarch" / "savedata";
}

// The data file of a sound save image on the sample's first map.
std::vector<uint8_t> SampleSaveData() {
  auto image = std::make_unique<tenvo::savedata::GameSaveData>();
  image->Reset();
  image->kind = tenvo::savedata::GameSaveData::kKind;
  image->version = tenvo::savedata::GameSaveData::kVersion;
  std::strcpy(image->sceneName, "sample01");
  image->checksum = image->Checksum();
  const auto* bytes = reinterpret_cast<const uint8_t*>(image.get());
  return tools::save_slot::WriteDataFile({bytes, bytes + sizeof *image}, tools::save_slot::DataKind::Zstd);
}

// The temporaries a write left in a folder (".<name>.tmp-<pid>-<serial>").
std::vector<std::string> Temporaries(const std::filesystem::path& folder) {
  std::vector<std::string> found;
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
    const std::string name = entry.path().filename().string();
    if (name.find(".tmp-") != std::string::npos) found.push_back(name);
  }
  return found;
}

// Each file of a folder (or the one file at the path) with its bytes.
std::vector<std::pair<std::string, FilePrint>> Prints(const std::filesystem::path& path) {
  std::vector<std::pair<std::string, FilePrint>> prints;
  if (!std::filesystem::is_directory(path)) return {{"", Print(path)}};
  for (const auto& entry : std::filesystem::directory_iterator(path)) {
    prints.emplace_back(entry.path().filename().string(), Print(entry.path()));
  }
  std::sort(prints.begin(), prints.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  return prints;
}

// The wooded hollow holds every field actor: the play meets each of them, and what it leaves (cut
// plants, broken crates, visited nodes) comes back with the continue.
TEST(ApplicationPlayTest, TheFieldPlayMeetsEveryActorOfTheWoodedHollowAndKeepsWhatItLeftThroughASave) {
  test::TempDir folder;
  const ProgramRun run = RunProgram(folder.Path(), PlayFile("field_play.txt"), 600);
  ASSERT_EQ(run.exitCode, 0) << run.log << run.output;
  ExpectNoContentGaps(run.log);
  const std::vector<std::string> journal = Journal(run.log, false);
  EXPECT_TRUE(HasLine(journal, "map entered: sample04")) << run.log;
  for (const char* prefix :
       {"terrain: bank01 high detail", "terrain: bank01 low detail", "grid cell loaded: 0", "grid cell unloaded: 0",
        "plant cut: grass01 ", "object broken: crate01", "object broken: crate02", "object broken: switch01",
        "drop taken: 1 1 x1", "drop taken: 5 2 x1", "field item taken: 1", "look point: sign01", "ladder: ladder01 up",
        "ladder: ladder01 down", "ladder: follower 1 on ladder01", "ladder: ladder02 up", "ladder: ladder02 down",
        "healed at healer01: party HP ", "roll", "just avoid", "monster Seedspitter kind throwing: throw",
        "monster Seedspitter kind throwing: step back", "monster Puffball kind escaping: escape",
        "minimap node visited: sample04 1", "minimap node visited: sample04 2", "minimap node visited: sample04 3",
        "battle ended: won"}) {
    EXPECT_GT(CountLines(journal, prefix), 0u) << prefix << "\n" << run.log;
  }
  // The save keeps the map's records, and the continue gives back what was saved.
  const std::string saved = LastLine(journal, "saved field: ");
  EXPECT_NE(saved.find("plants cut "), std::string::npos) << saved;
  EXPECT_NE(saved.find("objects broken "), std::string::npos) << saved;
  EXPECT_NE(saved.find("crate01"), std::string::npos) << saved;
  EXPECT_NE(saved.find("nodes visited 1 2 3"), std::string::npos) << saved;
  EXPECT_TRUE(HasLine(journal, "loaded slot 0")) << run.log;
  EXPECT_EQ(LastLine(journal, "loaded field: "), saved) << run.log;
  for (const char* refused : {"was not found", "not found", "見つかりません"}) {
    EXPECT_EQ(run.log.find(refused), std::string::npos) << refused << "\n" << run.log;
  }

  // The same input gives the same run from the title on (what plays before the recording reaches
  // the title follows the program's start-up).
  test::TempDir again;
  const ProgramRun second = RunProgram(again.Path(), PlayFile("field_play.txt"), 600);
  ASSERT_EQ(second.exitCode, 0) << second.log;
  const auto fromTitle = [](const std::string& log) {
    std::vector<std::string> lines = Journal(log);
    const auto title = std::find_if(lines.begin(), lines.end(),
                                    [](const std::string& line) { return line.find("] title menu") != std::string::npos; });
    lines.erase(lines.begin(), title);
    return lines;
  };
  EXPECT_FALSE(fromTitle(run.log).empty());
  EXPECT_EQ(fromTitle(second.log), fromTitle(run.log));
}

// Where two journals part: the first line that differs in each ("" when they agree).
std::string FirstDifference(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  for (size_t i = 0; i < a.size() || i < b.size(); ++i) {
    const std::string left = i < a.size() ? a[i] : "(end)";
    const std::string right = i < b.size() ? b[i] : "(end)";
    if (left != right) return left + " | " + right;
  }
  return "";
}

// The warnings and errors the run logged: the lines of its standard output other than the map
// loads' notices and the summary.
std::vector<std::string> Complaints(const ProgramRun& run) {
  std::vector<std::string> lines;
  std::istringstream in(run.output);
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line.rfind("Map Load ", 0) == 0 || line == "Scene Load Finish" || line.rfind("Frames run:", 0) == 0) {
      continue;
    }
    // The story events' ends refresh the quests, whose rules come with the quest state.
    if (line == "quest::Manager::RefreshQuests: the quest rules are not built yet") continue;
    lines.push_back(line);
  }
  return lines;
}

// The speakers of the journal's lines of a kind ("popup: <speaker>: <text>").
std::vector<std::string> Speakers(const std::vector<std::string>& journal, const std::string& kind) {
  std::vector<std::string> speakers;
  for (const std::string& line : journal) {
    if (line.rfind(kind, 0) != 0) continue;
    const std::string speaker = line.substr(kind.size(), line.find(": ", kind.size()) - kind.size());
    if (std::find(speakers.begin(), speakers.end(), speaker) == speakers.end()) speakers.push_back(speaker);
  }
  return speakers;
}

TEST(ApplicationPlayTest, TheScenarioPlayRunsTheStoryOfSample02ToItsEndAndTheNextTitleFindsTheClearData) {
  test::TempDir folder;
  const ProgramRun run = RunProgram(folder.Path(), PlayFile("scenario_play.txt"), 600);
  ASSERT_EQ(run.exitCode, 0) << run.log << run.output;
  const std::vector<std::string> journal = Journal(run.log, false);
  // The arrival with its cutscene, its balloons, the message log opened over the warden's, its
  // subtitle;
  // the chained errand with its help and time limit, stopped at the tree; the second entry
  // without an event, the message log from the field; the farewell's clear-data save and the
  // title that finds it.
  EXPECT_TRUE(HasInOrder(journal, {"event started: 1 EV_S02_Arrival", "map name: Meadow's Edge",
                                   "name visual: 3 nv_chapter01", "cutscene: sample02_intro played ", "popup: Rell: ",
                                   "name visual: 0 nv_rell", "message log opened: page 0, ", "message log closed",
                                   "popup: Aster: ", "popup: Brenna: ", "subtitle: Rell: ",
                                   "message: Listen well: the old tree keeps the meadow's luck.", "event ended: 1",
                                   "event started: 2 EV_S02_Errand", "help opened: 2", "event ended: 2",
                                   "time limit: 30 started", "event started: 3 EV_S02_TreeFound",
                                   "time limit: stopped at ", "event ended: 3", "map entered: sample01",
                                   "map entered: sample02", "message log opened: page 0, ", "message log closed",
                                   "event started: 5 EV_S02_Farewell", "clear data saved: slot 180", "event ended: 5",
                                   "title menu", "title menu: clear data found"}))
      << run.log;
  // The balloons of two speakers at least, and the log over the arrival holds every line said.
  EXPECT_GE(Speakers(journal, "popup: ").size(), 2u) << run.log;
  const std::string opened = LastLine(journal, "message log opened: page 0, ");
  EXPECT_GT(std::stoi(opened), 3) << run.log;
  // The second entry plays no event: the arrival starts once.
  EXPECT_EQ(std::count(journal.begin(), journal.end(), "event started: 1 EV_S02_Arrival"), 1) << run.log;
  // No text keeps a tag, and nothing was refused, missing or wrong.
  for (const std::string& line : journal) EXPECT_EQ(line.find('<'), std::string::npos) << line;
  EXPECT_EQ(Complaints(run), std::vector<std::string>{}) << run.output;

  // The same play again gives the same journal, frame for frame.
  test::TempDir again;
  const ProgramRun second = RunProgram(again.Path(), PlayFile("scenario_play.txt"), 600);
  ASSERT_EQ(second.exitCode, 0) << second.log;
  EXPECT_EQ(FirstDifference(Journal(second.log), Journal(run.log)), "");
}

TEST(ApplicationPlayTest, TheSkipPlayHurriesTheArrivalSkipsItFromTheSkipMenuAndLetsTheErrandsTimeRunOut) {
  test::TempDir folder;
  const ProgramRun run = RunProgram(folder.Path(), PlayFile("scenario_skip.txt"), 600);
  ASSERT_EQ(run.exitCode, 0) << run.log << run.output;
  const std::vector<std::string> framed = Journal(run.log);
  const std::vector<std::string> journal = Journal(run.log, false);
  // The held cancel pulses the party's three window lines on within a few frames each, where the
  // player's reading takes about two seconds a line.
  const int first = FrameOf(framed, "message: Is that the warden of the meadow?");
  const int third = FrameOf(framed, "message: Then let us not keep him waiting any longer.");
  ASSERT_GE(first, 0) << run.log;
  ASSERT_GE(third, 0) << run.log;
  EXPECT_LT(third - first, 60) << run.log;
  // The event skip opens the skip menu; its first choice ends the arrival at its end function,
  // which goes on with the errand, whose time then runs out.
  EXPECT_TRUE(HasInOrder(journal, {"event started: 1 EV_S02_Arrival", "skip menu opened", "event ended: 1",
                                   "event started: 2 EV_S02_Errand", "event skipped: 1", "help opened: 2",
                                   "event ended: 2", "time limit: 30 started", "time limit: over",
                                   "event started: 4 EV_S02_TooLate", "event ended: 4"}))
      << run.log;
  EXPECT_FALSE(HasLine(journal, "subtitle: Rell: Long ago, the meadow had no warden at all.")) << run.log;
  for (const std::string& line : journal) EXPECT_EQ(line.find('<'), std::string::npos) << line;
  EXPECT_EQ(Complaints(run), std::vector<std::string>{}) << run.output;

  test::TempDir again;
  const ProgramRun second = RunProgram(again.Path(), PlayFile("scenario_skip.txt"), 600);
  ASSERT_EQ(second.exitCode, 0) << second.log;
  EXPECT_EQ(FirstDifference(Journal(second.log), framed), "");
}

TEST(ApplicationPlayTest, KilledWhileTheAutosaveIsWrittenTheProgramLeavesASlotThatLoads) {
  test::TempDir folder;
  std::string error;
  ASSERT_TRUE(tools::save_slot::WriteSlot(SaveFolder(folder.Path()).parent_path().string(), "save170",
                                          SampleSaveData(), tools::save_slot::WriteDetail({}), true, &error))
      << error;
  const std::filesystem::path slot = SaveFolder(folder.Path()) / "save170";
  const FilePrint earlier = Print(slot / "user.dat");

  // A new game over the folder, killed outright as soon as its autosave's temporary stands beside
  // the slot's files (the temporary is made before the data is compressed).
  const ProgramRun killed = RunProgram(folder.Path(), PlayFile("sample_quit_saving.txt"), 600,
                                       [&slot](const std::string&) { return !Temporaries(slot).empty(); }, {}, SIGKILL);
  EXPECT_FALSE(killed.killed) << killed.log;
  EXPECT_EQ(killed.exitCode, -1) << killed.log;
  // The temporary outlives the program: the kill came while the save was being written.
  EXPECT_FALSE(Temporaries(slot).empty()) << killed.log;
  // The kill nearly always comes during the compression, before the new image is put in place;
  // a kill among the renames would leave the new one, whole.
  const bool earlierKept = Print(slot / "user.dat") == earlier;

  // The next start continues from the slot into its map, with the image it holds; the stray
  // temporary is no slot.
  const ProgramRun next = RunProgram(folder.Path(), PlayFile("sample_continue.txt"), 600);
  ASSERT_EQ(next.exitCode, 0) << next.log;
  const std::vector<std::string> journal = Journal(next.log, false);
  EXPECT_TRUE(HasLine(journal, "loaded slot 170")) << next.log;
  EXPECT_NE(LastLine(journal, "loaded image: ").find(earlierKept ? "item 1 x0" : "item 1 x3"), std::string::npos)
      << next.log;
  EXPECT_TRUE(HasLine(journal, "map entered: sample01")) << next.log;
}

TEST(ApplicationPlayTest, RefusedLoadsAndSavesIntoUnwritableSlotsAreToldAndKeepTheOldFiles) {
  test::TempDir folder;
  const std::filesystem::path saves = SaveFolder(folder.Path());
  std::string error;
  ASSERT_TRUE(tools::save_slot::WriteSlot(saves.parent_path().string(), "save000",
                                          tools::save_slot::WriteDataFile(std::vector<uint8_t>(4096, 0x5A),
                                                                          tools::save_slot::DataKind::Random),
                                          tools::save_slot::WriteDetail({}), true, &error))
      << error;
  std::filesystem::permissions(saves / "save000" / "user.dat", std::filesystem::perms::owner_read |
                                                                    std::filesystem::perms::group_read |
                                                                    std::filesystem::perms::others_read);
  std::ofstream(saves / "save170") << "not a slot";
  const auto slot0 = Prints(saves / "save000");
  const auto slot170 = Prints(saves / "save170");
  ASSERT_EQ(slot0.size(), 3u);

  const ProgramRun run = RunProgram(folder.Path(), PlayFile("sample_save_refused.txt"), 600);
  ASSERT_EQ(run.exitCode, 0) << run.log << run.output;
  const std::vector<std::string> journal = Journal(run.log, false);
  // The damaged slot's continue is refused with its text, and the title comes back.
  EXPECT_TRUE(HasLine(journal, "message: This save data is damaged and cannot be loaded.")) << run.log;
  EXPECT_EQ(std::count(journal.begin(), journal.end(), "title menu"), 2) << run.log;
  // The autosave and the dialog's save into the slots that cannot be written: each is told.
  EXPECT_TRUE(HasLine(journal, "save failed: slot 170")) << run.log;
  EXPECT_TRUE(HasLine(journal, "save failed: slot 0")) << run.log;
  EXPECT_EQ(std::count(journal.begin(), journal.end(), "message: The game could not be saved."), 2) << run.log;
  EXPECT_TRUE(HasLine(journal, "save dialog closed: nothing done")) << run.log;
  EXPECT_NE(run.log.find("savedata: slot 170 could not be saved: " + (saves / "save170").string() +
                         "/: a file stands in place of the folder"),
            std::string::npos)
      << run.log;
  EXPECT_NE(run.log.find("savedata: slot 0 could not be saved: " + (saves / "save000" / "user.dat").string() +
                         ": the file is read-only"),
            std::string::npos)
      << run.log;
  // The old files byte for byte, and no temporary beside them.
  EXPECT_EQ(Prints(saves / "save000"), slot0);
  EXPECT_EQ(Prints(saves / "save170"), slot170);
  EXPECT_TRUE(Temporaries(saves / "save000").empty());
}

TEST(ApplicationPlayTest, AMalformedPlayFileIsRefusedWithItsLineAndTheProgramStillReachesItsTitle) {
  test::TempDir folder;
  const std::string play = folder.Join("bad_play.txt");
  std::ofstream(play) << "# a play\n600 key down enter\n606 key dwn enter\n";
  const ProgramRun run = RunProgram(folder.Path(), play, 600, [](const std::string& log) {
    return log.find("play: ") != std::string::npos && log.find("title menu") != std::string::npos;
  });
  EXPECT_FALSE(run.killed) << run.log;
  EXPECT_NE(run.log.find("The input replay is refused: " + play + ":3: unknown key action \"dwn\""), std::string::npos)
      << run.log;
  EXPECT_TRUE(HasLine(Journal(run.log, false), "title menu")) << run.log;
}

// With the CPU stamps asked for, the first frame's stamp is followed by what the start-up opened:
// each entry a file of the program's folder, its range inside the file, written once.
TEST(ApplicationPlayTest, WithCpuStampsTheFirstFrameListsTheFilesTheStartUpOpened) {
  test::TempDir folder;
  const std::string play = folder.Join("title_play.txt");
  std::ofstream(play) << "# to the title\n";
  const ProgramRun run = RunProgram(
      folder.Path(), play, 600,
      [](const std::string& log) { return log.find("] tick; wall ") != std::string::npos; }, {"VRX_PLAY_CPU=1"});
  EXPECT_FALSE(run.killed) << run.log;
  std::istringstream lines(run.log);
  std::string line;
  bool firstFrame = false, tick = false;
  size_t files = 0;
  while (std::getline(lines, line)) {
    if (line.rfind("play-cpu: [frame 1] first frame; wall ", 0) == 0) firstFrame = true;
    if (line.find("] tick; wall ") != std::string::npos) tick = true;
    if (line.rfind("play-file: ", 0) != 0) continue;
    EXPECT_TRUE(firstFrame && !tick) << line;
    unsigned long long offset = 0, size = 0;
    char path[1024] = {};
    ASSERT_EQ(std::sscanf(line.c_str(), "play-file: %llu %llu %1023[^\n]", &offset, &size, path), 3) << line;
    std::error_code error;
    const uintmax_t length = std::filesystem::file_size(ProgramFolder() / path, error);
    EXPECT_FALSE(error) << line;
    EXPECT_LE(offset + size, length) << line;
    ++files;
  }
  EXPECT_TRUE(firstFrame) << run.log;
  EXPECT_GT(files, 10u) << run.log;
}

// A play added to the list is run here without a test of its own: every play of a group, over
// the group's user folder, ends with exit code 0, and the replay takes its file.
TEST(ApplicationPlayTest, EveryGroupOfTheListOfPlaysRunsToItsEnd) {
  const std::vector<std::vector<std::string>> groups = PlayGroups();
  ASSERT_FALSE(groups.empty()) << "no play listed in " << (ProgramFolder() / "play" / "plays.list");
  for (const std::vector<std::string>& group : groups) {
    bool covered = true;
    for (const std::string& play : group) covered = covered && HasItsOwnTest(play);
    if (covered) continue;
    test::TempDir folder;
    for (const std::string& play : group) {
      SCOPED_TRACE(play);
      const ProgramRun run = RunProgram(folder.Path(), PlayFile(play), 600);
      EXPECT_FALSE(run.killed) << run.log;
      EXPECT_EQ(run.exitCode, 0) << run.log << run.output;
      EXPECT_EQ(run.log.find("The input replay is refused"), std::string::npos) << run.log;
      EXPECT_FALSE(Journal(run.log).empty()) << run.log;
    }
  }
}

}  // namespace
}  // namespace application_play_test
