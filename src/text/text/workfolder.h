#pragma once

// The working folder by its path.
//
// A process stands in a folder, not in a path: a working folder removed while the program runs
// stays removed for it, even once a folder of the same name has been made again or the stick it
// was on has been plugged in again, and "report.txt" could never again be made there. So the
// folder's path is remembered while the folder is there, and a report step that finds it gone
// looks for it again by that path. "report.txt" is still the name relative to the working
// folder: a folder that is there is never left.

#include <string>

namespace tul::text {

// Whether the process stands in its working folder.
enum class WorkingFolderState {
    There,  // it stands in a folder that is there (or the system cannot tell, and it stays)
    Gone,   // its folder was removed, and nothing is at the remembered path (or none is known)
};

// Remembers the path of the folder the process stands in now; where it stands in none (removed,
// or one the system cannot name), no path is known from now on. Called once at start-up.
void RememberWorkingFolder();

// At the start of each report step: where the folder the process stands in is there, remembers
// its path (it may have been renamed); where it was removed, makes the folder at the remembered
// path, if there is one now, the working folder.
WorkingFolderState ReturnToWorkingFolder();

// The working folder's path as last remembered, in the system's notation and UTF-8 (on POSIX the
// bytes of the path as they are); empty where none is known. Any length: a path longer than the
// system's PATH_MAX is named whole.
std::string WorkingFolderPath();

}  // namespace tul::text
