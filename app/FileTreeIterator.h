// A depth-first walk over the files of a folder tree, down to a depth limit; a subclass decides
// which files the walk returns.
//
// The walk goes through the catalogue by index, so items come in the catalogue's order (the byte
// order of their names) and a sub-folder is finished before the next item of its parent. Folders
// are never returned; a folder deeper than the limit is skipped without being entered (a limit
// of 1 returns the files lying directly in the root folder). A root that is a file returns that
// file once, when accepted. First and Next answer the file found, or a spec with an empty name
// when the walk is over. Catalogue errors other than the end of a folder (fnfErr) are thrown as
// CException_AC with the file system's code; the position is then undefined.
//
// The constructor starts the walk with First, which reaches only this class's Accept: a subclass
// with its own filter calls First again at the end of its constructor.
#pragma once

#include <cstdint>

#include "platform/files/Files.h"

class CFileTreeIterator {
 public:
  static constexpr int16_t kMaxDepth = 32;

  // The depth limit is clamped to 1 .. 32.
  CFileTreeIterator(const FSSpec& root, int16_t depthLimit);
  virtual ~CFileTreeIterator();
  CFileTreeIterator(const CFileTreeIterator&) = delete;
  CFileTreeIterator& operator=(const CFileTreeIterator&) = delete;

  // Starts the walk again from the root.
  FSSpec First();
  // The file after the current one.
  FSSpec Next();
  // The file found last (empty name: none).
  const FSSpec& GetCurrent() const { return fCurrent; }
  bool IsDone() const { return fCurrent.name.empty(); }
  int16_t GetDepthLimit() const { return fDepthLimit; }

  // Whether a file is returned; the base takes every file.
  virtual bool Accept(const CatalogInfo& info);

 private:
  struct FolderEntry {
    int32_t dirID;
    int16_t index;  // the last item visited in the folder
  };

  FSSpec fRoot;
  FSSpec fCurrent;
  int16_t fDepthLimit;
  CatalogInfo fInfo;  // the lookups' parameter block
  FolderEntry fStack[kMaxDepth];
  int16_t fTop = -1;  // the top entry's index; -1 when the stack is empty
};
