// How a text came from an earlier state of itself (its base) through insertions, removals and
// characters written over: the text as pieces in order, each either a run of the base kept as it
// was (by its base offset) or characters new since. It tells a store that holds the base what to
// do to hold the text: move each kept run to its place and write the new pieces, work that grows
// with the edits rather than with the text (a residue typed into a genome's middle is one new
// piece between two kept runs, and that residue taken back again is the base alone).
//
// A map knows the text's history only while it is told of every edit; one that was never reset,
// was forgotten, or was told of an edit that does not fit the text it knows (or of so many
// scattered edits that it would hold more than kMaxPieces pieces) knows nothing, and the caller
// then compares the whole text with the base instead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CTextChangeMap {
 public:
  struct Piece {
    int32_t length = 0;
    int32_t base = -1;  // the base offset of a kept run; -1 for new characters
    bool operator==(const Piece&) const = default;
  };
  static constexpr size_t kMaxPieces = 1024;

  // The text is its base of the length (known from now on), or nothing is known of it.
  void Reset(int32_t baseLength);
  void Forget();
  bool IsKnown() const { return fKnown; }
  // Known, and the text is its base.
  bool IsUnchanged() const;
  int32_t GetBaseLength() const { return fBaseLength; }
  int32_t GetLength() const { return fLength; }
  const std::vector<Piece>& GetPieces() const { return fPieces; }

  // count characters inserted at the offset, removed from it, or written over from it.
  void Inserted(int32_t offset, int32_t count);
  void Removed(int32_t offset, int32_t count);
  void Written(int32_t offset, int32_t count);

 private:
  // The index of the piece that starts at the offset (the piece count at the end), splitting the
  // piece the offset falls inside.
  size_t SplitAt(int32_t offset);
  // Joins the piece at the index with the one after it when they continue each other: two new
  // pieces, or two kept runs that lie side by side in the base.
  void JoinWithNext(size_t index);
  // Forgets when the pieces grew past their limit.
  void CheckSize();

  bool fKnown = false;
  int32_t fBaseLength = 0;
  int32_t fLength = 0;
  std::vector<Piece> fPieces;
};
