#include "app/SearchState.h"

#include "platform/core/Streams.h"

CSearchState::~CSearchState() = default;

void CSearchState::ReadFrom(CStream_AC& stream) {
  fFirstFlag = stream.ReadBoolean();
  fCaseSensitive = stream.ReadBoolean();
  fWrapAround = stream.ReadBoolean();
  fBackwards = stream.ReadBoolean();
}

void CSearchState::WriteTo(CStream_AC& stream) const {
  stream.WriteBoolean(fFirstFlag);
  stream.WriteBoolean(fCaseSensitive);
  stream.WriteBoolean(fWrapAround);
  stream.WriteBoolean(fBackwards);
}
