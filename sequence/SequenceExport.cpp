/*
 * Hands a sequence to the text-file appenders, either as an identifier, molecule facts and a
 * residue reader for an interchange format, or by letting the sequence write its own text into the
 * opened stream.
 */
#include "sequence/SequenceExport.h"

#include "platform/core/Streams.h"
#include "sequence/InterchangeFormats.h"
#include "sequence/Sequence.h"

std::string SequenceExportIdentifier(const TSequence& sequence) {
  std::string id = sequence.GetName();
  for (char& c : id) {
    if (c == ' ') c = '_';
  }
  return id;
}

MoleculeFacts SequenceMolecule(const TSequence& sequence) {
  MoleculeFacts molecule;
  // A kind that is neither peptide nor nucleotide leaves molecule.kind at its default.
  if (sequence.GetKind() == kSequenceKindPeptide)
    molecule.kind = MoleculeKind::kProtein;
  else if (sequence.GetKind() == kSequenceKindNucleotide)
    molecule.kind = sequence.IsRNA() ? MoleculeKind::kRNA : MoleculeKind::kDNA;
  molecule.shape = sequence.IsCircular() ? MoleculeShape::kCircular : MoleculeShape::kLinear;
  return molecule;
}

ResidueReader RawResidueReader(TSequence& sequence) {
  // GetResidues takes the buffer and count before the start, so the reader's arguments change
  // order here.
  return [&sequence](int32_t start, int32_t count, uint8_t* out) { sequence.GetResidues(out, count, start, 0); };
}

void ExportSequenceToFile(TSequence& sequence, const FSSpec& file, int32_t formatCode) {
  AppendSequenceToTextFile(file, formatCode, sequence.GetStoredLength(), RawResidueReader(sequence),
                           SequenceExportIdentifier(sequence), SequenceMolecule(sequence));
}

void AppendSequenceText(TSequence& sequence, const FSSpec& file) {
  AppendToTextFile(file, false, [&](CStream_AC& stream, bool) { sequence.ExportText(stream); });
}
