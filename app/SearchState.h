// The four on/off settings of a text search, stored in a stream: whole words only, case-sensitive,
// wrap around and search backwards.
// Stored as four bytes in that order, non-zero read as true; subclasses append their own data.
#pragma once

class CStream_AC;

class CSearchState {
 public:
  CSearchState() = default;
  virtual ~CSearchState();
  virtual void ReadFrom(CStream_AC& stream);
  virtual void WriteTo(CStream_AC& stream) const;

  bool fWholeWords = false;
  bool fCaseSensitive = false;
  bool fWrapAround = false;
  bool fBackwards = false;
};
