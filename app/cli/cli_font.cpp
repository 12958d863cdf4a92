#include "app/cli/cli.h"

namespace tarnell::cli {

void RegisterFontVerbs(CLI::App&) {}

}  // namespace tarnell::cli
