// Folders by UTF-8 path: what is at a path, creating, listing and removing folders, and the
// folders the game finds itself and its saves in. Paths may use '\' (see ToNativePath).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace plat {

// Creates the folder and any missing parents; true also when it exists already. False when
// some part of the path is a file or cannot be created.
bool CreateDirectories(std::string_view path);

bool PathExists(std::string_view path);
bool IsDirectory(std::string_view path);
// A regular file (not a folder, device or the like).
bool IsFile(std::string_view path);

struct DirectoryEntry {
  std::string name;  // without the folder
  bool isDirectory = false;
};

// Replaces *entries with the folder's contents, sorted by name, without "." and "..".
// A link counts as what it points to.
bool ListDirectory(std::string_view path, std::vector<DirectoryEntry>* entries);

// Removes a folder only if it is empty.
bool RemoveEmptyDirectory(std::string_view path);

// Folder of the running program; empty if the system cannot tell.
std::string GetExecutableDirectory();

// Root folder for the user's saved games: $VRX_SAVED_GAMES_DIR when set and not empty (tests
// point it elsewhere), else $XDG_DATA_HOME, else $HOME/.local/share. Without trailing '/';
// empty when none can be determined. The folder may not exist yet.
std::string GetSavedGamesFolder();

}  // namespace plat
