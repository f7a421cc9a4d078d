// Stand-ins for the sequence documents, which live in a higher module: an open document with a
// token file and a live tree, and the document services that list open documents and read the
// trees of "saved files" registered by path.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/DocumentAlias.h"
#include "platform/core/Streams.h"
#include "platform/files/Files.h"
#include "platform/framework/Document.h"
#include "sequence/Sequence.h"
#include "sequence/SequenceAcquisition.h"
#include "sequence/SequenceTree.h"
#include "tests/sequence/SequenceTestSupport.h"

namespace quillon::test {

class FakeSequenceDocument : public TFileBasedDocument,
                             public MDocumentReferences,
                             public MSequenceDocument {
 public:
  FakeSequenceDocument(MSequenceHost& host, int32_t kind, const FSSpec& token)
      : TFileBasedDocument(nullptr), fTree(kind, &host), fToken(token) {}
  ~FakeSequenceDocument() override { fTree.RemoveAll(); }
  TFileBasedDocument& ReferencedDocument() override { return *this; }
  int32_t GetSequenceKind() const override { return fTree.GetKind(); }
  const FSSpec& GetTokenFileSpec() const override { return fToken; }
  TSequenceTree* GetSequenceTree() override { return &fTree; }
  MDocumentReferences* GetDocumentReferences() override { return this; }
  bool SequencesAdded() override { return hasEditor; }
  void SequenceRefreshed(TSequence*, int32_t reason, bool, bool) override { lastReason = reason; }
  void RevealSequence(int32_t sequenceId) override { revealed.push_back(sequenceId); }
  void Close(bool doNotAsk) override {
    closed = true;
    TFileBasedDocument::Close(doNotAsk);
  }
  std::vector<int32_t> revealed;
  bool closed = false;
  bool hasEditor = true;
  int32_t lastReason = 0;
  TSequenceTree fTree;
  FSSpec fToken;
};

class FakeServices : public MSequenceDocumentServices {
 public:
  FakeServices() = default;
  std::vector<MSequenceDocument*> OpenSequenceDocuments() override { return documents; }
  MSequenceDocument* FrontSequenceDocument() override {
    return documents.empty() ? nullptr : documents.front();
  }
  MSequenceDocument* NewSequenceDocument(int32_t, const Str255&) override { return nullptr; }
  // The "saved file" holds a copy of the tree registered for its path.
  TSequenceTree* ReadSavedFileTree(const FSSpec& file, int32_t kind) override {
    TSequenceTree* stored = saved.at(PathOfSpec(file).string());
    auto tree = std::make_unique<TSequenceTree>(kind, nullptr);
    for (int32_t i = 1; i <= stored->GetCount(); ++i)
      tree->InsertEntry(i, stored->SequenceAt(i)->CloneForHandler(&fFileHost), stored->Flags(i),
                        stored->Depth(i));
    return tree.release();
  }
  void AttachToSavedFile(TSequence* copy, const TSequence& original, const FSSpec&) override {
    auto stream = std::make_unique<CMemoryStream_AC>();
    const_cast<TSequence&>(original).ExportResidues(*stream);
    copy->AdoptResidueStream(std::move(stream));
  }
  std::vector<MSequenceDocument*> documents;
  std::map<std::string, TSequenceTree*> saved;

 private:
  // The saved file's own streams: its sequences keep their ids there.
  MemorySequenceHost fFileHost;
};

}  // namespace quillon::test
