// A sequence handed over to a text view and taken back: the residues become the text, the residue
// styles its faces and colours, edits of the text come back as residues and styles. The view here
// is a styled-text engine document behind the view interface, as the text pane will be.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sequence/NucleotideSequence.h"
#include "sequence/ResidueTables.h"
#include "sequence/SequenceTextView.h"
#include "sequence/TextChangeMap.h"
#include "tests/sequence/SequenceTestSupport.h"
#include "textengine/EngineInternal.h"
#include "textengine/StyledTextStream.h"

using quillon::test::MemorySequenceHost;

namespace {

// The sequence the engine's text-shift hook tells of the text's edits, as the text pane does.
TSequence* gEditsReportedTo = nullptr;
void ReportTextShift(StyledDoc, int32_t offset, int32_t distance) {
  if (gEditsReportedTo != nullptr) gEditsReportedTo->NoteTextEdit(offset, distance);
}

class EngineTextView : public MSequenceTextView {
 public:
  explicit EngineTextView(StyledDoc doc) : fDoc(doc) {}
  // From now on every insertion and removal of the text is told to the sequence.
  void ReportEditsTo(TSequence* sequence) {
    DocumentHooks hooks = DocRecord(fDoc)->globals->defaultDocHooks;
    hooks.textShifted = ReportTextShift;
    SetStyledDocHooks(fDoc, &hooks, 0);
    gEditsReportedTo = sequence;
    fReports = true;
  }
  bool ReportsEdits() const override { return fReports; }
  int32_t TextLength() const override { return GetStyledDocTextLength(fDoc); }
  void SetHighlightStates(int16_t selection, int16_t caret) override {
    ::SetHighlightStates(fDoc, selection, caret, 0);
    ++highlightCalls;
  }
  void SetActive(bool active, bool) override { this->active = active; }
  void EmptyText() override { DeleteStyledRange(fDoc, 0, GetStyledDocTextLength(fDoc), 0); }
  std::unique_ptr<CStream_AC> NewTextStream() override { return std::make_unique<CStyledTextStream>(fDoc, false); }
  int32_t SetTextGrowth(int32_t growth) override {
    int32_t old = fGrowth;
    fGrowth = growth;
    return old;
  }
  void SetDefaultStyle(const ResidueStyle& style) override {
    SetFaceOverRange(fDoc, 0, 0, style.face, kResidueFaceBits, style.color);
  }
  void ApplyStyle(int32_t start, int32_t end, const ResidueStyle& style) override {
    SetFaceOverRange(fDoc, start, end, style.face, kResidueFaceBits, style.color);
  }
  std::vector<std::pair<int32_t, ResidueStyle>> GetStyleRuns() const override {
    std::vector<std::pair<int32_t, ResidueStyle>> out;
    for (const FaceRun& r : GetFaceRuns(fDoc, kResidueFaceBits)) out.emplace_back(r.start, ResidueStyle{r.face, r.color});
    return out;
  }
  void CopyInsertStyleToDefault() override { ::CopyInsertStyleToDefault(fDoc); }

  bool active = true;
  int highlightCalls = 0;

 private:
  StyledDoc fDoc;
  int32_t fGrowth = 16;
  bool fReports = false;
};

class SequenceTextView : public ::testing::Test {
 protected:
  void SetUp() override {
    quillon::test::PrepareResidueTables();
    InitRecordMemory(&fMemory, 0);
    InitStyledTextGlobals(&fGlobals, &fMemory);
    fDoc = NewStyledDoc(&fGlobals);
    fView = std::make_unique<EngineTextView>(fDoc);
  }
  void TearDown() override {
    gEditsReportedTo = nullptr;
    fSequence.reset();
    DisposeStyledDoc(fDoc);
    DisposeStyledTextMachine(&fGlobals);
    DisposeRecordMemory(&fMemory);
  }
  TSequence& Make(const std::string& residues) {
    fSequence.reset(new TNucleotideSequence("test"));
    fSequence->AttachToDocument(&fHost);
    fSequence->InsertResidues(0, residues.data(), int32_t(residues.size()));
    return *fSequence;
  }
  std::string Residues() {
    std::string out(size_t(fSequence->GetLength(0)), '\0');
    fSequence->GetResidues(out.data(), int32_t(out.size()), 0, 0);
    return out;
  }
  std::string Text() { return GetStyledDocText(fDoc, 0, GetStyledDocTextLength(fDoc)); }

  RecordMemoryGlobals fMemory;
  StyledTextGlobals fGlobals;
  StyledDoc fDoc = nullptr;
  std::unique_ptr<EngineTextView> fView;
  MemorySequenceHost fHost;
  std::unique_ptr<TSequence> fSequence;
};

TEST_F(SequenceTextView, ResiduesAndStylesGoIntoTheTextAndComeBackEdited) {
  TSequence& s = Make("ACGTACGTAC");
  const RGBColor red{0xFFFF, 0, 0};
  ApplyStyleToRange(s.GetStyleRuns(), 2, 5, true, kFaceBold, kFaceBold | kFaceOutline, false, RGBColor{});
  ApplyStyleToRange(s.GetStyleRuns(), 7, 9, false, 0, 0, true, red);
  s.SetTextEditView(fView.get());
  EXPECT_EQ(s.GetTextEditView(), fView.get());
  EXPECT_EQ(Text(), "ACGTACGTAC");
  EXPECT_EQ(s.GetLength(0), 10);
  EXPECT_TRUE(fView->active);
  // The faces and colours are in the text: bold on 2..5 (condense is no text face), red on 7..9.
  std::vector<std::pair<int32_t, ResidueStyle>> runs = fView->GetStyleRuns();
  ASSERT_EQ(runs.size(), 5u);
  EXPECT_EQ(runs[1].first, 2);
  EXPECT_EQ(runs[1].second.face, kFaceBold);
  EXPECT_EQ(runs[3].first, 7);
  EXPECT_EQ(runs[3].second.color, red);

  // Edits in the text: two residues typed inside the bold run, one deleted before it.
  SetCaretOffset(fDoc, 3);
  InsertStyledText(fDoc, reinterpret_cast<const uint8_t*>("GG"), 2, -1, kInsertTyped, 0, 0);
  DeleteStyledRange(fDoc, 0, 1, 0);
  EXPECT_EQ(Text(), "CGGGTACGTAC");

  s.SetTextEditView(nullptr);
  EXPECT_EQ(s.GetTextEditView(), nullptr);
  EXPECT_EQ(Text(), "");
  EXPECT_EQ(Residues(), "CGGGTACGTAC");
  const SequenceStyleRuns& back = s.GetStyleRuns();
  ASSERT_GE(back.runs.size(), 4u);
  EXPECT_EQ(back.runs[1].start, 1);
  EXPECT_EQ(back.styles[size_t(back.runs[1].styleIndex)].face, kFaceBold | kFaceCondense);
  EXPECT_EQ(back.runs[2].start, 6);
  EXPECT_EQ(back.runs[3].start, 8);
  EXPECT_EQ(back.styles[size_t(back.runs[3].styleIndex)].color, red);
}

TEST_F(SequenceTextView, ResiduesWrittenWhileAttachedGoStraightIntoTheText) {
  TSequence& s = Make("AAAAAA");
  s.SetTextEditView(fView.get());
  s.InsertResidues(3, "CC", 2);
  EXPECT_EQ(Text(), "AAACCAAA");
  EXPECT_EQ(s.GetLength(0), 8);
  s.SetTextEditView(nullptr);
  EXPECT_EQ(Residues(), "AAACCAAA");
}

TEST_F(SequenceTextView, AnEmptySequenceGivesTheTextItsStyleToTypeIn) {
  TSequence& s = Make("");
  ResidueStyle bold;
  bold.face = kFaceBold | kFaceCondense;
  ResetStyleRuns(s.GetStyleRuns(), 0, bold);
  s.SetTextEditView(fView.get());
  InsertStyledText(fDoc, reinterpret_cast<const uint8_t*>("T"), 1, -1, kInsertTyped, 0, 0);
  std::vector<std::pair<int32_t, ResidueStyle>> runs = fView->GetStyleRuns();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].second.face, kFaceBold);
  s.SetTextEditView(nullptr);
  EXPECT_EQ(Residues(), "T");
  EXPECT_EQ(s.GetStyleRuns().styles[0].face, kFaceBold | kFaceCondense);
}

// The map of a text's changes against a model: the text put together from its pieces (kept runs
// read from the base, new characters from the model) is the model after every edit, and a text
// edited back to its base is its base alone.
TEST(TextChangeMap, ItsPiecesPutTheBaseTogetherIntoTheText) {
  struct Edit {
    char kind;  // 'i' inserted, 'r' removed, 'w' written over
    int32_t offset, count;
  };
  struct Case {
    const char* name;
    std::vector<Edit> edits;
    bool unchanged;
  };
  const std::string base = "ACGTACGTACGTACGTACGT";
  const Case cases[] = {
      {"one typed into the middle", {{'i', 10, 1}}, false},
      {"typed and taken back with Backspace", {{'i', 10, 1}, {'r', 10, 1}}, true},
      {"a forward deletion put back", {{'r', 4, 3}, {'i', 4, 3}}, false},
      {"a cut and a paste further on", {{'r', 3, 4}, {'i', 12, 4}}, false},
      {"typed at both ends", {{'i', 0, 2}, {'i', 22, 3}}, false},
      {"everything removed and typed anew", {{'r', 0, 20}, {'i', 0, 5}}, false},
      {"written over across a typing", {{'i', 5, 2}, {'w', 3, 6}}, false},
      {"removals across pieces", {{'i', 5, 2}, {'i', 15, 2}, {'r', 4, 12}}, false},
      {"nothing", {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CTextChangeMap map;
    map.Reset(int32_t(base.size()));
    std::string model = base;
    char next = 'a';
    for (const Edit& e : c.edits) {
      if (e.kind == 'r') {
        model.erase(size_t(e.offset), size_t(e.count));
        map.Removed(e.offset, e.count);
        continue;
      }
      std::string typed;
      for (int32_t i = 0; i < e.count; ++i) typed += next++;
      if (e.kind == 'i') {
        model.insert(size_t(e.offset), typed);
        map.Inserted(e.offset, e.count);
      } else {
        model.replace(size_t(e.offset), size_t(e.count), typed);
        map.Written(e.offset, e.count);
      }
    }
    ASSERT_TRUE(map.IsKnown());
    EXPECT_EQ(map.IsUnchanged(), c.unchanged);
    EXPECT_EQ(map.GetLength(), int32_t(model.size()));
    std::string built;
    for (const CTextChangeMap::Piece& piece : map.GetPieces())
      built += piece.base >= 0 ? base.substr(size_t(piece.base), size_t(piece.length))
                               : model.substr(built.size(), size_t(piece.length));
    EXPECT_EQ(built, model);
  }
  // An edit that does not fit the text known, and more scattered edits than the map holds, leave
  // nothing known: the store then compares the whole text.
  CTextChangeMap outside;
  outside.Reset(10);
  outside.Removed(8, 5);
  EXPECT_FALSE(outside.IsKnown());
  CTextChangeMap scattered;
  scattered.Reset(10000);
  for (int32_t i = 0; i < 4000 && scattered.IsKnown(); ++i) scattered.Inserted(i * 2, 1);
  EXPECT_FALSE(scattered.IsKnown());
}

// The residues typed, deleted, pasted and written by the sequence itself at several places, stored
// while the text still edits them (as a save does) and taken back, come out exactly as the text
// holds them, and so does the count of ambiguous residues the document stores; a text not edited
// since it was stored goes back as it is.
TEST_F(SequenceTextView, WhatTheTextChangedIsStoredExactly) {
  struct Step {
    const char* what;
    std::function<void(TSequence&, StyledDoc)> apply;
  };
  auto insert = [](int32_t at, const char* text) {
    return [at, text](TSequence&, StyledDoc doc) {
      InsertStyledText(doc, reinterpret_cast<const uint8_t*>(text), int32_t(std::strlen(text)), at, kInsertData, 0, 0);
    };
  };
  auto remove = [](int32_t from, int32_t to) {
    return [from, to](TSequence&, StyledDoc doc) { DeleteStyledRange(doc, from, to, 0); };
  };
  auto store = [](TSequence& s, StyledDoc) { s.StoreTextEditResidues(); };
  std::string residues;
  for (int i = 0; i < 3000; ++i) residues += "ACGTNACGTR"[i % 10];
  const std::vector<std::vector<Step>> scripts = {
      {{"typed into the middle", insert(1500, "GATC")}, {"stored", store}, {"taken back", remove(1500, 1504)}},
      {{"typed and deleted", insert(10, "NNY")}, {"deleted at the end", remove(2990, 3000)},
       {"typed at the start", insert(0, "T")}, {"stored", store}, {"stored again", store}},
      {{"a cut", remove(1000, 1010)}, {"the paste", insert(1990, "ACGTACGTAC")},
       {"written by the sequence", [](TSequence& s, StyledDoc) { s.InsertResidues(2500, "WWW", 3); }},
       {"removed by the sequence", [](TSequence& s, StyledDoc) { s.DeleteRange(5, 20, 0); }}},
      {{"everything deleted", remove(0, 3000)}, {"typed anew", insert(0, "ACGTN")}},
      {{"stored unchanged", store}, {"typed and taken back", insert(700, "A")}, {"backspace", remove(700, 701)}},
  };
  for (size_t k = 0; k < scripts.size(); ++k) {
    SCOPED_TRACE("script " + std::to_string(k + 1));
    TSequence& s = Make(residues);
    s.SetTextEditView(fView.get());
    fView->ReportEditsTo(&s);
    for (const Step& step : scripts[k]) {
      SCOPED_TRACE(step.what);
      step.apply(s, fDoc);
      if (std::string(step.what).rfind("stored", 0) == 0)
        EXPECT_EQ(fHost.Bytes(s.GetResidueStreamID()), Text()) << "the stream holds the text once stored";
    }
    const std::string typed = Text();
    gEditsReportedTo = nullptr;
    // A text edited back to what its stream holds goes back to it without a storage change; any
    // other text is stored in one.
    const bool asStored = fHost.Bytes(s.GetResidueStreamID()) == typed;
    const int changes = fHost.changes;
    s.SetTextEditView(nullptr);
    EXPECT_EQ(fHost.changes - changes, asStored ? 0 : 1);
    EXPECT_EQ(Residues(), typed);
    EXPECT_EQ(fHost.Bytes(s.GetResidueStreamID()), typed);
    const int32_t stored = s.GetAmbiguityCount();
    s.MarkChanged(0);  // counted again from the residues
    EXPECT_EQ(stored, s.GetAmbiguityCount());
  }
}

}  // namespace
