// The text view where lower modules edit styled text through their own interfaces: the comment
// pane of Info windows (app/InfoView.h), which shows and edits a Get-Info comment in a text view
// put in place of the window's plain 'comm' view, and the text view a sequence's residues are
// handed to while they are edited as text (sequence/SequenceTextView.h).
#pragma once

#include <memory>

#include "app/InfoView.h"
#include "sequence/SequenceTextView.h"

class TProseView;

class CProseCommentPane : public MCommentPane {
 public:
  explicit CProseCommentPane(TProseView* view);
  void ReadStyledTextFromHandle(Handle styled) override;
  Handle WriteStyledTextToHandle() override;
  bool IsModified() const override;
  void SetModified(bool modified) override;
  int32_t GetTextLength() const override;
  void SetStyleOverSelection(const CommentStyle& style) override;
  TProseView* GetView() const { return fView; }

 private:
  TProseView* fView;
  int32_t fShownChanges = 0;
  bool fMarked = false;
};

// Puts a text view in the place of the Info window's 'comm' view (same identifier, frame, size
// rules and adorners) and answers its pane; the view itself when it already is a text view.
std::unique_ptr<MCommentPane> MakeProseCommentPane(TView* view);

class CProseSequenceText : public MSequenceTextView {
 public:
  // reportsEdits: the view tells the sequence of every insertion and removal of its text
  // (MSequenceTextView::ReportsEdits).
  explicit CProseSequenceText(TProseView* view, bool reportsEdits = false) : fView(view), fReportsEdits(reportsEdits) {}
  int32_t TextLength() const override;
  void SetHighlightStates(int16_t selection, int16_t caret) override;
  void SetActive(bool active, bool redraw) override;
  void EmptyText() override;
  std::unique_ptr<CStream_AC> NewTextStream() override;
  int32_t SetTextGrowth(int32_t growth) override;
  void SetDefaultStyle(const ResidueStyle& style) override;
  void ApplyStyle(int32_t start, int32_t end, const ResidueStyle& style) override;
  std::vector<std::pair<int32_t, ResidueStyle>> GetStyleRuns() const override;
  void CopyInsertStyleToDefault() override;
  bool ReportsEdits() const override { return fReportsEdits; }

 private:
  TProseView* fView;
  bool fReportsEdits;
};
