// SPDX-License-Identifier: MIT
#pragma once

// How ksw560m-cli ends, for the scripts that run it. The numbers are part of
// its documented interface (the manual page, the user guide): never change one.
namespace exitcode {
enum Code {
    Done = 0,          // the command did what it was asked
    CheckFailed = 1,   // the controller refused, a read-back differed, a wrong access code, a refusal at the prompt
    Usage = 2,         // the command line (or a file it names) cannot be used
    NoPort = 3,        // no port opens, or the port failed under the command
    NoReply = 4,       // the controller did not answer within its reply windows
    LineGarbled = 5,   // something came, but not the controller's answer (bad CRC, wrong length, wrong echo)
    Interrupted = 130, // Ctrl-C (or SIGTERM) ended a command that had not finished, between two exchanges
};
} // namespace exitcode
