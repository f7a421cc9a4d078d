// A sequence handed over to a text view and taken back: the residues become the text, the residue
// styles its faces and colours, edits of the text come back as residues and styles. The view here
// is a styled-text engine document behind the view interface, as the text pane will be.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "sequence/NucleotideSequence.h"
#include "sequence/ResidueTables.h"
#include "sequence/SequenceTextView.h"
#include "tests/sequence/SequenceTestSupport.h"
#include "textengine/EngineInternal.h"
#include "textengine/StyledTextStream.h"

using quillon::test::MemorySequenceHost;

namespace {

class EngineTextView : public MSequenceTextView {
 public:
  explicit EngineTextView(StyledDoc doc) : fDoc(doc) {}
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

}  // namespace
