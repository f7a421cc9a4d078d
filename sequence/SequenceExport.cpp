#include "sequence/SequenceExport.h"

#include "platform/core/Streams.h"
#include "platform/files/File.h"
#include "platform/files/FileStream.h"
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
  TFile target('TEXT', kApplicationSignature);
  FailFileError(target.Specify(file), PathOfSpec(file));
  target.SetPermissions(fsRdWrPerm);
  FailFileError(target.OpenFile(), target);
  int64_t length = -1;
  try {
    int64_t end = 0;
    FailFileError(target.GetDataLength(end), target);
    length = end;
    FailFileError(target.SetDataMark(length), target);
    FileStream stream(&target);
    sequence.ExportText(stream);
    stream.Flush();
  } catch (...) {
    // The text written so far is cut off again, so that the file holds no broken record.
    if (length >= 0) target.SetDataLength(length);
    target.CloseFile();
    throw;
  }
  FailFileError(target.CloseFile(), target);
}
