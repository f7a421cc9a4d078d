// Sequences for the analysis benchmarks: open sequence documents (one per sequence kind, each
// behind its token file in a folder of its own) that the specifiers find, as the analyses find
// the documents a person has open; the residue tables and alphabets loaded.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/BlockStreamDocument.h"
#include "app/DocumentAlias.h"
#include "platform/files/Files.h"
#include "platform/resources/Resources.h"
#include "sequence/BlockDocumentSequenceHost.h"
#include "sequence/ResidueTables.h"
#include "sequence/Sequence.h"
#include "sequence/SequenceAcquisition.h"
#include "sequence/SequenceSpecifier.h"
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
    const ResFileRefNum views = OpenResourceFileOrThrow(QUILLON_VIEWS_RSRC, fsRdPerm);
    LoadAlphabetTables();
    CloseResFile(views);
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
