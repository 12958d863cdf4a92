#include "app/cli/cli.h"

namespace tarnell::cli {

void RegisterImageVerbs(CLI::App&) {}

}  // namespace tarnell::cli
