/*
 * Ties a handle stream to a document, keeping just its pointer.
 */
#include "app/ClippingStream.h"

TClippingStream::TClippingStream(Handle bytes, TDocument* document)
    : CHandleStream_AC(bytes, true), fDocument(document) {}

TClippingStream::~TClippingStream() = default;
