#pragma once
// Standard input, output and error as the program finds them at start.

// Opens /dev/null in place of each of descriptors 0, 1 and 2 that is
// closed, before any file is opened, so that no log, lock or configuration
// takes one of those numbers and no message or output lands in a data file.
// It is opened for reading only: a write to a standard output or error that
// was closed still fails (EBADF), as it did, and a closed standard output
// still ends the command's output with its runtime error. /dev/null that
// cannot be opened ends the program with its runtime error.
void guardStandardStreams();
