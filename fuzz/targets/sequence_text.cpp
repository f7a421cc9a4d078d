// Sequence text files (FASTA, GenBank, EMBL, GCG, tagged text and the rest): the recogniser of a
// file's start that the import dialog's list uses, the format detector,
// the importer of whole files into trees of either kind, and the entry scanner of every format
// over the same bytes with each accessor asked. The import takes each entry's residues while the
// scan passes over them; every tree it makes must hold what the scanner's accessors give when
// asked afterwards (the entries of the tree's kind, their names and residues).
#include "fuzz/FuzzSequenceHost.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>
#include "fuzz/FuzzSupport.h"
#include "platform/core/TextUtils.h"
#include "platform/core/Handles.h"
#include "platform/files/Files.h"
#include "sequence/NucleotideSequence.h"
#include "sequence/Sequence.h"
#include "sequence/SequenceTextFiles.h"
#include "sequence/SequenceTree.h"

using namespace quillon::fuzz;

namespace {

void WalkEntries(const FSSpec& spec, int32_t format) {
  SequenceTextScanner scanner;
  OpenSequenceTextScanner(scanner, spec, format);
  if (scanner.file == nullptr) return;
  int32_t kind = 0;
  while (ScanNextSequenceEntry(scanner, kind)) {
    Str255 name;
    GetEntryName(scanner, name);
    CHandleOwner comment(NewHandle(0)), residues(NewHandle(0));
    GetEntryComment(scanner, comment.Get());
    int32_t number = 0;
    GetEntryFirstNumber(scanner, number);
    int16_t type = 0;
    GetEntryNucleotideType(scanner, type);
    uint8_t circular = 0;
    GetEntryCircular(scanner, circular);
    GetEntryResidues(scanner, residues.Get());
    int64_t pieces = 0;
    ReadEntryResiduePieces(scanner, [&](const uint8_t*, int32_t n) { pieces += n; });
    if (size_t(pieces) != GetHandleSize(residues.Get())) __builtin_trap();
  }
  CloseSequenceTextScanner(scanner);
}

// The stored residues of a sequence.
std::string StoredResidues(TSequence& sequence) {
  std::string bytes(size_t(sequence.GetLength(0)), '\0');
  if (!bytes.empty()) sequence.GetResidues(bytes.data(), int32_t(bytes.size()), 0, 0);
  return bytes;
}

// The tree that the accessors give for the file: the entries of the kind, each with its name and
// its residues read after the scan through the alphabet of its type.
void ReadThroughAccessors(const FSSpec& spec, int32_t format, TSequenceTree& tree, std::vector<Str255>& names) {
  SequenceTextScanner scanner;
  OpenSequenceTextScanner(scanner, spec, format);
  if (scanner.file == nullptr) return;
  int32_t kind = 0;
  while (ScanNextSequenceEntry(scanner, kind)) {
    // An entry without residues is passed over, and the entries after it are read.
    if (kind == 0) {
      if (scanner.resumeOffset <= scanner.searchStart) break;
      continue;
    }
    if (kind != tree.GetKind()) continue;
    TSequence* sequence = tree.AddNewSequence(0, "", 0, 0);
    Str255 name;
    const bool named = GetEntryName(scanner, name) && !name.empty();
    // A name in UTF-8 is read as the program keeps its text.
    if (named) sequence->SetName(TruncatePString(MacRomanFromTextFile(name)));
    names.push_back(named ? sequence->GetName() : Str255());
    int16_t type = 0;
    if (auto* nucleotide = dynamic_cast<TNucleotideSequence*>(sequence); nucleotide != nullptr && GetEntryNucleotideType(scanner, type))
      nucleotide->SetNucleicType(type);
    CResidueAppender appender(sequence);
    ReadEntryResiduePieces(scanner, [&](const uint8_t* bytes, int32_t n) { appender.Append(bytes, n); });
    appender.Finish();
  }
  CloseSequenceTextScanner(scanner);
}

// A whole file into a tree of the kind, set against what the accessors give.
void ImportAndCheck(const FSSpec& spec, int32_t format, int16_t kind) {
  CFuzzSequenceHost host;
  TSequenceTree tree(kind, &host);
  try {
    tree.ImportFile(spec, format);
  } catch (const CException_AC&) {
    return;  // a failure (no entry, none of the kind) is reported to the user: nothing to compare
  }
  if (format == kSeqFormatConstruct) return;
  CFuzzSequenceHost referenceHost;
  TSequenceTree reference(kind, &referenceHost);
  std::vector<Str255> names;
  ReadThroughAccessors(spec, format, reference, names);
  if (reference.GetCount() != tree.GetCount()) __builtin_trap();
  for (int32_t i = 1; i <= tree.GetCount(); ++i) {
    TSequence& a = *tree.SequenceAt(i);
    const Str255& name = names[size_t(i - 1)];
    if ((!name.empty() && a.GetName() != name) ||
        StoredResidues(a) != StoredResidues(*reference.SequenceAt(i)))
      __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // As the import dialog's file list judges a file by its start.
  SequenceTextStartRecognised(data, std::min(size, kRecognisedStartBytes));
  const FSSpec spec = SpecFromPath(WriteScratchFile(data, size, "input.txt"));
  // As the import command does: the detected format, the whole file into a tree.
  int32_t format = kSeqFormatNone;
  RunReader([&] { format = ClassifySequenceFile('TEXT', spec); });
  for (int16_t kind : {kSequenceKindNucleotide, kSequenceKindPeptide}) RunReader([&] { ImportAndCheck(spec, format, kind); });
  for (int32_t f = kSeqFormatTagged; f <= kSeqFormatPlain; ++f) RunReader([&] { WalkEntries(spec, f); });
  return 0;
}
