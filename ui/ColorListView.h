// The list view of the custom colours: each colour's name drawn in the colour itself; a selected
// row is painted in its colour with the name in white.
#pragma once

#include "app/ItemListView.h"
#include "ui/Colors.h"

class TColorListView : public TItemListView {
 public:
  TCustomColorList* GetColorList() const { return fColorList; }
  // Shows the custom colours (the rows of any other list have no colour and are not drawn).
  void SetColorList(TCustomColorList* list) { SetItemList(list); }
  void SetItemList(TItemList* list) override;

  // A row's name in its colour; nothing without a colour list.
  void DrawCell(const GridCell& cell, const VRect& rect) override;
  // Selected rows are painted by DrawCell in their colour.
  void HighlightCell(const GridCell& cell, const VRect& rect) override;
  // Redraws the first cell of the cells (the top-left of their bounds) between the highlight
  // states off and on: off draws the name in the colour on white, on draws it in white on the
  // colour. Nothing happens without a colour list, for other states, for no cells, or when the
  // view cannot draw.
  void HiliteCells(const TGridViewDesignator& cells, HLState fromHL, HLState toHL);
  TEventHandler* Clone() override;

 private:
  bool RowColor(int32_t row, RGBColor& color) const;
  // Erases the cell in the state's background and draws the name in the state's colour.
  void DrawCellInState(const GridCell& cell, const VRect& rect, HLState state);

  TCustomColorList* fColorList = nullptr;
};
