// The analyses the program offers: a fixed list of 50 entries, each tying an analysis id to the
// stream class of its parameters, the resource ids of its settings item ('CPin'), default style
// sheet and literature reference, and its flags: bits 0-1 the sequence kind (1 DNA, 2 protein),
// bits 2-3 the batch mode (1 each sequence, 2 pairs, 3 all together), bits 4-7 the kind of table
// it needs (0 none, 1-5); bits 9-11 are carried for the parameters' own use. Lookups scan from
// the first entry and take the first match.
//
// Beside it, the table kinds: 1 peptide scoring ('psco', 'Tab9'), 2 codon frequency ('codF',
// 'Tab5'), 3 DNA similarity ('tdsi', 'Tab7'), 4 peptide similarity ('tpsi', 'Tab6'), 5 codon map
// ('codM', 'Tab4').
#pragma once

#include <cstdint>

#include "platform/core/Types.h"

struct AnalysisRegistryEntry {
  int32_t analysisID;
  int32_t argsClassID;
  int16_t panelItemID;
  int16_t defaultStyleSheetID;
  int16_t auxiliaryID;
  int16_t flags;

  int32_t SequenceKind() const { return flags & 0x3; }
  int32_t BatchMode() const { return (flags >> 2) & 0x3; }
  int32_t TableKind() const { return (flags >> 4) & 0xF; }
};

enum : int32_t { kBatchEachSequence = 1, kBatchPairs = 2, kBatchAllTogether = 3 };
enum : int32_t { kDNAAnalysis = 1, kProteinAnalysis = 2 };

constexpr int32_t kRegistryEntryCount = 50;
// The entries in their fixed order (index 0 to 49).
const AnalysisRegistryEntry& RegistryEntryAt(int32_t index);
// The first entry with the analysis id, or null.
const AnalysisRegistryEntry* FindRegistryEntry(int32_t analysisID);
// The first entry whose parameters have the class id, or null.
const AnalysisRegistryEntry* FindRegistryEntryForArgsClass(int32_t argsClassID);

struct TableKindEntry {
  int32_t tableKind;
  int32_t tableClassID;
  OSType fileType;
};
constexpr int32_t kTableKindCount = 5;
const TableKindEntry& TableKindEntryAt(int32_t index);  // index 0 to 4
// The file type of a table kind (compared with the low 4 bits of the entries' kinds); 0 for none.
OSType AnalysisTableKindToFileType(int32_t tableKind);
