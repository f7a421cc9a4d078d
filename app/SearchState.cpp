/*
 * Reads and writes the four search switches back to back, with no tag or count, so ReadFrom must
 * take them in WriteTo's order.
 */
#include "app/SearchState.h"

#include "platform/core/Streams.h"

CSearchState::~CSearchState() = default;

void CSearchState::ReadFrom(CStream_AC& stream) {
  fWholeWords = stream.ReadBoolean();
  fCaseSensitive = stream.ReadBoolean();
  fWrapAround = stream.ReadBoolean();
  fBackwards = stream.ReadBoolean();
}

void CSearchState::WriteTo(CStream_AC& stream) const {
  stream.WriteBoolean(fWholeWords);
  stream.WriteBoolean(fCaseSensitive);
  stream.WriteBoolean(fWrapAround);
  stream.WriteBoolean(fBackwards);
}
