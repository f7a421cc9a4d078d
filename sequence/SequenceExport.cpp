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

std::vector<uint8_t> RawResiduesOf(TSequence& sequence) {
  CMemoryStream_AC residues(true);
  residues.Bytes().reserve(size_t(sequence.GetStoredLength()));
  sequence.ExportResidues(residues);
  return std::move(residues.Bytes());
}

void ExportSequenceToFile(TSequence& sequence, const FSSpec& file, int32_t formatCode) {
  const std::vector<uint8_t> residues = RawResiduesOf(sequence);
  AppendSequenceToTextFile(file, formatCode, residues.data(), int32_t(residues.size()),
                           SequenceExportIdentifier(sequence));
}

void AppendSequenceText(TSequence& sequence, const FSSpec& file) {
  AppendToTextFile(file, false, [&](CStream_AC& stream, bool) { sequence.ExportText(stream); });
}
