/*
 * Keeps two constant tables, the analyses and the table kinds they can need, and the linear
 * searches over them. A caller gets an analysis row by position, analysis id or parameter class id
 * and decodes its flags with the row's own accessors; the table kind found there leads on to a
 * file type. Flags 0x39, for instance, give sequence kind 1, batch mode 2 (0x39 >> 2 is 14, low
 * two bits 2) and table kind 3, hence 'Tab7'. The rows never change, so references and pointers to
 * them stay valid and belong to no caller.
 */
#include "analysis/AnalysisRegistry.h"

#include "platform/core/Exceptions.h"

namespace {

// The row for kind k stands at index k - 1. The size is fixed by kTableKindCount: a row too many
// does not compile, but a count raised without a row leaves a zeroed entry at the end.
const TableKindEntry kTableKinds[kTableKindCount] = {
    {1, 'psco', 'Tab9'},
    {2, 'codF', 'Tab5'},
    {3, 'tdsi', 'Tab7'},
    {4, 'tpsi', 'Tab6'},
    {5, 'codM', 'Tab4'},
};

// Entries 38 and 39 share the reference id 23030, entries 46 and 48 share 23038.
const AnalysisRegistryEntry kRegistry[kRegistryEntryCount] = {
    {59, 0x20045, 16106, 16100, 16206, 0x6},  // TAminoSIGNALPArgs
    {58, 0x20044, 16105, 16100, 16205, 0x5},  // TNucleicGRAILArgs
    {57, 0x20043, 16104, 16100, 16204, 0x6},  // TAminoFASTAArgs
    {56, 0x20042, 16103, 16100, 16203, 0x5},  // TNucleicFASTAArgs
    {61, 0x20047, 16108, 16100, 16208, 0x6},  // TAminoBLOCKSArgs
    {60, 0x20046, 16107, 16100, 16207, 0x5},  // TNucleicBLOCKSArgs
    {55, 0x20041, 16102, 16100, 16202, 0x6},  // TAminoBLASTArgs
    {54, 0x20040, 16101, 16100, 16201, 0x5},  // TNucleicBLASTArgs
    {12, 0x20011, 21001, 20000, 23001, 0x16},  // TTransmembraneHeliceArgs
    {38, 0x2002e, 21002, 20008, 23002, 0x25},  // TTestCodeArgs
    {48, 0x20038, 21003, 20000, 23003, 0x16},  // TTemperatureFactorArgs
    {16, 0x20015, 21004, 20000, 23004, 0x16},  // TSurroundingHydroArgs
    {20, 0x20019, 21005, 20000, 23005, 0x16},  // TSurfaceProbabilityArgs
    {11, 0x20010, 21007, 20000, 23007, 0xC16},  // TPeptideWindowArgs
    {19, 0x20018, 21008, 20000, 23008, 0x16},  // TSignalSequenceArgs
    {42, 0x20032, 21006, 20000, 23006, 0x16},  // TSideChainProtrusionArgs
    {46, 0x20036, 21009, 20000, 23009, 0x16},  // TSideFlexibilityArgs
    {21, 0x2001a, 21010, 20001, 23010, 0x5},  // TDnaRestrictionArgs
    {45, 0x20035, 21011, 20000, 23011, 0x16},  // TProteinInteriorArgs
    {28, 0x20021, 21012, 20001, 23012, 0x6},  // TProteinCleavageArgs
    {27, 0x20020, 21013, 20010, 23013, 0x6},  // TPrositeMotifArgs
    {36, 0x20029, 21014, 20003, 23014, 0x6},  // TPhysicalCharacterArgs
    {37, 0x2002a, 21015, 20006, 23015, 0x6},  // TPHPIArgs
    {23, 0x2001c, 21016, 20002, 23016, 0x225},  // TORFArgs
    {17, 0x20016, 21017, 20000, 23017, 0x16},  // TOptimalMatchHydroArgs
    {44, 0x20034, 21018, 20000, 23018, 0x16},  // TBuriedMembraneArgs
    {43, 0x20033, 21019, 20000, 23019, 0x16},  // THydrationPotentialArgs
    {14, 0x20013, 21020, 20000, 23020, 0x16},  // THydrophobicityArgs
    {25, 0x2001e, 21021, 20007, 23021, 0x16},  // THelicalWheelArgs
    {8, 0x2000d, 21022, 20009, 23022, 0x6},  // TGarnierRobsonArgs
    {32, 0x20025, 21023, 20011, 23023, 0x225},  // TGCCodingArgs
    {26, 0x2001f, 21024, 20001, 23024, 0x6},  // TPrositeFindArgs
    {29, 0x20022, 21025, 20001, 23025, 0x6},  // TFindPeptideSequenceArgs
    {30, 0x20023, 21026, 20001, 23026, 0x5},  // TFindDnaSequenceArgs
    {39, 0x2002f, 21027, 20001, 23027, 0x5},  // TFindDnaRepeatsArgs
    {40, 0x20030, 21028, 20001, 23028, 0x6},  // TFindPeptideRepeatsArgs
    {41, 0x20031, 21029, 20001, 23029, 0x5},  // TFindInvertedRepeatsArgs
    {10, 0x2000f, 21030, 20000, 23030, 0x4A},  // TPeptideDotMatrixArgs
    {9, 0x2000e, 21031, 20000, 23030, 0x39},  // TDotMatrixArgs
    {31, 0x20024, 21032, 20004, 23032, 0x25},  // TCodonPreferenceArgs
    {24, 0x2001d, 21033, 20012, 23033, 0x6},  // TChouFasmanArgs
    {7, 0x2000c, 21034, 20000, 23034, 0x5},  // TCompositionArgs
    {1, 0x20004, 21035, 20000, 23035, 0x5},  // TBaseCompositionArgs
    {13, 0x20012, 21036, 20000, 23036, 0x16},  // TAntigenicityArgs
    {2, 0x20005, 21037, 20000, 23037, 0x6},  // TAminoCompositionArgs
    {52, 0x2003e, 21038, 0, 23038, 0x3D},  // TDnaMultipleAlignArgs
    {50, 0x2003b, 21039, 20005, 23039, 0x39},  // TDnaGlobalAlignArgs
    {53, 0x2003f, 21040, 0, 23038, 0x4E},  // TPeptideMultipleAlignArgs
    {51, 0x2003c, 21041, 20005, 23041, 0x4A},  // TPeptideGlobalAlignArgs
    {15, 0x20014, 21042, 20000, 23042, 0x16},  // TAccessibleSurfaceArgs
};

}  // namespace

const AnalysisRegistryEntry& RegistryEntryAt(int32_t index) {
  // Indexes count from 0, while the note above the table counts entries from 1: its entries 38 and
  // 39 are indexes 37 and 38 here.
  Require(index >= 0 && index < kRegistryEntryCount);
  return kRegistry[index];
}

const AnalysisRegistryEntry* FindRegistryEntry(int32_t analysisID) {
  // The loop variable must stay a reference, because its address is returned; a copy would be gone
  // by then. Analysis ids have gaps (there is no 22, for instance), so callers must expect null.
  for (const AnalysisRegistryEntry& entry : kRegistry)
    if (entry.analysisID == analysisID) return &entry;
  return nullptr;
}

// The class id has to be looked up, not computed from the analysis id: the distance between them
// varies, 3 for analysis 1 (0x20004) but 5 for analysis 7 (0x2000c).
const AnalysisRegistryEntry* FindRegistryEntryForArgsClass(int32_t argsClassID) {
  for (const AnalysisRegistryEntry& entry : kRegistry)
    if (entry.argsClassID == argsClassID) return &entry;
  return nullptr;
}

const TableKindEntry& TableKindEntryAt(int32_t index) {
  Require(index >= 0 && index < kTableKindCount);
  return kTableKinds[index];
}

// Expects a kind already decoded by TableKind(), since only the rows' kinds are masked, not the
// argument: 2 gives 'Tab5', while undecoded flags such as 0x25 match no row and give 0.
OSType AnalysisTableKindToFileType(int32_t tableKind) {
  for (const TableKindEntry& entry : kTableKinds)
    if ((entry.tableKind & 0xF) == tableKind) return entry.fileType;
  return 0;
}
