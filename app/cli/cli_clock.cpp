#include "app/cli/cli.h"

namespace tarnell::cli {

void RegisterClockVerbs(CLI::App&) {}

}  // namespace tarnell::cli
