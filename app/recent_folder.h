// What the user's settings keep of the images opened and saved (the toolkit's usual place,
// ~/.config/Tarnell/Tarnell.conf), also for the next run: the folder of the last one, where
// the open dialog starts, and the last ten, which File > Open Recent offers.
#pragma once

#include <string>
#include <vector>

namespace tarnell::app {

// The folder kept, or "" when none is kept or it is no folder any more.
std::string LastImageFolder();

// Keeps the folder of imagePath (a file just opened or saved), and puts the file first in the
// recent images (once: an image already there moves up).
void RememberImageFolder(const std::string& imagePath);

constexpr size_t kRecentImages = 10;

// The recent images, the latest first (absolute paths, at most kRecentImages).
std::vector<std::string> RecentImages();

// Drops a path from the recent images (a file that is gone).
void ForgetRecentImage(const std::string& path);

}  // namespace tarnell::app
