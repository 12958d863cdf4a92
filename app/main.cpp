#include "app/startup.h"
#include "app/usage.h"

int main(int argc, char** argv) {
    // --help and --version are answered before anything else: no display, no card access.
    if (const int code = tarnell::app::AnswerInfoArguments(argc, argv); code >= 0) return code;
    return tarnell::app::RunTarnell(argc, argv);
}
