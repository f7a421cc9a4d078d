// Sequence documents: the whole file opened as a DNA and as a protein document (block store,
// tree, alignment settings, format, layout), and the stored records alone as a document's stream
// holds them: the format, the editor layout in its current and old forms, and the alignment
// settings (with their analysis run) as current and older streams hold them. What a document accepted must save (a save
// that fails is a fault) and open again; a format read must lay lines out; a record read must be written and read back the same.
// The kind of document the bytes hold is told from them, as Open tells it for a file that lost its
// stored kind; a document saved is told to be a sequence document (a DNA document of sequences, a
// DNA one).
#include <memory>
#include <string>
#include <vector>

#include "analysis/Analysis.h"
#include "app/BlockStreamDocument.h"
#include "app/DocumentKinds.h"
#include "app/VersionStamp.h"
#include "fuzz/FuzzSupport.h"
#include "platform/core/Streams.h"
#include "platform/files/File.h"
#include "platform/files/Files.h"
#include "sequence/BlockDocumentSequenceHost.h"
#include "sequence/Sequence.h"
#include "sequence/SequenceTree.h"
#include "sequence_editor/AlignmentInfo.h"
#include "sequence_editor/EditorLayout.h"
#include "sequence_editor/SequenceDocument.h"
#include "sequence_editor/SequenceFormat.h"

using namespace quillon::fuzz;

namespace {

void Check(bool holds) {
  if (!holds) __builtin_trap();
}

std::unique_ptr<TSequenceDocument> OpenDocument(const std::string& path, int32_t kind) {
  auto* file = new TFile(kind == kDNASequenceDocument ? 'SeqD' : 'SeqP', kApplicationSignature);
  FailOSErr(file->SpecifyPath(path));
  auto document = std::make_unique<TSequenceDocument>(file, kind);
  document->Open();
  return document;
}

DocumentKind KindOfContent(const std::string& path);

void ReadEverySequence(TSequenceTree& tree) {
  std::vector<uint8_t> residues;
  for (int32_t i = 1; i <= tree.GetCount(); ++i) {
    TSequence* sequence = tree.SequenceAt(i);
    (void)sequence->GetName();
    const int32_t length = sequence->GetLength(kLockAnalysis);
    residues.assign(size_t(length > 0 ? length : 0) + 1, 0);
    if (length > 0) sequence->GetResidues(residues.data(), length, 0, kLockAnalysis);
  }
}

void CheckFormat(const TSequenceFormat& format) {
  Check(format.groupSize >= 1 && format.residuesPerLine >= format.groupSize);
  Check(format.lineWidth > 0 && format.lineHeight > 0);
}

// A document file: opened, every sequence read, saved elsewhere and opened again with as many
// sequences.
void ReadDocumentFile(const std::string& path, int32_t kind) {
  int32_t count = 0;
  const std::string copy = path + ".saved";
  {
    std::unique_ptr<TSequenceDocument> document = OpenDocument(path, kind);
    ReadEverySequence(document->GetTree());
    CheckFormat(*document->GetSequenceFormat());
    count = document->GetTree().GetCount();
    // What a document holds once it opened can always be written to a new file.
    try {
      document->SaveAs(SpecFromPath(copy));
    } catch (const CException_AC&) {
      Check(false);
    }
  }
  try {
    std::unique_ptr<TSequenceDocument> again = OpenDocument(copy, kind);
    ReadEverySequence(again->GetTree());
    Check(again->GetTree().GetCount() == count);
  } catch (const CException_AC&) {
    Check(false);
  }
  // A copy that lost the stored kind is known as a sequence document by its content, a DNA
  // document of sequences as one (its kind is tried first).
  const DocumentKind told = KindOfContent(copy);
  Check(told == DocumentKind::kDNA || told == DocumentKind::kPeptide);
  if (kind == kDNASequenceDocument && count > 0) Check(told == DocumentKind::kDNA);
}

DocumentKind KindOfContent(const std::string& path) {
  TFile file;
  FailOSErr(file.SpecifyPath(path));
  return DocumentKindOfContent(file);
}

template <class Record, class Reader, class Writer>
void RoundTrip(const uint8_t* data, size_t size, Record record, Reader read, Writer write) {
  CMemoryStream_AC in(std::vector<uint8_t>(data, data + size));
  read(record, in);
  CMemoryStream_AC out;
  write(record, out);
  out.SetPosition(0);
  Record again = record;
  read(again, out);
  CMemoryStream_AC twice;
  write(again, twice);
  Check(out.Bytes() == twice.Bytes());
}

void ReadRecords(const uint8_t* data, size_t size) {
  RunReader([&] {
    TSequenceFormat format(kDNASequenceDocument);
    CMemoryStream_AC in(std::vector<uint8_t>(data, data + size));
    ReadSequenceFormat(format, in);
    CheckFormat(format);
    RoundTrip(data, size, format, ReadSequenceFormat, WriteSequenceFormat);
  });
  auto readLayout = [](SequenceEditorLayout& l, CStream_AC& s) { ReadSequenceEditorLayout(s, l); };
  auto writeLayout = [](const SequenceEditorLayout& l, CStream_AC& s) { WriteSequenceEditorLayout(s, l); };
  RunReader([&] { RoundTrip(data, size, SequenceEditorLayout(), readLayout, writeLayout); });
  RunReader([&] {
    CMemoryStream_AC in(std::vector<uint8_t>(data, data + size));
    SequenceEditorLayout layout;
    ReadOldSequenceEditorLayout(in, layout);
  });
  // The alignment settings as a document's stream of each version holds them (their run's parts
  // belong to the document).
  const int32_t version = gStreamVersion;
  for (int32_t streamVersion : {kCurrentStreamVersion, kFirstVersionWithLayoutRecord - 1, int32_t(1)}) {
    gStreamVersion = streamVersion;
    RunReader([&] {
      TBlockStreamDocument document(nullptr);
      CBlockDocumentSequenceHost host(document);
      uint16_t id = 0;
      std::unique_ptr<TBlockStream> in = document.NewStream(id, kSequenceBlockKind);
      in->WriteBytes(data, int64_t(size));
      in->SetPosition(0);
      TAlignmentInfo info;
      ReadAlignmentInfo(info, *in);
      id = 0;
      std::unique_ptr<TBlockStream> out = document.NewStream(id, kSequenceBlockKind);
      WriteAlignmentInfo(info, *out);
    });
  }
  gStreamVersion = version;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A document's alignment run is an analysis run, read as the program reads it.
  static const bool registered = (RegisterAnalysisFrameworkClasses(), RegisterSequenceDocumentMakers(), true);
  (void)registered;
  ReadRecords(data, size);
  const std::string path = WriteScratchFile(data, size, "document");
  // Which kind of document the bytes are, as Open tells it for a file without its stored kind.
  RunReader([&] { (void)KindOfContent(path); });
  for (int32_t kind : {kDNASequenceDocument, kPeptideSequenceDocument})
    RunReader([&] { ReadDocumentFile(path, kind); });
  return 0;
}
