// SPDX-License-Identifier: MIT
// What the tests expect that differs from host to host: the failures they cause, and the texts
// that messages show for them (the system's own: fixed words on POSIX, the message table's on
// Windows).
#pragma once

#include <string>
#include <vector>

#include "host/file_io.h"
#include "tests/support/test_files.h"

// The error of a read on a failing disk, for InjectReadFault.
SystemError FailingDiskError();

// The reason a message gives for: a name that is not there; a folder on the way to a name that
// is not there; a failing disk; a directory where a target is to be written.
std::string MissingFileText();
std::string MissingFolderText();
std::string FailingDiskText();
std::string DirectoryTargetText();

// The standard outputs into which a program's words are lost, which its exit code must say: a
// pipe whose reader has gone and, on POSIX, a closed descriptor. A Windows program started
// without any standard handle has nowhere to write, which is no loss.
std::vector<OutputTo> OutputsThatLoseWords();

// A file open for writing whose every write fails (POSIX: /dev/full; Windows: NUL opened for
// reading only), and the reason a message gives for it.
OpenFile OutputThatFails();
std::string FailedOutputText();
