#pragma once

namespace core {

// Opens the null device on each of standard input, output and error that the process was started
// without. Otherwise the next file opened would take the free number: the log file would become
// standard output and receive the console lines, and a started tool would find its output closed.
// Call it first thing in main, before anything opens a file.
void OpenNullOnClosedStandardDescriptors();

}  // namespace core
