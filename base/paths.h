// Paths as text: the folder and the name of a path, and a name joined to a folder.
#pragma once

#include <string>

namespace tarnell {

// The folder path lies in: "/" for "/name", whenNone for a path without a slash
// ("a/b/c" gives "a/b").
std::string FolderOf(const std::string& path, const char* whenNone = ".");

// The name after the last slash (all of path when it has none; "" when it ends in a slash).
std::string FileNameOf(const std::string& path);

// name in folder: "folder/name" ("folder" + name when folder is empty or ends in a slash).
std::string JoinPath(const std::string& folder, const std::string& name);

}  // namespace tarnell
