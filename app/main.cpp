#include "app/startup.h"
#include "app/usage.h"
#include "base/files.h"

int main(int argc, char** argv) {
    // A closed standard output must not hand its number to a file the program writes (the
    // simulated card's state or trace).
    tarnell::OccupyClosedStandardDescriptors();
    // --help and --version are answered before anything else: no display, no card access.
    if (const int code = tarnell::app::AnswerInfoArguments(argc, argv); code >= 0) return code;
    return tarnell::app::RunTarnell(argc, argv);
}
