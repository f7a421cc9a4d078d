/*
 * Two thin adapters let other modules edit styled text in a TProseView through their own
 * interfaces. The comment pane decides whether the comment was edited by comparing the view's
 * change count with a remembered count, so a change made on the program's behalf has to move that
 * remembered count along. The residue adapter passes offsets, faces and colours on to the engine's
 * document, and hands out a stream that overwrites characters without losing their styles. Neither
 * adapter deletes the view it points to, so the view has to outlive it.
 */
#include "notebook/ProseAdapters.h"

#include <algorithm>
#include <vector>

#include "notebook/ProseView.h"
#include "platform/core/Exceptions.h"
#include "platform/framework/Environments.h"
#include "platform/framework/View.h"
#include "sequence/StyleRuns.h"
#include "textengine/StyledTextStream.h"

// ---- the Info window's comment ----------------------------------------------------------------

CProseCommentPane::CProseCommentPane(TProseView* view) : fView(view) { fShownChanges = view->GetChangeCount(); }

void CProseCommentPane::ReadStyledTextFromHandle(Handle styled) {
  fView->ReadStyledTextFromHandle(styled, true);
  fView->SetSelection(0, 0, false);
  // Taken after the load, so that changes counted while loading do not make a fresh comment look
  // edited.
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
  // Taking the current count as the baseline forgets the edits so far: after SetModified(false)
  // the pane is unmodified until the next change, and after SetModified(true) the mark alone
  // answers.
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
  // Only this call's own increase is added to the baseline, so earlier edits still show. With a
  // baseline of 5 and a count of 7, a styling counted once gives 6 and 8, and the pane stays
  // modified.
  const int32_t changes = fView->GetChangeCount();
  fView->SetStyleOverSelection(text, false, true, false);
  // Choosing the style typing starts in is not an edit of the comment.
  fShownChanges += fView->GetChangeCount() - changes;
}

// Deletes the view it replaces, so the caller must not use its pointer afterwards unless it
// already was a TProseView. A null view, or one without a superview, gives null and changes
// nothing.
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
  // The adorners keep their places around the drawing: the background before the text, the
  // border after it, so that no line of a long comment is drawn over the box's lower edge.
  for (int32_t i = 1; i <= view->CountAdorners(); ++i) {
    TAdorner* adorner = view->GetAdornerAt(i);
    prose->AddAdorner(adorner, AdornerPriority(adorner, prose), false);
  }
  // The old view marks the place among its siblings, so it is removed only after the new one is
  // in.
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

namespace {

// The text stream of a text holding residues: characters written over others take their faces
// and colours (the stream of the text object gives them the style of the insertion point).
class CStyleKeepingStreamRep : public ProseStreamRep {
 public:
  CStyleKeepingStreamRep(StyledDoc doc, TProseView* view) : ProseStreamRep(doc, view), fDoc(doc) {}
  void Write(const void* buffer, int64_t count) override {
    const int32_t length = ProseTextLength(fDoc);
    // Clamped in 64 bits before narrowing. With 10 characters, a write of 5 at position 8 covers 8
    // to 10; the three characters beyond the old end have no earlier style to keep.
    const auto from = int32_t(std::clamp<int64_t>(GetPosition(), 0, length));
    const auto to = int32_t(std::clamp<int64_t>(int64_t(from) + count, 0, length));
    struct Piece {
      int32_t start, end, face;
      RGBColor color;
    };
    std::vector<Piece> kept;
    if (to > from) {
      const std::vector<FaceRun> runs = GetFaceRuns(fDoc, kResidueFaceBits);
      for (size_t i = 0; i < runs.size(); ++i) {
        // A run lasts until the next one starts, the last until the end of the text. With runs at
        // 0, 4 and 9 and a write over 3 to 6, the pieces 3 to 4 and 4 to 6 are kept.
        const int32_t end = i + 1 < runs.size() ? runs[i + 1].start : length;
        if (end <= from || runs[i].start >= to) continue;
        kept.push_back(Piece{std::max(runs[i].start, from), std::min(end, to), runs[i].face, runs[i].color});
      }
    }
    // The pieces are collected before this call, because afterwards the old styles can no longer
    // be read.
    ProseStreamRep::Write(buffer, count);
    for (const Piece& run : kept)
      SetFaceOverRange(fDoc, run.start, run.end, run.face, kResidueFaceBits, run.color);
  }

 private:
  StyledDoc fDoc;
};

class CStyleKeepingStream : public CRandomAccessStream_AC {
 public:
  CStyleKeepingStream(StyledDoc doc, TProseView* view) : CRandomAccessStream_AC(new CStyleKeepingStreamRep(doc, view)) {}
};

}  // namespace

std::unique_ptr<CStream_AC> CProseSequenceText::NewTextStream() {
  return std::make_unique<CStyleKeepingStream>(fView->GetDoc(), fView);
}

int32_t CProseSequenceText::SetTextGrowth(int32_t growth) { return SetProseTextGrowth(fView->GetDoc(), growth); }

void CProseSequenceText::SetDefaultStyle(const ResidueStyle& style) {
  SetFaceOverRange(fView->GetDoc(), 0, 0, style.face, kResidueFaceBits, style.color);
}

void CProseSequenceText::ApplyStyle(int32_t start, int32_t end, const ResidueStyle& style) {
  SetFaceOverRange(fView->GetDoc(), start, end, style.face, kResidueFaceBits, style.color);
}

// Each pair gives the offset where a style starts; it holds until the next pair's offset or the
// end of the text.
std::vector<std::pair<int32_t, ResidueStyle>> CProseSequenceText::GetStyleRuns() const {
  std::vector<std::pair<int32_t, ResidueStyle>> runs;
  for (const FaceRun& run : GetFaceRuns(fView->GetDoc(), kResidueFaceBits))
    runs.emplace_back(run.start, ResidueStyle{run.face, run.color});
  return runs;
}

// The leading :: reaches the free function; without it the name would find this method.
void CProseSequenceText::CopyInsertStyleToDefault() { ::CopyInsertStyleToDefault(fView->GetDoc()); }
