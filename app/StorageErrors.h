// Failures of the document store: a damaged or hostile document file, and the limits of the stored
// format (16-bit stream ids and block counts, 32-bit file offsets). Each failure carries a message
// of string list 27100 so that the user reads what went wrong instead of a bare error number.
// Messages that name the document (^0) are thrown with its name as the failure's detail.
#pragma once

#include <cstdint>
#include <string>

#include "platform/core/Types.h"

constexpr int16_t kStorageMessagesID = 27100;

enum StorageMessage : int16_t {
  kMsgDocumentDamaged = 1,      // a part of the document cannot be found or does not fit its file
  kMsgStreamTooLong = 2,        // a stream would need more than 65,535 blocks
  kMsgTooManyStreams = 3,       // no stream id is left
  kMsgDocumentTooLarge = 4,     // a file offset would pass 2 GB
  kMsgNotBlockStreamFile = 5,   // the file is too short to be a document of this kind
  kMsgChangeNotMade = 6,        // a change of ^0 failed (the disk is full) and was taken back whole
  kMsgSaveNotMade = 7,          // the content could not go into the storage for a save
  kMsgTypedResiduesKept = 8,    // residues typed as text could not go back into the storage
  kMsgFigureNotStored = 9,      // a figure of no kind that can be stored: the save is not made
  kMsgTypedResiduesLost = 10,   // residues typed as text could not be stored as their window closed
  kMsgRevertNotMade = 11,       // ^0 was not reverted (its file unread, or the disk refused): nothing changed
  kMsgRevertDamaged = 12,       // ^0 was not reverted: its saved version is damaged; nothing changed
  kMsgSaveNotMadeNamed = 13,    // ^0 could not be saved: no file was made or changed
  kMsgFileCutShort = 14,        // ^0, the document's file, lost blocks the document still reads from it
  kMsgRevertFileCut = 15,       // ^0 was not reverted: its file was cut short and what lay there is lost
  kMsgFileChanged = 16,         // another program wrote into ^0, the document's file: what lay there is lost
  kMsgRevertFileChanged = 17,   // ^0 was not reverted: its file was changed into one that cannot be read
  kMsgAlignmentNotFinished = 18,  // the rows an alignment run wrote into ^0 stay, but its Align command failed
  kMsgRevertedToChangedFile = 19,  // ^0 was reverted to its file as another program changed it
  kMsgSavedWithoutRows = 20,    // ^0 was saved without the rows ^1, whose residues in ^2 another program spoiled
  kMsgSavedNotReadBack = 21,    // ^0 was written by Save As, but the document could not be read back from it
  // 22 to 25: messages 14 to 17 for a document whose Save As keeps every part still whole.
  kMsgAlignmentNotMade = 26,    // the alignment run of ^0 failed before it wrote a row: nothing changed
  kMsgSavedWithoutFigures = 27,  // ^0 was saved without the figures ^1, whose data in ^2 another program spoiled
  kMsgComputedRowsBehind = 28,  // the computed rows of ^0 could not catch up with its sequences: the document is as it was
};

// The message telling that another program cut short or wrote into the document's file (one of
// kMsgFileCutShort to kMsgRevertFileChanged): for a document that can save what is still whole
// into a new file, the one that says Save As does so.
constexpr StorageMessage SpoiledFileMessage(StorageMessage item, bool savesWholeParts) {
  return savesWholeParts ? StorageMessage(item + 8) : item;
}

constexpr int32_t StorageMessageNumber(StorageMessage item) {
  return (int32_t(kStorageMessagesID) << 16) | int32_t(item);
}

// Throws badFileFormat with the damaged-document message; detail says what was found wrong.
[[noreturn]] void FailDamagedDocument(std::string detail);
// Throws paramErr with the message that a figure cannot be stored (a save is then not made).
[[noreturn]] void FailFigureNotStored();
// Throws eofErr with the message that the document's file was cut short (detail: its name).
[[noreturn]] void FailFileCutShort(std::string detail, bool savesWholeParts = false);
// Throws paramErr with one of the format-limit messages.
[[noreturn]] void FailStorageLimit(StorageMessage item, std::string detail = {});
