#include "app/startup.h"

int main(int argc, char** argv) { return tarnell::app::RunTarnell(argc, argv); }
