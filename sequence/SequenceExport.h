// Writing one sequence into a text file: appended in another program's interchange format, or
// appended in this program's own tagged text form. Every failure is thrown; nothing is reported
// as written that was not.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/files/Files.h"
#include "sequence/InterchangeFormats.h"

class TSequence;

// The identifier the interchange writers take: the sequence's name with every blank as '_'.
std::string SequenceExportIdentifier(const TSequence& sequence);
// The molecule as the interchange headers state it: DNA, RNA or protein by the sequence's kind and
// type, circular for a circular nucleotide sequence, else linear; dated today.
MoleculeFacts SequenceMolecule(const TSequence& sequence);
// Reads the stored bytes of the residues, gaps included, in pieces (the sequence must hold its
// residues and outlive the reader).
ResidueReader RawResidueReader(TSequence& sequence);

// Appends the sequence in the interchange format of the sequence-file format code (3 to 12) to
// the file, which is made when missing.
void ExportSequenceToFile(TSequence& sequence, const FSSpec& file, int32_t formatCode);
// Appends the sequence's tagged text form to the end of an existing file. A write that fails
// part-way leaves the file as long as it was before.
void AppendSequenceText(TSequence& sequence, const FSSpec& file);
