/*
 * Carries the two header lines between a TTableInfo and the text fields of its window. ShowAll
 * fills the fields from the stored lines and ApplyEdits takes them back, each after the inherited
 * work, and both write only where the texts differ.
 */
#include "tables/TableInfoView.h"

#include "platform/core/Object.h"
#include "platform/core/TextUtils.h"
#include "platform/framework/EditText.h"
#include "tables/TableInfo.h"

namespace {

TEditText* Field(TView* pane, IDType id) { return dynamic_cast<TEditText*>(pane->FindSubView(id)); }

void ShowLine(TView* pane, IDType id, const Str255& line, bool redraw) {
  // An equal text is not set again, which spares the field a needless change and redraw.
  if (TEditText* field = Field(pane, id); field != nullptr && field->GetText() != line)
    field->SetText(line, redraw);
}

// The field's text, cut to a header line's length; false when there is no field.
bool EditedLine(TView* pane, IDType id, Str255& line) {
  TEditText* field = Field(pane, id);
  if (field == nullptr) return false;
  line = TruncatePString(field->GetText());
  return true;
}

}  // namespace

TTableInfo* TTableInfoView::GetTableInfo() const { return dynamic_cast<TTableInfo*>(GetInfo()); }

void TTableInfoView::ShowSizes(bool) {}

void TTableInfoView::ShowAll(bool redraw) {
  TInfoView::ShowAll(redraw);
  TTableInfo* info = GetTableInfo();
  if (info == nullptr) return;
  Str255 line;
  info->GetHeaderLine1(line);
  ShowLine(this, 'MinA', line, redraw);
  info->GetHeaderLine2(line);
  ShowLine(this, 'MaxA', line, redraw);
}

bool TTableInfoView::ApplyEdits(bool& sizesChanged) {
  // The inherited answer is only ever raised to true below, so a general edit still counts when
  // both header lines are unchanged.
  bool applied = TInfoView::ApplyEdits(sizesChanged);
  TTableInfo* info = GetTableInfo();
  if (info == nullptr) return applied;
  Str255 edited, stored;
  if (EditedLine(this, 'MinA', edited)) {
    info->GetHeaderLine1(stored);
    // The edited text is already cut here, so typing beyond the kept length, with the kept part
    // unchanged, is no edit.
    if (edited != stored) {
      info->SetHeaderLine1(edited);
      applied = true;
    }
  }
  if (EditedLine(this, 'MaxA', edited)) {
    info->GetHeaderLine2(stored);
    if (edited != stored) {
      info->SetHeaderLine2(edited);
      applied = true;
    }
  }
  return applied;
}

TEventHandler* TTableInfoView::Clone() {
  auto* copy = new TTableInfoView;
  CopyInto(*copy);
  return copy;
}

void RegisterTableInfoClasses() { RegisterClass<TTableInfoView>("TTableInfoView"); }
