/*
 * Turns storage failures into thrown exceptions whose message number packs string list 27100 in
 * the high half and the item below.
 */
#include "app/StorageErrors.h"

#include "platform/core/Exceptions.h"

void FailDamagedDocument(std::string detail) {
  ThrowCException(badFileFormat, StorageMessageNumber(kMsgDocumentDamaged), std::move(detail));
}

void FailFileCutShort(std::string detail, bool savesWholeParts) {
  // With savesWholeParts, item 14 becomes 14 + 8 = 22.
  ThrowCException(eofErr, StorageMessageNumber(SpoiledFileMessage(kMsgFileCutShort, savesWholeParts)), std::move(detail));
}

void FailStorageLimit(StorageMessage item, std::string detail) {
  ThrowCException(paramErr, StorageMessageNumber(item), std::move(detail));
}

void FailFigureNotStored() { ThrowCException(paramErr, StorageMessageNumber(kMsgFigureNotStored)); }
