// The drawing tools: the program-wide tool state made when the application starts its services
// and torn down when it quits. Tool 0 is the selection tool; tools 1 to 6 draw a new text box,
// table, line, rectangle, rounded rectangle or oval, each a copy of its prototype figure (the
// prototype list, in tool order); tool 7 is the chosen tool extension (notebook/ToolExtensions.h).
//
// The palette TToolsMenuView is the Drawing Tool menu (101) drawn as a grid of seven cells, two
// rows of four, each the tool's cursor image, the current tool's cell framed; it also floats in a
// palette window of its own (Show Tools Palette). A tool chosen in the palette is used for one
// sketch and then the selection tool comes back, unless the tool was made sticky: chosen from the
// menu, double-clicked in the palette, or the command and option keys held while drawing. The
// palette's contextual menu (10001) chooses among the tool extensions.
#pragma once

#include <cstdint>

#include "notebook/ChildItemLists.h"
#include "ui/MenuPaletteKinds.h"

class TChildView;

constexpr int32_t kSelectionTool = 0;
constexpr int32_t kExtensionTool = 7;
constexpr int16_t kToolCellCount = 7;
constexpr int16_t kNoToolCell = 8;
constexpr int16_t kFirstToolCursor = 10101;  // 10101 + tool: the tools' cursors ('CURS')
constexpr int16_t kToolCellHeight = 24;
constexpr int16_t kToolCellWidth = 36;
constexpr int16_t kToolColumns = 4;

class TToolsMenuView : public CellMenuView {
 public:
  // The menu must exist (the logic error otherwise); its items become the seven cells.
  explicit TToolsMenuView(int16_t menuID = kToolsMenu);
  ~TToolsMenuView() override;

  // Tool 0: none; tools 1-6: the prototype; tool 7: the current extension (none when 0).
  virtual TChildView* GetCurrentPrototype();
  virtual void SetToolSticky(bool sticky) { fSticky = sticky; }
  // After a tool was used: back to the selection tool, or (forced, or sticky) to the chosen tool.
  virtual void RevertTool(bool force);
  virtual void ChooseTool(int32_t tool);
  virtual void ChooseExtension(int32_t extension);
  virtual void SelectTool(int32_t tool, bool redraw);
  virtual void SelectExtension(int32_t extension, bool redraw);

  int32_t GetCurrentTool() const { return fCurrentTool; }
  int32_t GetCurrentExtension() const { return fCurrentExtension; }
  int16_t GetFramedCell() const { return fFramedCell; }
  int32_t GetChosenTool() const { return fChosenTool; }
  bool IsSticky() const { return fSticky; }
  // Whether the palette's window is open and shown.
  bool IsPaletteShown() const;
  // Shows the palette window (made on first use), or hides it.
  void ShowPalette(bool show);

  int32_t GetCellSize() override { return PackSize(kToolCellHeight, kToolCellWidth); }
  int16_t GetColumnCount() override { return kToolColumns; }
  void DrawItem(TMenu* menu, int16_t item, const Rect& rect) override;
  // A click on an enabled cell chooses its tool for one sketch; a double click keeps it.
  bool HandleMouseDown(const VPoint& where, TToolboxEvent* event, const VPoint& clickParam) override;
  TMenu* GetContextualMenu(const VPoint& where, TToolboxEvent* event) override;

 private:
  void Redraw(bool redraw);

  int32_t fCurrentTool = kSelectionTool;
  int32_t fCurrentExtension = 0;
  int16_t fFramedCell = 1;
  bool fSticky = false;
  int32_t fChosenTool = kSelectionTool;
};

// The program-wide objects (null before the set-up and after the tear-down).
TPrototypeList* GetPrototypeList();
TToolsMenuView* GetToolsPalette();

// Makes the prototype list with the six default prototypes (unless it already holds them), the
// tool extensions and the palette.
void SetUpToolPrototypes();
// The palette closes and goes, then the tool extensions (saved when changed).
void TearDownToolPrototypes();
// The prototype list empties and goes.
void FreeToolPrototypes();

// With an active notebook the Tools menu, the extensions menu and the palette are enabled (the
// chosen extension checked); without, they are disabled.
void EnableToolMenus(bool active);

// Registers the palette's window class ("TToolsPaletteWindow").
void RegisterDrawingToolClasses();
