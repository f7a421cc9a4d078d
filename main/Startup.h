// The program's entry: brings the framework up, opens the program's resources, makes the
// preferences file and the data-folder registry, registers the classes of every unit of the
// program in a fixed order, makes the application object and runs its event loop, then tears
// the run-long objects down.
//
// Arguments: files to open; "--start-and-quit" starts the program as usual and quits as soon as
// its event loop runs (an installation's check that the program starts).
//
// One copy runs per user, as with other desktop programs: a start without options (the desktop
// opening documents with the program, or starting it again) that finds a copy running hands that
// copy its files, which it opens as File > Open does, brings it to the front and ends with status
// 0. A start with options (--start-and-quit, the window system's own) keeps its own process, as
// does a start beside a copy that does not answer.
//
// Exit status: 0 after a run (also when the application's services could not be set up and the
// loop was skipped); 1 when the start-up failed, after alert 143 (error memFullErr: no memory, or
// a bundle without a name) or alert 144 (anything else: a missing views resource file, a folder
// that cannot be made). When even the window system could not be started, a beep and a line on
// standard error stand in for the alert.
#pragma once

#include <string>
#include <vector>

#include "platform/core/PathForward.h"

constexpr short kStartupMemoryAlert = 143;
constexpr short kStartupFailureAlert = 144;
constexpr const char* kViewsResourceFileName = "QuillonViews.rsrc";
// The name of the program's desktop entry (quillon.desktop) without its extension.
constexpr const char* kDesktopEntryName = "quillon";
constexpr const char* kStartAndQuitOption = "--start-and-quit";

// Runs the program. Arguments after the program's name are files to open once the loop runs.
// The entry (Entry.cpp, library ql_main) is the part that brings the window system up; the steps
// below (Startup.cpp, library ql_program) need no window system.
int RunQuillon(int argc, char** argv);

// The start-up steps, in order, for the entry and its tests.
// A write that would take a file past the process's file-size limit (ulimit -f) fails with an
// error the program reports, instead of its signal ending the program with the user's unsaved
// work.
void ReportWritesPastTheFileSizeLimit();
// Memory a command frees is kept for the next: blocks up to 32 MB come from the heap and up to
// 64 MB of freed heap stays with the process (what the C library settles on by itself only after
// the first large block it frees), so that how long a command takes does not depend on whether
// an earlier one happened to free a large block.
void KeepFreedMemoryForReuse();
// Reads the bundle's name (memFullErr when it has none).
void ReadProgramBundleName();
// The image files of the program's icon in the bundle (Resources/icons/quillon-<size>.png) that
// are there, smallest first.
std::vector<std::string> ProgramIconFiles();
// Whether the arguments ask to quit once started (before a "--", after which all are files).
bool AsksToQuitOnceStarted(int argc, char** argv);
// Whether the start keeps a process of its own rather than handing its files to a running copy:
// when its arguments hold an option (before a "--").
bool KeepsItsOwnProcess(int argc, char** argv);
// The files of the command line as absolute paths, relative ones taken from the working folder.
std::vector<std::filesystem::path> CommandLineFiles(int argc, char** argv);
// Opens the views resource file of the bundle's resources folder read-only and makes it the
// current resource file; a missing folder or file throws fnfErr naming it.
void OpenViewsResourceFile();
// The class registration of every unit of the program, in the program's order.
void RegisterProgramClasses();
