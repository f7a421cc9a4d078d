/*
 * Shows the entries of a sequence tree as a list with name, length, kind and description columns,
 * and handles selection and file drops in it. Row text is a copy taken from the tree by
 * RelayoutPanes, so it goes stale until that runs again after the tree changes. Row numbers equal
 * tree indexes, both counted from 1. The selection lives in the tree's flags: user clicks are
 * copied from the grid into the flags, while programmed changes set the flags first and then
 * rebuild the grid selection through SelectRowsFromTree. List rows and header go through the same
 * DrawRow, so their columns share one layout.
 */
#include "sequence_editor/SequenceEntryList.h"

#include <algorithm>
#include <filesystem>
#include <string_view>

#include "app/DocumentKinds.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Handles.h"
#include "platform/framework/Application.h"
#include "platform/framework/Command.h"
#include "platform/framework/CommandNumbers.h"
#include "platform/framework/DragDrop.h"
#include "platform/framework/Scroller.h"
#include "platform/framework/ViewResource.h"
#include "platform/framework/Window.h"
#include "platform/gfx/QuickDraw.h"
#include "platform/gfx/Text.h"
#include "sequence/Sequence.h"
#include "sequence/SequenceInfo.h"
#include "sequence/SequenceTree.h"
#include "sequence_editor/SequenceDocument.h"
#include "sequence_editor/SequencePrinter.h"
#include "ui/DrawingUtilities.h"

namespace {

constexpr int32_t kIndentPerDepth = 14;
constexpr int32_t kColumnInset = 6;
constexpr size_t kMaxDescription = 200;

// Peptides return before the RNA and circular tests, so those properties only show for nucleic
// acids, as in "DNA, circular".
std::string KindText(const TSequence& sequence) {
  if (sequence.GetKind() == kSequenceKindPeptide) return "Protein";
  std::string text = sequence.IsRNA() ? "RNA" : "DNA";
  if (sequence.IsCircular()) text += ", circular";
  return text;
}

// What the comment says the sequence is: the text of a GenBank DEFINITION or EMBL DE line among
// its first lines (the header an entry was read with), with the lines that continue it, else its
// first line; at most kMaxDescription characters.
std::string DescriptionOf(const TSequence& sequence) {
  TSequenceInfo* info = sequence.GetInfo();
  if (info == nullptr) return {};
  CHandleOwner text(info->GetCommentText());
  if (text.Get() == nullptr) return {};
  // The view and the lines cut from it point into the handle's block, so text must stay in scope
  // until the result has been copied into a std::string. The length comes from the handle size,
  // not from a terminator.
  const std::string_view comment(*text.Get(), size_t(GetHandleSize(text.Get())));
  std::vector<std::string_view> lines;
  // Splitting stops after 60 lines, which bounds the work on a long comment. A last line without a
  // break is still kept: end becomes the comment's size and the next at lies past it.
  for (size_t at = 0; at < comment.size() && lines.size() < 60;) {
    size_t end = comment.find_first_of("\r\n", at);
    if (end == std::string_view::npos) end = comment.size();
    lines.push_back(comment.substr(at, end - at));
    at = end + 1;
  }
  auto trimmed = [](std::string_view line) {
    while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
    while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
    return line;
  };
  for (size_t i = 0; i < lines.size(); ++i) {
    // A key must stand at the very start of a line, in capitals. The spaces in "DE   " are part of
    // the key, so ordinary words beginning with DE do not match.
    for (std::string_view key : {std::string_view("DEFINITION"), std::string_view("DE   ")}) {
      if (lines[i].substr(0, key.size()) != key) continue;
      std::string description(trimmed(lines[i].substr(key.size())));
      // GenBank continues on indented lines, EMBL on further DE lines.
      for (size_t k = i + 1; k < lines.size() && description.size() < kMaxDescription; ++k) {
        const bool continues = key == "DE   " ? lines[k].substr(0, 5) == "DE   " : !lines[k].empty() && lines[k].front() == ' ';
        if (!continues) break;
        // The length is tested before a line is added, so the text can overshoot: 190 characters
        // plus a space and a line of 70 make 261, which the return cuts to 200.
        description += ' ';
        description += trimmed(key == "DE   " ? lines[k].substr(5) : lines[k]);
      }
      return description.substr(0, kMaxDescription);
    }
  }
  for (std::string_view line : lines)
    if (!trimmed(line).empty()) return std::string(trimmed(line).substr(0, kMaxDescription));
  return {};
}

// Draws nothing when the column cannot hold more than its two insets, 12 pixels in all. A 110
// pixel column leaves 98 for the text, which is shortened to that width.
void DrawClipped(const std::string& text, int32_t left, int32_t right, int32_t baseline) {
  if (text.empty() || right - left <= 2 * kColumnInset) return;
  Str255 shown = text.substr(0, 255);
  TruncateStringToWidth(shown, int16_t(right - left - 2 * kColumnInset), true, false);
  MoveTo(int16_t(left + kColumnInset), int16_t(baseline));
  DrawString(shown);
}

// Imports the files dropped on a document's list; Quillon documents among them are opened.
class TImportDroppedFilesCommand : public TCommand {
 public:
  // The document is held as a plain pointer and must outlive the command.
  TImportDroppedFilesCommand(TSequenceDocument* document, std::vector<std::filesystem::path> files)
      : TCommand(cDrop, document), fDocument(document), fFiles(std::move(files)) {}
  void Perform() override {
    std::vector<FSSpec> imports;
    std::vector<std::filesystem::path> documents;
    for (const auto& path : fFiles) {
      FSSpec spec = SpecFromPath(path);
      FInfo info;
      // The type recorded in the file's Finder information wins; the name decides only when that
      // type is missing or unknown.
      OSType type = FSpGetFInfo(spec, info) == noErr ? info.fdType : OSType(0);
      if (type == 0 || type == kUnknownType) type = FileTypeFromName(spec.name);
      if (type == kDNAFileType || type == kPeptideFileType || type == kNotebookFileType)
        documents.push_back(path);
      else
        imports.push_back(spec);
    }
    // Imports go into this document first; documents are opened afterwards through the
    // application, in one call.
    if (!imports.empty()) fDocument->ImportFiles(imports);
    if (!documents.empty())
      if (TApplication* app = GetApplication()) app->OpenDocumentsEvent(documents);
    TCommand::Perform();
  }

 private:
  TSequenceDocument* fDocument;
  std::vector<std::filesystem::path> fFiles;
};

}  // namespace

std::string FormatResidueCount(int64_t count) {
  std::string digits = std::to_string(count < 0 ? -count : count);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes before a digit when the digits left, itself included, are a multiple of three:
    // 1234567 gets one with six left and one with three left, giving 1,234,567. The sign is added
    // last so that it does not count as a digit.
    if (i != 0 && (digits.size() - i) % 3 == 0) out.push_back(',');
    out.push_back(digits[i]);
  }
  return count < 0 ? "-" + out : out;
}

// ---- TSequenceEntryRows ----

void TSequenceEntryRows::Fill(const TSequenceTree* tree) {
  fRows.clear();
  if (tree == nullptr) return;
  fRows.reserve(size_t(tree->GetCount()));
  for (int32_t i = 1; i <= tree->GetCount(); ++i) {
    const TSequence* s = tree->SequenceAt(i);
    SequenceEntryRow row;
    // A null sequence still gets a row, blank but with its depth; skipping it would shift later
    // rows away from their tree indexes.
    row.depth = tree->Depth(i);
    if (s != nullptr) {
      row.name = s->GetName();
      row.length = FormatResidueCount(s->GetLength(0));
      row.kind = KindText(*s);
      row.description = DescriptionOf(*s);
    }
    fRows.push_back(std::move(row));
  }
}

// Returns five edges for four columns, relative to the row's left side. Width 1000 gives 0, 300,
// 410, 530, 1000. Below 600 the name column stays at 180, so width 300 gives 0, 180, 290, 410, 410
// and the empty description column is skipped by DrawClipped.
std::vector<int32_t> TSequenceEntryRows::ColumnEdges(int32_t width) {
  const int32_t name = 0;
  const int32_t length = std::max<int32_t>(180, width * 30 / 100);
  const int32_t kind = length + 110;
  const int32_t description = kind + 120;
  return {name, length, kind, description, std::max(width, description)};
}

int32_t TSequenceEntryRows::RowHeight() { return 20; }

// Row 0 is the headings; entries start at 1. The caller sets the font beforehand, since the
// baseline is computed from the current one: in a 20 pixel row with ascent 12 and descent 3 it
// lies 2 + 12 = 14 below the top.
void TSequenceEntryRows::DrawRow(int32_t index, const Rect& rect) const {
  FontInfo fi{};
  GetFontInfo(&fi);
  const int32_t baseline = rect.top + (rect.bottom - rect.top - (fi.ascent + fi.descent)) / 2 + fi.ascent;
  const std::vector<int32_t> edges = ColumnEdges(rect.right - rect.left);
  auto at = [&](size_t column) { return rect.left + edges[column]; };
  if (index == 0) {
    DrawClipped("Name", at(0), at(1), baseline);
    DrawClipped("Length", at(1), at(2), baseline);
    DrawClipped("Kind", at(2), at(3), baseline);
    DrawClipped("Description", at(3), at(4), baseline);
    return;
  }
  const SequenceEntryRow& row = Row(index);
  // Depth 3 starts the name 42 pixels further in. Depths beyond 20 all indent by 280, and negative
  // ones by nothing.
  DrawClipped(row.name, at(0) + kIndentPerDepth * std::clamp<int32_t>(row.depth, 0, 20), at(1), baseline);
  // The length stands right-aligned in its column.
  const int16_t width = StringWidth(row.length.substr(0, 255));
  // With edges 300 and 410 and a number 50 wide, drawing starts at 354. A number too wide for the
  // column starts at its left edge instead of running into the name.
  MoveTo(int16_t(std::max<int32_t>(at(1), at(2) - kColumnInset - width)), int16_t(baseline));
  DrawString(row.length.substr(0, 255));
  DrawClipped(row.kind, at(2), at(3), baseline);
  DrawClipped(row.description, at(3), at(4), baseline);
}

// ---- TSequenceEntryList ----

TSequenceEntryList::TSequenceEntryList() = default;

// Undoes the AddDropView made in DidCreateFromResource, so the window does not keep a pointer to a
// destroyed view.
TSequenceEntryList::~TSequenceEntryList() {
  if (TWindow* window = GetWindow()) window->RemoveDropView(this);
}

void TSequenceEntryList::DidCreateFromResource() {
  TTextListView::DidCreateFromResource();
  fSingleSelection = false;
  if (TWindow* window = GetWindow()) window->AddDropView(this);
}

std::string TSequenceEntryList::GetItemText(int32_t item) const {
  if (item < 1 || item > fRows.Count()) return {};
  const SequenceEntryRow& row = fRows.Row(item);
  return row.name + "\t" + row.length + "\t" + row.kind + "\t" + row.description;
}

void TSequenceEntryList::DrawCell(const GridCell& cell, const VRect& rect) {
  // Row 0 must be stopped here, because DrawRow would take it for the headings.
  if (cell.row < 1 || cell.row > fRows.Count()) return;
  fRows.DrawRow(cell.row, ViewToQDRect(rect));
}

// The flags are updated before the base call, so code reached from there finds the new selection
// in the tree. Only kTreeSelected changes; the other bits of each entry are kept. The loop stops
// at the shorter of tree and grid.
void TSequenceEntryList::SelectionChangedByUser(TToolboxEvent* event) {
  if (fTree != nullptr) {
    for (int32_t i = 1; i <= fTree->GetCount() && i <= GetNumberOfRows(); ++i) {
      uint16_t flags = fTree->Flags(i);
      flags = IsCellSelected(GridCell{i, 1}) ? (flags | kTreeSelected) : (flags & ~kTreeSelected);
      fTree->SetFlags(i, flags);
    }
  }
  TTextListView::SelectionChangedByUser(event);
}

bool TSequenceEntryList::WillAcceptDrag(TDragSession& drag) {
  return drag.HasFlavor(kDragFlavorTypeHFS) && dynamic_cast<TSequenceDocument*>(GetDocument()) != nullptr;
}

// Returns null when there is nothing to do. Items without a file path are passed over, and no file
// is touched until the command's Perform runs.
TCommand* TSequenceEntryList::MakeDropCommand(CommandNumber number, TDragSession& drag) {
  auto* document = dynamic_cast<TSequenceDocument*>(GetDocument());
  if (number != cDrop || document == nullptr) return nullptr;
  std::vector<std::filesystem::path> files;
  for (TDragItem& item : drag.GetItems()) {
    std::string path;
    if (item.GetFlavorData(kDragFlavorTypeHFS, path)) files.emplace_back(path);
  }
  if (files.empty()) return nullptr;
  return new TImportDroppedFilesCommand(document, std::move(files));
}

// The tree is kept as a plain pointer, not owned; null is allowed and empties the list.
void TSequenceEntryList::SetSequenceTree(TSequenceTree* tree) {
  fTree = tree;
  RelayoutPanes();
}

void TSequenceEntryList::SetAlignmentInfo(std::shared_ptr<TAlignmentInfo> info) { fAlignment = std::move(info); }

void TSequenceEntryList::SetSequenceFormat(std::shared_ptr<TSequenceFormat> format) { fFormat = std::move(format); }

void TSequenceEntryList::CaptureLayout(SequenceEditorLayout& layout) {
  // Starting from the layout last applied passes on the settings this view does not use. Only the
  // selection is brought up to date: a stale sequence selection is cleared when nothing is
  // selected now, but a selection of another kind is left as it was.
  layout = fLayout;
  if (fTree == nullptr) return;
  const std::array<int32_t, 4> mask = SelectedSequenceMask(*fTree);
  if (mask != std::array<int32_t, 4>{}) {
    layout.selectionKind = LayoutSelection::kSequences;
    layout.selection = mask;
  } else if (layout.selectionKind == LayoutSelection::kSequences) {
    layout.selectionKind = LayoutSelection::kNone;
    layout.selection = {};
  }
}

void TSequenceEntryList::ApplyLayout(const SequenceEditorLayout& layout) {
  // Stored even when there is no tree or no sequence selection to apply, so CaptureLayout can hand
  // it back.
  fLayout = layout;
  if (fTree == nullptr || layout.selectionKind != LayoutSelection::kSequences) return;
  for (int32_t i = 1; i <= fTree->GetCount(); ++i) {
    // An entry that is not shown ends up deselected even if the mask names it.
    const bool selected = (fTree->Flags(i) & kTreeShown) != 0 && MaskSelects(layout.selection, i);
    fTree->SetFlags(i, selected ? (fTree->Flags(i) | kTreeSelected) : (fTree->Flags(i) & ~kTreeSelected));
  }
  SelectRowsFromTree(true);
}

TScroller* TSequenceEntryList::GetScrollingView() { return GetScroller(true); }

// The order matters: the item count comes from the filled rows, the row heights cover that count,
// and the selection is limited to the rows the grid has by then.
void TSequenceEntryList::RelayoutPanes() {
  fRows.Fill(fTree);
  SetItemCount(fRows.Count(), false);
  SetRowHeight(1, GetNumberOfRows(), TSequenceEntryRows::RowHeight());
  AdjustFrame();
  // The list fills the window below its rows too, so that files dropped anywhere in it arrive.
  if (TScroller* scroller = GetScroller(true); scroller != nullptr && GetSize().v < scroller->GetSize().v)
    Resize(VPoint{scroller->GetSize().v, GetSize().h}, false);
  // No redraw here, since ForceRedraw follows.
  SelectRowsFromTree(false);
  ForceRedraw();
  if (TWindow* window = GetWindow())
    if (auto* printing = dynamic_cast<TSequencePrintingView*>(window->FindSubView(kPrintingViewID)))
      printing->FitToRows(fRows);
}

void TSequenceEntryList::SelectRowsFromTree(bool redraw) {
  TGridViewDesignator selection;
  if (fTree != nullptr) {
    // Runs of selected rows go in as one rectangle each.
    const int32_t last = std::min(fTree->GetCount(), GetNumberOfRows());
    for (int32_t i = 1; i <= last; ++i) {
      if (!TreeFilterMatches(fTree->Flags(i), kFilterShownAndSelected)) continue;
      int32_t end = i;
      while (end + 1 <= last && TreeFilterMatches(fTree->Flags(end + 1), kFilterShownAndSelected)) ++end;
      // The rectangle's end row and column are exclusive: rows 3 to 5 go in as {3, 1, 6, 2}.
      selection.AddRect({i, 1, end + 1, 2});
      i = end;
    }
  }
  SetSelection(selection, false, redraw);
}

// Clears the text pane mark from every entry whatever the arguments, as this view has no text
// editing.
void TSequenceEntryList::SetTextEditSequence(int32_t, bool) {
  if (fTree == nullptr) return;
  for (int32_t i = 1; i <= fTree->GetCount(); ++i)
    if ((fTree->Flags(i) & kTreeTextPane) != 0) fTree->SetFlags(i, fTree->Flags(i) & ~kTreeTextPane);
}

bool TSequenceEntryList::SaveTextSelection(SavedTextSelection&) { return false; }

void TSequenceEntryList::RestoreTextSelection(const SavedTextSelection&, bool) {}

void TSequenceEntryList::SetAdornment(const AdornmentSettings&) {
  // The list shows no residues: adornments have nothing to mark here.
}

// An index outside the tree is ignored. The whole grid selection is rebuilt from the flags, not
// just this row.
void TSequenceEntryList::SetSequenceSelected(int32_t treeIndex, bool selected, bool redraw) {
  if (fTree == nullptr || treeIndex < 1 || treeIndex > fTree->GetCount()) return;
  const uint16_t flags = fTree->Flags(treeIndex);
  fTree->SetFlags(treeIndex, selected ? (flags | kTreeSelected) : (flags & ~kTreeSelected));
  SelectRowsFromTree(redraw);
}

// Entries that are not shown keep the selected flag they had; ClearSelection removes it from them
// too.
void TSequenceEntryList::SelectAllSequences(bool redraw) {
  if (fTree == nullptr) return;
  for (int32_t i = 1; i <= fTree->GetCount(); ++i)
    if ((fTree->Flags(i) & kTreeShown) != 0) fTree->SetFlags(i, fTree->Flags(i) | kTreeSelected);
  SelectRowsFromTree(redraw);
}

void TSequenceEntryList::ClearSelection(bool redraw) {
  if (fTree == nullptr) return;
  for (int32_t i = 1; i <= fTree->GetCount(); ++i) fTree->SetFlags(i, fTree->Flags(i) & ~kTreeSelected);
  SelectRowsFromTree(redraw);
}

void TSequenceEntryList::RevealSequence(int32_t treeIndex) {
  if (treeIndex >= 1 && treeIndex <= GetNumberOfRows()) RevealCell(GridCell{treeIndex, 1});
}

void TSequenceEntryList::InvalidateSequence(int32_t treeIndex) {
  if (treeIndex >= 1 && treeIndex <= GetNumberOfRows()) InvalidateCell(GridCell{treeIndex, 1});
}

// ---- TSequenceListHeader ----

void TSequenceListHeader::Draw(const VRect& area) {
  TView::Draw(area);
  const Rect r = ViewToQDRect(GetExtent());
  TextFont(applFont);
  TextSize(12);
  TextFace(bold);
  // A temporary without entries is enough, as row 0 reads only the column edges. The font is set
  // first because DrawRow measures with it.
  TSequenceEntryRows().DrawRow(0, r);
  TextFace(0);
  // Bottom is exclusive, so the line goes one pixel higher to stay inside the view.
  MoveTo(r.left, int16_t(r.bottom - 1));
  LineTo(r.right, int16_t(r.bottom - 1));
}

// The strings are independent of the C++ names: renaming a class leaves its registered name
// unchanged.
void RegisterSequenceEntryListClasses() {
  RegisterClass<TSequenceEntryList>("TSequenceEntryList");
  RegisterClass<TSequenceListHeader>("TSequenceListHeader");
  RegisterClass<TSequencePrintingView>("TSequencePrintingView");
}
