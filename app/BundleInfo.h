// The bundle's information dictionary: the file Info.plist at the top of the program's bundle
// (platform/files/Bundle.h), a property-list text file (app/PropertyList.h) whose root map holds
// the bundle's name (CFBundleName), its short version text (CFBundleShortVersionString) and
// other facts about the program. The build writes it into the bundle.
#pragma once

#include <string>

#include "platform/core/PathForward.h"

constexpr const char* kCFBundleNameKey = "CFBundleName";
constexpr const char* kCFBundleShortVersionStringKey = "CFBundleShortVersionString";

std::filesystem::path GetBundleInfoPath();

// The value of a key of the information dictionary when it is there and is a string (UTF-8 as
// the file holds it). A missing or unreadable file, a missing key or a value of another kind
// (a map, an array) answers false.
bool GetBundleInfoString(const std::string& key, std::string& value);

// Reads the bundle's name and keeps it for the run (the program's display name, and the client
// name of its file dialogs). A missing name, or one that is not a string, is memFullErr.
const std::string& ReadBundleName();
// The name kept by ReadBundleName (empty before).
const std::string& GetBundleName();

// The running version as text ("1.5.9"); empty when the bundle has none.
std::string GetBundleShortVersion();
