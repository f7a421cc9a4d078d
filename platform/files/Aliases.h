// References to files, kept where the program stores an alias record.
//
// A reference holds the target's absolute path, its path relative to the folder of the file that
// refers to it (when one was given), its name and whether it is a folder. Resolving tries the
// absolute path, then the relative one, so that a document moved together with the files it
// names still finds them; wasChanged then tells the caller to update the stored record.
//
// Stored layout (big-endian), held in a Handle:
//   OSType 'QRef', uint16 record size, uint16 layout version (1), uint8 flags (1: folder),
//   uint8 0, uint16 length + bytes of the absolute path (UTF-8), uint16 length + bytes of the
//   relative path (UTF-8, empty for none), uint8 length + bytes of the name (Mac OS Roman).
#pragma once

#include <string>

#include "platform/core/Handles.h"
#include "platform/core/PathForward.h"
#include "platform/files/Files.h"

using AliasHandle = Handle;

constexpr OSType kFileReferenceSignature = 'QRef';

struct CFileReference {
  std::string absolutePath;  // bytes on disk
  std::string relativePath;  // from the referring file's folder; empty for none
  Str255 name;               // Mac OS Roman
  bool isFolder = false;

  std::string Encode() const;
  // paramErr when the bytes are not a well-formed reference.
  static OSErr Decode(const std::string& bytes, CFileReference& reference);
};

// Making. NewAlias records the path relative to fromFile's folder too (fromFile may be null);
// NewAliasMinimal only the absolute path. The target must exist (fnfErr otherwise).
OSErr NewAlias(const FSSpec* fromFile, const FSSpec& target, AliasHandle* alias);
OSErr NewAliasMinimal(const FSSpec& target, AliasHandle* alias);
// The target's spec, or fnfErr when neither path leads to an existing item (paramErr for a
// damaged record). wasChanged is set when the target was found elsewhere than recorded.
OSErr ResolveAlias(const FSSpec* fromFile, AliasHandle alias, FSSpec& target, bool& wasChanged);
// Rewrites the record for a new target; wasChanged tells whether its bytes changed.
OSErr UpdateAlias(const FSSpec* fromFile, const FSSpec& target, AliasHandle alias, bool& wasChanged);

// What a record says without resolving it: asiAliasName the target's name, asiVolumeName the
// volume's name, asiParentName (1) and up the names of the folders above it, innermost first.
enum : int16_t { asiVolumeName = -1, asiAliasName = 0, asiParentName = 1 };
OSErr GetAliasInfo(AliasHandle alias, int16_t index, Str255& text);
