/*
 * Runs the pane where a user builds the list of sequences for an analysis and sets the range taken
 * from each. The outer view changes the specifier list and rebuilds the rows, which are plain
 * pointers to the same specifiers. Selecting a row hands its pointer to the range pane, which
 * fills its fields from it. Edits travel back: a changed field or radio notifies the outer view,
 * which has the range pane write the fields into the specifier and tell the list that this row's
 * object changed. Since these pointers own nothing, the selection has to be cleared before a
 * specifier is deleted.
 */
#include "analysis/SequenceSpecifierViews.h"

#include <memory>
#include <string>

#include "analysis/AnalysisSetup.h"
#include "platform/core/Exceptions.h"
#include "platform/core/TextUtils.h"
#include "platform/framework/Toolbox.h"
#include "platform/framework/Window.h"
#include "platform/gfx/Icons.h"
#include "platform/gfx/Ports.h"
#include "platform/gfx/QuickDraw.h"
#include "platform/gfx/Text.h"
#include "platform/resources/Alerts.h"
#include "platform/resources/Resources.h"
#include "sequence/SequenceDialogs.h"
#include "sequence/SequenceSpecifier.h"
#include "sequence/SequenceStream.h"
#include "ui/WorkPort.h"

namespace {

// These identifiers are how the code finds the subviews, so they have to agree with the ones in
// the pane's view resource.
constexpr IDType kListID = 'lstg';
constexpr IDType kRangePaneID = 'onef';
constexpr IDType kAddButton = 'add ';
constexpr IDType kRemoveButton = 'remo';
constexpr IDType kRemoveAllButton = 'rall';
constexpr IDType kWholeRadio = 'whol';
constexpr IDType kSegmentRadio = 'segm';
constexpr IDType kFirstField = 'begn';
constexpr IDType kLastField = 'endn';
constexpr IDType kStartField = 'strt';
constexpr IDType kRangeCluster = 'clus';
constexpr IDType kSegmentFields = 'rdep';
constexpr IDType kStartFields = 'sdep';
constexpr IDType kPathText = 'path';
constexpr IDType kShapeText = 'styp';
constexpr ResID kMessageAlert = 1002;
constexpr uint16_t kCountFilter = 64;
constexpr char kStopMark = char(0xA5);      // the range ends early at a stop
constexpr char kEllipsis = char(0xC9);

// Option-Command held while the pane comes up turns this on (or off again): the chooser then
// opens by itself whenever the pane shows an empty list.
bool gChooseAtOnce = false;

std::string Text(int16_t item) { return GetIndString(kSpecifierTexts, item); }

// Answers null both for a missing subview and for one of another type, so callers test the result
// and a pane without some control still works.
template <class T>
T* Find(TView* in, IDType id) {
  return in != nullptr ? dynamic_cast<T*>(in->FindSubView(id)) : nullptr;
}

// The text shortened in its middle to the width, in the current port's font.
Str255 TruncateMiddle(const Str255& text, int32_t width) {
  if (StringWidth(text) <= width) return text;
  // The two halves shrink by turns, the longer one first and the tail on a tie: ten bytes go 5 and
  // 5, 5 and 4, 4 and 4. The loop also stops once one half is empty, so for a very small width the
  // result can still be wider than asked.
  std::string head = text.substr(0, text.size() / 2);
  std::string tail = text.substr(text.size() / 2);
  while (!head.empty() && !tail.empty() && StringWidth(head + kEllipsis + tail) > width) {
    if (head.size() > tail.size()) head.pop_back();
    else tail.erase(0, 1);
  }
  return head + kEllipsis + tail;
}

}  // namespace

Str255 SpecifierRowText(TSequenceSpecifier& specifier) {
  // Sequence id 0 means that the specifier stands for a whole file or folder; it has no range, so
  // the row shows a count of sequences instead.
  if (specifier.GetSequenceId() == 0) {
    if (specifier.CheckSpecifier() != 0) return TruncatePString(Text(kUnreadableTargetText) + specifier.GetName());
    return TruncatePString(specifier.GetName() + "  (" + std::to_string(specifier.CountSequences(kCountFilter)) +
                           " sequences)");
  }
  SequenceSummary summary;
  // The tests run from the worst case down: a sequence that cannot be described gets only the
  // missing text and its name, and a range that does not validate gets a note in place of
  // positions.
  if (!specifier.DescribeSequence(summary)) return TruncatePString(Text(kSpecifierMissingText) + specifier.GetName());
  std::string text = specifier.GetName();
  if (specifier.ValidateRange() != 0) {
    text += Text(kBadRangeText);
  } else {
    int32_t start = 0, end = 0;
    specifier.GetEffectiveBounds(start, end);
    const bool stops = specifier.GetEffectiveRange().truncated;
    // The end bound lies one past the last residue (a whole linear range is 0 to its length), so
    // it is converted with 1 where the start uses 0. The mark follows the end position when the
    // effective range was cut short at a stop.
    text += "  (" + std::to_string(IndexToPosition(summary.firstNumber, start, 0)) + " : " +
            std::to_string(IndexToPosition(summary.firstNumber, end, 1)) + (stops ? std::string(1, kStopMark) : "") + ")";
  }
  // The ambiguous residues are named only when there are some (a count not yet taken, -1, says
  // nothing): a mark and a bare number next to the range read as a placeholder left unfilled.
  if (summary.ambiguityCount == 1) {
    text += Text(kOneAmbiguousText);
  } else if (summary.ambiguityCount > 1) {
    std::string note = Text(kAmbiguousCountText);
    // Only the first ^0 is filled in; a text without one is appended unchanged.
    if (const size_t at = note.find("^0"); at != std::string::npos) note.replace(at, 2, std::to_string(summary.ambiguityCount));
    text += note;
  }
  return TruncatePString(text);
}

Str255 SpecifierPath(TSequenceSpecifier& specifier) {
  const Str255 name = specifier.GetDisplayName();
  return TruncatePString(specifier.TargetIsUntitled() ? Text(kUntitledText) + " " + name : name);
}

// Among single sequences only kind 2 gets the peptide icon, and every other kind falls to the DNA
// icon. Likewise, a target that is not a folder is shown as a file.
ResID SpecifierIconID(TSequenceSpecifier& specifier) {
  if (specifier.GetSequenceId() != 0)
    return specifier.GetSequenceKind() == 2 ? kPeptideSequenceIcon : kDNASequenceIcon;
  return specifier.GetTargetKind() == kSpecifierTargetFolder ? kSequenceFolderIcon : kSequenceFileIcon;
}

// ---- TSequenceSpecifierView ----

void TSequenceSpecifierView::DidCreateFromResource() {
  TView::DidCreateFromResource();
  fListView = dynamic_cast<TSequenceSpecListView*>(FindSubView(kListID));
  fRangePane = dynamic_cast<TSequencePositionView*>(FindSubView(kRangePaneID));
  // The list and the range pane are required; the buttons and range controls below are optional
  // and are skipped when absent.
  if (fListView == nullptr || fRangePane == nullptr) RequireThrow();
  // This has to come after the range pane's own DidCreateFromResource, which clears its list
  // pointer. Without the pointer the pane would not recognise the list's selection announcements.
  fRangePane->SetListView(fListView);
  fListView->AddDependent(fRangePane);
  if (TView* remove = FindSubView(kRemoveButton)) fListView->AddDependent(remove);
  for (IDType id : {kFirstField, kLastField, kStartField, kSegmentRadio, kWholeRadio})
    if (TView* control = FindSubView(id)) control->AddDependent(this);
}

void TSequenceSpecifierView::SetNextHandler(TEventHandler* next) {
  // Worked out before the base call changes the link, so it is true only when the pane goes from
  // having no next handler to having one.
  const bool placed = next != nullptr && GetNextHandler() == nullptr;
  if (next == nullptr && fListView != nullptr) fListView->RefreshSelectedRow();
  TView::SetNextHandler(next);
  if (!placed) return;
  // The flag belongs to the whole program, not to one pane: each placement with both keys down
  // flips it, and it then holds for panes placed later.
  if ((GetCurrentKeyModifiers() & (optionKey | cmdKey)) == (optionKey | cmdKey)) gChooseAtOnce = !gChooseAtOnce;
  if (gChooseAtOnce && fSpecifiers != nullptr && fSpecifiers->GetCount() == 0) AddSequences();
}

void TSequenceSpecifierView::DoUpdate(ChangeID_AC change, MDependable_AC* changedObject, void* changeData) {
  auto* view = dynamic_cast<TView*>(changedObject);
  if (view != nullptr && fRangePane != nullptr) {
    const IDType id = view->GetIdentifier();
    // The sender's identifier decides, not the kind of change, so any announcement from these five
    // controls applies the range. Repeats are harmless because ApplyRangeToSpecifier compares
    // before it writes.
    if (id == kFirstField || id == kLastField || id == kStartField || id == kSegmentRadio || id == kWholeRadio) {
      fRangePane->ApplyRangeToSpecifier();
      return;
    }
  }
  TView::DoUpdate(change, changedObject, changeData);
}

void TSequenceSpecifierView::HandleEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) {
  if (eventNumber != mButtonHit || source == nullptr) return TView::HandleEvent(eventNumber, source, event);
  switch (source->GetIdentifier()) {
    case kAddButton: AddSequences(); break;
    case kRemoveButton: RemoveSelected(); break;
    case kRemoveAllButton: RemoveAll(); break;
    default: return TView::HandleEvent(eventNumber, source, event);
  }
  // Reached after each of the three buttons, even if the list stayed as it was; other sources have
  // already returned to the base class.
  if (TWindow* window = GetWindow()) window->Changed(kPanelCountsChanged, nullptr);
}

// Rebuilds the rows from the 1-based list; a null list gives no rows. The rows are the specifiers
// themselves, so this must run again after anything is added or deleted. The returned count
// doubles as the number of the last row.
int32_t TSequenceSpecifierView::ShowList(TSequenceSpecifierList* list) {
  std::vector<void*> rows;
  if (list != nullptr)
    for (int32_t i = 1; i <= list->GetCount(); ++i) rows.push_back(list->SpecifierAt(i));
  if (fListView != nullptr) {
    fListView->SetList(rows);
    fListView->ForceRedraw();
  }
  return int32_t(rows.size());
}

void TSequenceSpecifierView::SelectRow(int32_t row) {
  if (fListView != nullptr) fListView->SelectRow(row);
}

namespace {

// The pane as the sequence chooser's caller: the chooser offers the pane's kind and hands over
// what the user chose when the user confirms.
class CPaneChooserCaller : public SequenceChooserCaller {
 public:
  explicit CPaneChooserCaller(TSequenceSpecifierView& pane) : fPane(pane) {}
  int32_t GetSequenceKind() override { return fPane.GetSequenceKind(); }
  void SequencesChosen(SequenceChooser& chooser) override { fPane.SequencesChosen(chooser.GetChosenList()); }

 private:
  TSequenceSpecifierView& fPane;
};

}  // namespace

void TSequenceSpecifierView::AddSequences() {
  // Declared before the chooser so that it is destroyed after it, since the chooser is given its
  // address.
  CPaneChooserCaller caller(*this);
  auto chooser = std::make_unique<SequenceChooser>(&caller);
  chooser->RunChooser();
}

void TSequenceSpecifierView::SequencesChosen(TSequenceSpecifierList& chosen) {
  // Taking element 1 each time moves the specifiers over in their order and leaves the chosen list
  // empty. The last row is then selected: two added to three selects row 5.
  if (chosen.GetCount() == 0 || fSpecifiers == nullptr) return;
  while (chosen.GetCount() > 0) fSpecifiers->Append(chosen.RemoveElementAt(1));
  const int32_t rows = ShowList(fSpecifiers);
  SelectRow(rows);
}

void TSequenceSpecifierView::RemoveSelected() {
  if (fListView == nullptr || fSpecifiers == nullptr) return;
  // Read before the selection is cleared, which would lose it.
  const int32_t row = fListView->GetSelectedRow();
  if (row < 1 || row > fSpecifiers->GetCount()) return;
  // The range pane lets go of the specifier before it is deleted.
  fListView->SelectRow(0);
  fSpecifiers->DeleteElementAt(row);
  const int32_t rows = ShowList(fSpecifiers);
  // The last remaining row is selected, not the neighbour of the deleted one: removing row 2 of 5
  // selects row 4.
  if (rows > 0) SelectRow(rows);
}

void TSequenceSpecifierView::RemoveAll() {
  if (fListView == nullptr || fSpecifiers == nullptr || fSpecifiers->GetCount() == 0) return;
  // Clearing the selection makes the range pane write its fields into the old specifier one last
  // time, so that specifier must still exist here.
  fListView->SelectRow(0);
  fSpecifiers->DeleteAll();
  ShowList(fSpecifiers);
}

// ---- TSequenceSpecListView ----

TSequenceSpecifier* TSequenceSpecListView::SpecifierAt(int32_t row) const {
  const auto& list = GetList();
  if (row < 1 || row > int32_t(list.size())) RequireThrow();
  // Row 1 is element 0. The cast relies on ShowList having filled the rows with specifier
  // pointers.
  return static_cast<TSequenceSpecifier*>(list[size_t(row - 1)]);
}

std::string TSequenceSpecListView::GetText(const GridCell& cell) const {
  return SpecifierRowText(*SpecifierAt(cell.row));
}

void TSequenceSpecListView::DrawCell(const GridCell& cell, const VRect& rect) {
  TSequenceSpecifier* specifier = SpecifierAt(cell.row);
  // The icon takes a square as high as the row. If no icon can be loaded the square stays blank,
  // and the text keeps its place.
  const int32_t side = rect.Height();
  if (CIconHandle icon = GetCIcon(SpecifierIconID(*specifier))) {
    const Rect r = ViewToQDRect(VRect{rect.top, rect.left, rect.top + side, rect.left + side});
    PlotCIcon(&r, icon);
    DisposeCIcon(icon);
  }
  VRect text = rect;
  // The inset is subtracted in advance, so text drawn fTextInset in from this edge begins 4 past
  // the icon: with a side of 16 and an inset of 6 the edge moves 14 and the text starts at 20.
  text.left += side + 4 - fTextInset;
  VoidListView::DrawCell(cell, text);
}

void TSequenceSpecListView::RefreshSelectedRow() {
  if (void* selected = GetSelectedObject()) ObjectChanged(selected);
}

// ---- TSequencePositionView ----

void TSequencePositionView::DidCreateFromResource() {
  TView::DidCreateFromResource();
  if (TView* cluster = FindSubView(kRangeCluster)) AddDependent(cluster);
  // Each radio governs one group of fields: the segment radio the first and last positions, the
  // whole radio the start position.
  if (TView* segment = FindSubView(kSegmentRadio); segment != nullptr)
    if (TView* fields = FindSubView(kSegmentFields)) segment->AddDependent(fields);
  if (TView* whole = FindSubView(kWholeRadio); whole != nullptr)
    if (TView* fields = FindSubView(kStartFields)) whole->AddDependent(fields);
  fSpecifier = nullptr;
  fListView = nullptr;
  ShowNoSpecifier();
}

void TSequencePositionView::DoUpdate(ChangeID_AC change, MDependable_AC* changedObject, void* changeData) {
  if (change == kSelectionAnnounced && changedObject == fListView) {
    // The order matters: the fields still show the previous specifier, so pending edits are stored
    // there before the pointer changes. Switching first would write the old range into the newly
    // selected sequence.
    ApplyRangeToSpecifier();
    fSpecifier = static_cast<TSequenceSpecifier*>(changeData);
    ShowSpecifier();
    return;
  }
  Changed(change, changeData);
}

// False also when nothing is selected or the sequence cannot be described, so such cases are
// treated as linear.
bool TSequencePositionView::IsCircularDNA() {
  SequenceSummary summary;
  return fSpecifier != nullptr && fSpecifier->DescribeSequence(summary) && summary.circular != 0 &&
         summary.kind == 1;
}

void TSequencePositionView::ShowNoSpecifier() {
  if (auto* start = Find<TSequencePositionText>(this, kStartField)) start->SetStartFieldState(true);
  for (IDType id : {kWholeRadio, kSegmentRadio})
    if (auto* radio = Find<TDependentRadio>(this, id)) {
      // The radio is switched off before it announces, so that its group of fields hears the new
      // state.
      radio->SetOn(false, true);
      radio->AnnounceState(nullptr);
    }
  if (auto* cluster = Find<TControl>(this, kRangeCluster)) cluster->SetEnabled(false, true);
  if (auto* shape = Find<TStaticText>(this, kShapeText)) shape->SetText(Str255(), true);
}

void TSequencePositionView::ShowSpecifier() {
  if (auto* path = Find<TStaticText>(this, kPathText)) {
    Str255 text = fSpecifier != nullptr ? SpecifierPath(*fSpecifier) : Str255();
    // A path that does not fit is cut in its middle, where it names the least.
    CPortSaver port(GetWorkPort());
    // StringWidth measures in the current port's font, so the field's style is applied to the work
    // port before the text is measured; the saver then restores the port.
    path->fTextStyle.Apply();
    // The limit is twice the view's width, room for about two lines.
    path->SetText(TruncateMiddle(text, 2 * path->GetSize().h), true);
  }
  // A file or folder still shows its path above; only its range controls are blanked.
  if (fSpecifier == nullptr || fSpecifier->GetSequenceId() == 0) return ShowNoSpecifier();
  const int32_t first = fSpecifier->RefreshFirstNumber();
  const int32_t from = IndexToPosition(first, fSpecifier->GetRangeStart(), 0);
  const int32_t to = IndexToPosition(first, fSpecifier->GetRangeEnd(), 1);
  if (auto* field = Find<TSequencePositionText>(this, kFirstField)) field->SetValue(from, true);
  if (auto* field = Find<TSequencePositionText>(this, kLastField)) field->SetValue(to, true);
  if (auto* field = Find<TSequencePositionText>(this, kStartField)) field->SetValue(from, true);
  const bool circular = IsCircularDNA();
  // Only a circular DNA sequence can be taken whole from a chosen start, so the start field is
  // dimmed for the others.
  if (auto* start = Find<TSequencePositionText>(this, kStartField)) start->SetStartFieldState(!circular);
  if (auto* cluster = Find<TCluster>(this, kRangeCluster)) {
    cluster->SetEnabled(true, true);
    cluster->SelectById(fSpecifier->IsWholeRange() ? kWholeRadio : kSegmentRadio, true);
  }
  // The radios tell their fields whether they apply.
  for (IDType id : {kWholeRadio, kSegmentRadio})
    if (auto* radio = Find<TDependentRadio>(this, id)) {
      radio->SetEnabled(true, true);
      radio->AnnounceState(nullptr);
    }
  if (auto* shape = Find<TStaticText>(this, kShapeText)) shape->SetText(Text(circular ? kCircularText : kLinearText), true);
}

// Answers true only when the specifier was changed. It runs both when a control changes and just
// before another row is shown.
bool TSequencePositionView::ApplyRangeToSpecifier() {
  if (fSpecifier == nullptr || fSpecifier->GetSequenceId() == 0) return false;
  const int32_t first = fSpecifier->RefreshFirstNumber();
  const int32_t length = fSpecifier->RefreshLength();
  // A missing field reads as 0, and a missing whole radio below counts as a whole range.
  auto value = [&](IDType id) {
    auto* field = Find<TSequencePositionText>(this, id);
    return field != nullptr ? field->GetValue() : 0;
  };
  auto* whole = Find<TRadio>(this, kWholeRadio);
  const bool isWhole = whole == nullptr || whole->IsOn();
  int32_t start = 0;
  int32_t end = length;
  if (isWhole) {
    // Equal bounds with the whole flag mean once round the circle from that residue: with first
    // number 1, a start of 101 gives 100 and 100. A linear whole range keeps 0 and the length.
    if (IsCircularDNA()) start = end = PositionToIndex(first, value(kStartField), 0);
  } else {
    // The start index is inclusive and the end exclusive: with first number 1, positions 10 to 20
    // become 9 and 20, which is 11 residues.
    start = PositionToIndex(first, value(kFirstField), 0);
    end = PositionToIndex(first, value(kLastField), 1);
  }
  // Leaving when nothing differs keeps fields that were merely refilled from notifying the list
  // again.
  if (isWhole == fSpecifier->IsWholeRange() && start == fSpecifier->GetRangeStart() && end == fSpecifier->GetRangeEnd())
    return false;
  // The specifier takes the segment the fields show, whatever its order, so that the row and the
  // run never differ from the fields: on a circular sequence a first position after the last runs
  // through the origin; on a linear one the row says the range does not fit and the run refuses
  // it with a message naming the sequence.
  fSpecifier->SetRange(isWhole, start, end);
  if (fListView != nullptr) fListView->ObjectChanged(fSpecifier);
  return true;
}

// ---- TSequencePositionText ----

TSequencePositionText::TSequencePositionText() {
  // The full int32 range is allowed because a sequence's numbering may start below zero; 0 itself
  // is refused in Validate.
  fMinimum = INT32_MIN;
  fMaximum = INT32_MAX;
}

void TSequencePositionText::DidCreateFromResource() {
  TNeedsCharsNumberText::DidCreateFromResource();
  fEnabledByRadio = false;
  fDimmedByOwner = false;
  // Limits of 0 and 0 from the resource are taken as no limits, since they would otherwise admit
  // only 0.
  if (fMinimum == 0 && fMaximum == 0) {
    fMinimum = INT32_MIN;
    fMaximum = INT32_MAX;
  }
}

void TSequencePositionText::DoUpdate(ChangeID_AC change, MDependable_AC* changedObject, void* changeData) {
  (void)changedObject;
  if (change == kChangeEnable) {
    // The radio's wish is recorded apart from the owner's dimming, and the field is enabled only
    // when both allow it.
    fEnabledByRadio = true;
    SetEnabled(!fDimmedByOwner, true);
  } else if (change == kChangeDisable) {
    // The keyboard target is given up while the field is still enabled, so that a disabled field
    // is not left taking keystrokes.
    GiveUpKeyboardTarget(*this);
    SetEnabled(false, true);
    fEnabledByRadio = false;
  }
  Changed(change, changeData);
}

void TSequencePositionText::SetStartFieldState(bool dim) {
  if (dim == fDimmedByOwner) return;
  fDimmedByOwner = dim;
  // While the radio has the field off, only the flag changes; the next enable message takes it
  // into account.
  if (!fEnabledByRadio) return;
  if (dim) GiveUpKeyboardTarget(*this);
  SetEnabled(!dim, true);
}

void TSequencePositionText::DoResignTarget() {
  TNeedsCharsNumberText::DoResignTarget();
  // Sent after the base class has finished resigning. The outer view is a dependent of the field
  // and answers by applying the range.
  Changed(kPositionEditingEnded, nullptr);
}

int32_t TSequencePositionText::Validate() {
  // A disabled field does not take part in the range, so whatever it holds passes.
  if (!IsEnabled()) return 0;
  if (fText.empty()) return TNeedsCharsNumberText::Validate();
  if (const int32_t code = TNumberText::Validate()) return code;
  // Residue numbers run from -1 straight to 1, so 0 names no residue and has an error code of its
  // own.
  return GetValue() == 0 ? kPositionZeroError : 0;
}

void TSequencePositionText::ReportValidationError(int32_t code) {
  if (code != kPositionZeroError) return TNeedsCharsNumberText::ReportValidationError(code);
  // The refused 0 is replaced by 1, so the field holds an acceptable number once the alert is
  // closed.
  SetText("1", true);
  // The pane has three position fields: the message names the one meant, by its label, and the
  // range it takes besides 0.
  const std::string params[4] = {FieldSubject(*this), WholeRange(*this), {}, {}};
  ParamText(SubstituteParams(Text(kPositionZeroText), params));
  Alert(kMessageAlert);
}

// Has to run before the pane is created from its resource, because the views are made by these
// class names.
void RegisterSequenceSpecifierViewClasses() {
  RegisterClass<TSequenceSpecifierView>("TSequenceSpecifierView");
  RegisterClass<TSequenceSpecListView>("TSequenceSpecListView");
  RegisterClass<TSequencePositionView>("TSequencePositionView");
  RegisterClass<TSequencePositionText>("TSequencePositionText");
}
