// Operations on folder specifications shared by the data-folder registry, the application and the
// sequence-file readers. They answer the file system's error numbers instead of throwing.
#pragma once

#include "platform/files/Files.h"

// The colon-separated path of the FSSpec: the names of its folder and of every folder above it up
// to the volume's root, each followed by ':', then the FSSpec's own name (every joining cut at 255
// characters). Answers the error of the last catalogue lookup, noErr after reaching the root.
OSErr GetFolderPathName(const FSSpec& spec, Str255& path);
// Where the FSSpec's item is as the user knows it on this system, for showing: its absolute path
// ("/home/ann/plasmids"), in Mac OS Roman. A path longer than 255 characters keeps its end, after
// an ellipsis. dirNFErr for an unknown folder id, nsvErr for another volume (path then empty).
OSErr GetDisplayPathName(const FSSpec& spec, Str255& path);
// A colon-separated folder path as GetFolderPathName makes and documents store it ("volume:folder:
// ...:") in the form GetDisplayPathName shows ("/folder/.../"): the volume's name goes and each
// colon becomes a slash. A text without a colon is answered as it is.
Str255 DisplayPathOfFolderPath(const Str255& folderPath);
// The default volume and folder (the process's working folder), with an empty name.
OSErr GetDefaultFolderSpec(FSSpec& spec);
// Makes the folder that holds the FSSpec's item the working folder when it is not already; answers
// chdir's result (0 or -1), 0 when nothing changed. An item that does not exist is thrown
// (CException_AC with fnfErr).
int SetWorkingDirectoryFromSpec(const FSSpec& spec);
// Whether the FSSpec names an existing folder (false with the lookup's error otherwise).
OSErr IsFolderSpec(const FSSpec& spec, bool& isFolder);
// Moves the FSSpec into the folder it names and gives it the name: fnfErr (spec unchanged) when it
// names a file; a lookup error as it comes.
OSErr DescendIntoFolder(FSSpec& spec, const Str255& name);
// Moves the FSSpec's folder up one level, keeping its name.
OSErr AscendToParentFolder(FSSpec& spec);
// Same volume and folder, and names equal with case ignored and diacritical marks significant.
bool EqualFolderSpecs(const FSSpec& a, const FSSpec& b);
