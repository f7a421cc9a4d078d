// Sequences for the analysis benchmarks: open sequence documents (one per sequence kind, each
// behind its token file in a folder of its own) that the specifiers find, as the analyses find
// the documents a person has open; the residue tables and alphabets loaded. The sequences are
// made from residues given here or imported from sequence files as File > Import reads them.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/BlockStreamDocument.h"
#include "app/DocumentAlias.h"
#include "app/StyledCommentCodec.h"
#include "platform/core/Exceptions.h"
#include "platform/files/Files.h"
#include "platform/resources/Resources.h"
#include "sequence/BlockDocumentSequenceHost.h"
#include "sequence/ResidueTables.h"
#include "sequence/Sequence.h"
#include "sequence/SequenceAcquisition.h"
#include "sequence/SequenceSpecifier.h"
#include "sequence/SequenceTextFiles.h"
#include "sequence/SequenceTree.h"

namespace quillon::bench {

// An open document of one kind (1 DNA, 2 peptide) holding its sequences in its own block streams.
class CBenchDocument : public TBlockStreamDocument, public MDocumentReferences, public MSequenceDocument {
 public:
  CBenchDocument(const FSSpec& token, int32_t kind)
      : TBlockStreamDocument(nullptr), fHost(*this), fTree(int16_t(kind), &fHost), fToken(token), fKind(kind) {}
  ~CBenchDocument() override { fTree.RemoveAll(); }
  TFileBasedDocument& ReferencedDocument() override { return *this; }
  int32_t GetSequenceKind() const override { return fKind; }
  const FSSpec& GetTokenFileSpec() const override { return fToken; }
  TSequenceTree* GetSequenceTree() override { return &fTree; }
  MDocumentReferences* GetDocumentReferences() override { return this; }
  bool SequencesAdded() override { return false; }
  void SequenceRefreshed(TSequence*, int32_t, bool, bool) override {}
  CBlockDocumentSequenceHost fHost;
  TSequenceTree fTree;
  FSSpec fToken;
  int32_t fKind;
};

class CBenchSequences : public MSequenceDocumentServices {
 public:
  CBenchSequences() {
    BuildResidueTables();
    // The views file is left open when the program's start-up opened it, as the program keeps it.
    const bool viewsOpen = OpenResFileAt(QUILLON_VIEWS_RSRC) != kResFileNotOpened;
    const ResFileRefNum views = OpenResourceFileOrThrow(QUILLON_VIEWS_RSRC, fsRdPerm);
    LoadAlphabetTables();
    if (!viewsOpen) CloseResFile(views);
    fFolder = std::filesystem::temp_directory_path() / ("quillon-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(fFolder);
    for (int32_t kind : {1, 2}) {
      const std::filesystem::path token = fFolder / (kind == 1 ? "dna" : "peptide");
      std::ofstream(token.string()).close();
      WriteTypeAndCreator(token, kind == 1 ? 'TmpD' : 'TmpP', 'Quil');
      fDocuments.push_back(std::make_unique<CBenchDocument>(SpecFromPath(token), kind));
    }
    SetSequenceDocumentServices(this);
  }
  ~CBenchSequences() override {
    fReferences.clear();
    SetSequenceDocumentServices(nullptr);
    fDocuments.clear();
    std::error_code ec;
    std::filesystem::remove_all(fFolder, ec);
  }
  CBenchSequences(const CBenchSequences&) = delete;
  CBenchSequences& operator=(const CBenchSequences&) = delete;

  // A new sequence of the kind filled by `fill` (called with the sequence); its reference.
  template <class Fill>
  const TSequenceReference& Add(int32_t kind, const Str255& name, Fill fill) {
    CBenchDocument& document = *fDocuments.at(size_t(kind - 1));
    TSequence* sequence = document.fTree.AddNewSequence(document.fTree.GetCount(), name, 0x0043, 0);
    fill(*sequence);
    fReferences.push_back(std::make_unique<TSequenceReference>(kind, &document, sequence->GetUniqueID()));
    return *fReferences.back();
  }

  // The sequences of a sequence file read into the open document of the kind (1 DNA, 2 peptide)
  // with the program's import, as File > Import reads a file: its format found from its content,
  // each entry of the kind made a sequence with its name and comment. Their references, in the
  // file's order. A file that cannot be read, or holds no sequence of the kind, throws.
  std::vector<const TSequenceReference*> Import(int32_t kind, const std::string& path) {
    // The program installs the comment codec at start-up; a file's comments are stored through it.
    InstallTextEngineCommentCodec();
    CBenchDocument& document = *fDocuments.at(size_t(kind - 1));
    const int32_t before = document.fTree.GetCount();
    const FSSpec file = SpecFromPath(path);
    int32_t format = ClassifySequenceFile('TEXT', file);
    if (format == kSeqFormatNone) format = kSeqFormatUnrecognised;
    try {
      document.fTree.ImportFile(file, format);
    } catch (const CException_AC&) {
      // The import told its reason in an alert, which a benchmark has no one to show to.
      throw std::runtime_error("no sequence read from " + path + ": not readable, or not a sequence file");
    }
    std::vector<const TSequenceReference*> imported;
    for (int32_t i = before + 1; i <= document.fTree.GetCount(); ++i) {
      const int32_t id = document.fTree.SequenceAt(i)->GetUniqueID();
      fReferences.push_back(std::make_unique<TSequenceReference>(kind, &document, id));
      imported.push_back(fReferences.back().get());
    }
    if (imported.empty()) throw std::runtime_error("no sequence read from " + path);
    return imported;
  }

  // The first sequence of the file, imported as Import does (the file's other sequences too).
  const TSequenceReference& ImportFirst(int32_t kind, const std::string& path) { return *Import(kind, path).front(); }

  // Every sequence of the open document of the kind written to a file in the format (a
  // kSeqFormat code), as File > Export All Sequences writes them.
  void ExportAll(int32_t kind, const std::string& path, int32_t format) {
    fDocuments.at(size_t(kind - 1))->fTree.ExportFile(SpecFromPath(path), format, 0);
  }

  // The residues of a sequence made here, as they are stored, and their number.
  std::string ResiduesOf(const TSequenceReference& reference) {
    TSequence& sequence = SequenceOf(reference);
    std::string residues(size_t(sequence.GetLength(0)), '\0');
    if (!residues.empty()) sequence.GetResidues(residues.data(), int32_t(residues.size()), 0, 0);
    return residues;
  }
  int64_t LengthOf(const TSequenceReference& reference) { return SequenceOf(reference).GetLength(0); }
  // The sequence of a reference made here.
  TSequence& SequenceOf(const TSequenceReference& reference) {
    CBenchDocument& document = *fDocuments.at(size_t(reference.GetSequenceKind() - 1));
    TSequence* sequence = document.fTree.FindSequenceById(reference.GetSequenceId());
    if (sequence == nullptr) throw std::logic_error("no such sequence");
    return *sequence;
  }

  std::vector<MSequenceDocument*> OpenSequenceDocuments() override {
    std::vector<MSequenceDocument*> out;
    for (auto& document : fDocuments) out.push_back(document.get());
    return out;
  }
  MSequenceDocument* FrontSequenceDocument() override { return fDocuments.front().get(); }
  MSequenceDocument* NewSequenceDocument(int32_t, const Str255&) override { return nullptr; }
  TSequenceTree* ReadSavedFileTree(const FSSpec&, int32_t) override { return nullptr; }
  void AttachToSavedFile(TSequence*, const TSequence&, const FSSpec&) override {}

 private:
  std::filesystem::path fFolder;
  std::vector<std::unique_ptr<CBenchDocument>> fDocuments;
  std::vector<std::unique_ptr<TSequenceReference>> fReferences;
};

// Appends residues to a sequence in pieces of 64 kb (as a reader fills a new sequence).
inline void AppendResidues(TSequence& sequence, const std::string& residues) {
  constexpr size_t kPiece = 1 << 16;
  for (size_t at = 0; at < residues.size(); at += kPiece) {
    const size_t n = std::min(kPiece, residues.size() - at);
    sequence.InsertResidues(int32_t(at), residues.data() + at, int32_t(n));
  }
}

}  // namespace quillon::bench
