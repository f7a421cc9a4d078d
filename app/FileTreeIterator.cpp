/*
 * Walks a folder tree with an explicit stack instead of recursion. First looks up the root and
 * pushes it when it is a folder; Next advances the top entry's index until a file is accepted or
 * the stack is empty.
 */
#include "app/FileTreeIterator.h"

#include <algorithm>

#include "platform/core/Exceptions.h"

CFileTreeIterator::CFileTreeIterator(const FSSpec& root, int16_t depthLimit)
    : fRoot(root), fDepthLimit(std::clamp<int16_t>(depthLimit, 1, kMaxDepth)) {
  First();
}

CFileTreeIterator::~CFileTreeIterator() = default;

bool CFileTreeIterator::Accept(const CatalogInfo&) { return true; }

FSSpec CFileTreeIterator::First() {
  fTop = -1;
  fCurrent = FSSpec{};
  OSErr err = GetCatInfoOfSpec(fRoot, fInfo);
  if (err != noErr) ThrowCException(err);
  if (fInfo.attributes & kioFlAttribDirMask) {
    fTop = 0;
    fStack[0] = FolderEntry{fInfo.dirID, 0};
    return Next();
  }
  // A root that is a file leaves the stack empty, so a following Next ends the walk.
  if (Accept(fInfo)) fCurrent = fRoot;
  return fCurrent;
}

FSSpec CFileTreeIterator::Next() {
  fCurrent = FSSpec{};
  while (fTop >= 0) {
    FolderEntry& top = fStack[fTop];
    // Catalogue indexes start at 1, so a new entry holds 0.
    ++top.index;
    OSErr err = GetCatInfo(fRoot.vRefNum, top.dirID, Str255(), top.index, fInfo);
    if (err == fnfErr) {
      // The parent's entry kept its index, so the walk resumes just after this folder.
      --fTop;  // the folder is done
      continue;
    }
    if (err != noErr) ThrowCException(err);
    if (fInfo.attributes & kioFlAttribDirMask) {
      // Entered only within the depth limit.
      if (fTop + 1 < fDepthLimit) {
        ++fTop;
        fStack[fTop] = FolderEntry{fInfo.dirID, 0};
      }
      continue;
    }
    if (Accept(fInfo)) {
      fCurrent.vRefNum = fRoot.vRefNum;
      fCurrent.parID = top.dirID;
      fCurrent.name = fInfo.name;
      fCurrent.nativeName = fInfo.nativeName;
      return fCurrent;
    }
  }
  return fCurrent;
}
