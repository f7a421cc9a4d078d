// The stream of clipboard and drag data: a handle stream with the big-endian filter, tied to the
// view document whose views are copied, pasted or dragged. It is self-contained: objects written
// to it carry their bulky data (residues, data sets) inline, because no document's block streams
// travel with the clipboard. Writers begin with WriteCurrentVersionStamp, readers check it with
// ReadCurrentVersionStamp.
#pragma once

#include "platform/core/Streams.h"

class TClippingStream : public CHandleStream_AC, public MStreamInfo {
 public:
  // The handle stays the caller's.
  TClippingStream(Handle bytes, TDocument* document);
  ~TClippingStream() override;

  bool IsSelfContained() const override { return true; }
  TDocument* GetDocument() const override { return fDocument; }

 private:
  TDocument* fDocument;
};
