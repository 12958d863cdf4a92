// How an operation ended, in the three kinds both front ends tell apart: done, refused (the
// input is not supported or a request cannot be met), or a file that cannot be read or written.
// tarnell-cli turns each kind into its exit status (app/cli/cli.h); the window into its message.
#pragma once

namespace tarnell::ops {

enum class Outcome {
    Done,
    Refused,         // not a supported image, a field the image does not hold, a value out of range, ...
    CannotRead,      // an input file that cannot be opened or read
    CannotWrite,     // an output file that cannot be written
};

}  // namespace tarnell::ops
