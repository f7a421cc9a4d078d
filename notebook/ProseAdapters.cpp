#include "notebook/ProseAdapters.h"

#include "notebook/ProseView.h"
#include "platform/core/Exceptions.h"
#include "platform/framework/View.h"
#include "textengine/StyledTextStream.h"

// ---- the Info window's comment ----------------------------------------------------------------

CProseCommentPane::CProseCommentPane(TProseView* view) : fView(view) { fShownChanges = view->GetChangeCount(); }

void CProseCommentPane::ReadStyledTextFromHandle(Handle styled) {
  fView->ReadStyledTextFromHandle(styled, true);
  fView->SetSelection(0, 0, false);
  fShownChanges = fView->GetChangeCount();
  fMarked = false;
}

Handle CProseCommentPane::WriteStyledTextToHandle() {
  CHandleOwner handle(NewHandle(0));
  fView->WriteStyledTextToHandle(handle.Get());
  return handle.Release();
}

bool CProseCommentPane::IsModified() const { return fMarked || fView->GetChangeCount() != fShownChanges; }

void CProseCommentPane::SetModified(bool modified) {
  fShownChanges = fView->GetChangeCount();
  fMarked = modified;
}

int32_t CProseCommentPane::GetTextLength() const { return fView->GetTextLength(); }

void CProseCommentPane::SetStyleOverSelection(const CommentStyle& style) {
  ProseTextStyle text;
  text.font = style.font;
  text.face = uint8_t(style.face);
  text.size = style.size;
  text.color = style.color;
  const int32_t changes = fView->GetChangeCount();
  fView->SetStyleOverSelection(text, false, true, false);
  // Choosing the style typing starts in is not an edit of the comment.
  fShownChanges += fView->GetChangeCount() - changes;
}

std::unique_ptr<MCommentPane> MakeProseCommentPane(TView* view) {
  if (view == nullptr) return nullptr;
  if (auto* prose = dynamic_cast<TProseView*>(view)) return std::make_unique<CProseCommentPane>(prose);
  TView* super = view->GetSuperView();
  if (super == nullptr) return nullptr;
  auto* prose = new TProseView(nullptr, view->GetLocation(), view->GetSize(), view->GetSizeDeterminer(hSel),
                               view->GetSizeDeterminer(vSel));
  prose->SetIdentifier(view->GetIdentifier());
  prose->fWantsTarget = true;
  prose->SetTextInsets(VRect{3, 4, -3, -4});
  for (int32_t i = 1; i <= view->CountAdorners(); ++i)
    prose->AddAdorner(view->GetAdornerAt(i), int16_t(i - 1), false);
  super->InsertSubViewBefore(prose, view);
  super->RemoveSubView(view);
  delete view;
  prose->ForceRedraw();
  return std::make_unique<CProseCommentPane>(prose);
}

// ---- a sequence's residues as text -------------------------------------------------------------

int32_t CProseSequenceText::TextLength() const { return fView->GetTextLength(); }

void CProseSequenceText::SetHighlightStates(int16_t selection, int16_t caret) {
  fView->SetHighlightStates(selection, caret, fView->IsVisible());
}

void CProseSequenceText::SetActive(bool active, bool redraw) {
  const int16_t state = active ? kProseHighlightActive : kProseHighlightInactive;
  fView->SetHighlightStates(state, state, redraw);
}

void CProseSequenceText::EmptyText() { fView->ReplaceText(0, fView->GetTextLength(), nullptr, 0, fView->IsVisible(), false); }

std::unique_ptr<CStream_AC> CProseSequenceText::NewTextStream() {
  return std::make_unique<TProseStream>(fView->GetDoc(), fView);
}

int32_t CProseSequenceText::SetTextGrowth(int32_t growth) { return SetProseTextGrowth(fView->GetDoc(), growth); }

void CProseSequenceText::SetDefaultStyle(const ResidueStyle& style) {
  SetFaceOverRange(fView->GetDoc(), 0, 0, style.face, kResidueFaceBits, style.color);
}

void CProseSequenceText::ApplyStyle(int32_t start, int32_t end, const ResidueStyle& style) {
  SetFaceOverRange(fView->GetDoc(), start, end, style.face, kResidueFaceBits, style.color);
}

std::vector<std::pair<int32_t, ResidueStyle>> CProseSequenceText::GetStyleRuns() const {
  std::vector<std::pair<int32_t, ResidueStyle>> runs;
  for (const FaceRun& run : GetFaceRuns(fView->GetDoc(), kResidueFaceBits))
    runs.emplace_back(run.start, ResidueStyle{run.face, run.color});
  return runs;
}

void CProseSequenceText::CopyInsertStyleToDefault() { ::CopyInsertStyleToDefault(fView->GetDoc()); }
