/*
 * Follows the edits of a text as a list of pieces whose lengths add up to fLength. Inserted and
 * Removed split the list at the edit's edges, change it, rejoin neighbours that continue each
 * other and then check the limit. An edit that does not fit makes the map unknown, and further
 * edits are ignored until the next Reset.
 */
#include "sequence/TextChangeMap.h"

#include <cstddef>

void CTextChangeMap::Reset(int32_t baseLength) {
  fKnown = baseLength >= 0;
  fBaseLength = fLength = fKnown ? baseLength : 0;
  fPieces.clear();
  if (fKnown && baseLength > 0) fPieces.push_back(Piece{baseLength, 0});
}

void CTextChangeMap::Forget() {
  fKnown = false;
  fBaseLength = fLength = 0;
  fPieces.clear();
  fPieces.shrink_to_fit();
}

bool CTextChangeMap::IsUnchanged() const {
  if (!fKnown || fLength != fBaseLength) return false;
  return fPieces.empty() || (fPieces.size() == 1 && fPieces[0].base == 0);
}

size_t CTextChangeMap::SplitAt(int32_t offset) {
  int32_t start = 0;
  for (size_t i = 0; i < fPieces.size(); ++i) {
    Piece& piece = fPieces[i];
    if (offset == start) return i;
    if (offset < start + piece.length) {
      const int32_t before = offset - start;
      Piece after{piece.length - before, piece.base < 0 ? -1 : piece.base + before};
      // Shortened before the insertion, which may move the vector's storage and leave the
      // reference dangling.
      piece.length = before;
      fPieces.insert(fPieces.begin() + std::ptrdiff_t(i) + 1, after);
      return i + 1;
    }
    start += piece.length;
  }
  return fPieces.size();
}

void CTextChangeMap::JoinWithNext(size_t index) {
  if (index + 1 >= fPieces.size()) return;
  Piece& piece = fPieces[index];
  const Piece& next = fPieces[index + 1];
  const bool bothNew = piece.base < 0 && next.base < 0;
  const bool sideBySide = piece.base >= 0 && next.base == piece.base + piece.length;
  if (!bothNew && !sideBySide) return;
  piece.length += next.length;
  fPieces.erase(fPieces.begin() + std::ptrdiff_t(index) + 1);
}

void CTextChangeMap::CheckSize() {
  if (fPieces.size() > kMaxPieces) Forget();
}

void CTextChangeMap::Inserted(int32_t offset, int32_t count) {
  if (!fKnown || count <= 0) return;
  // Compared by subtraction, so that fLength + count cannot overflow.
  if (offset < 0 || offset > fLength || count > INT32_MAX - fLength) {
    Forget();
    return;
  }
  const size_t at = SplitAt(offset);
  fPieces.insert(fPieces.begin() + std::ptrdiff_t(at), Piece{count, -1});
  fLength += count;
  // The later pair goes first: joining at - 1 first would shift the indexes.
  JoinWithNext(at);
  if (at > 0) JoinWithNext(at - 1);
  CheckSize();
}

void CTextChangeMap::Removed(int32_t offset, int32_t count) {
  if (!fKnown || count <= 0) return;
  if (offset < 0 || count > fLength - offset) {
    Forget();
    return;
  }
  const size_t first = SplitAt(offset);
  // Splitting further on leaves first valid. Taking back one character typed at 4 into a base of
  // 10 erases piece 1, and the runs {4, 0} and {6, 4} join into {10, 0}.
  const size_t end = SplitAt(offset + count);
  fPieces.erase(fPieces.begin() + std::ptrdiff_t(first), fPieces.begin() + std::ptrdiff_t(end));
  fLength -= count;
  if (first > 0) JoinWithNext(first - 1);
  CheckSize();
}

void CTextChangeMap::Written(int32_t offset, int32_t count) {
  // Characters written over are the old ones removed and new ones put in their place; a range
  // that does not fit makes the removal forget the map, and the insertion then does nothing.
  Removed(offset, count);
  Inserted(offset, count);
}
