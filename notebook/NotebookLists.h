// The notebook's named lists and its drawing tools.
//
// Bookmarks name child figures of the notebook (menu 104, sorted by name); appendixes are figures
// kept with the notebook but outside its pages (menu 107, sorted by name; the list owns them).
// The drawing tools are the program-wide tool state: tool 0 is the selection tool, tools 1 to 6
// draw a new text box, table, arrow, rectangle, rounded rectangle or oval from a prototype; a
// chosen tool is used for one sketch and then the selection tool comes back unless the choice was
// made sticky (or the command and option keys are held).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "app/ItemList.h"

class TChildView;

struct BookmarkRecord {
  Str255 name;
  TChildView* figure = nullptr;
};

class TBookmarkList : public TemplateMenuItemList<BookmarkRecord> {
 public:
  TBookmarkList() : TemplateMenuItemList<BookmarkRecord>(104) {}
  int32_t AddBookmark(const Str255& name, TChildView* figure);
  // Removes every bookmark of the figure.
  void RemoveBookmark(TChildView* figure);
  TChildView* GetFigure(int32_t n) const { return GetItem(n).figure; }
};

struct AppendixRecord {
  Str255 name;
  TChildView* figure = nullptr;
};

class TAppendixList : public TemplateMenuItemList<AppendixRecord> {
 public:
  TAppendixList() : TemplateMenuItemList<AppendixRecord>(107) {}
  ~TAppendixList() override;
  int32_t AddAppendix(const Str255& name, TChildView* figure);
  // Deletes the entry and its figure (and the figure's own window).
  void DeleteItem(int32_t n) override;
  // Takes the figure's entry out without deleting the figure; false when it has none.
  bool RemoveAppendix(TChildView* figure);
  TChildView* GetFigure(int32_t n) const { return GetItem(n).figure; }
  int32_t FindFigure(const TChildView* figure) const;
};

// ---- The drawing tools ----
constexpr int32_t kSelectionTool = 0;
constexpr int32_t kToolCount = 7;
constexpr int16_t kToolsMenu = 101;

class MDrawingTools {
 public:
  virtual ~MDrawingTools();
  virtual int32_t GetCurrentTool() const = 0;
  // The prototype of the current tool; null for the selection tool.
  virtual TChildView* GetCurrentPrototype() = 0;
  virtual void SetToolSticky(bool sticky) = 0;
  // After a sketch: back to the selection tool unless sticky (or forced to the chosen tool).
  virtual void RevertTool(bool force) = 0;
  virtual void ChooseTool(int32_t tool) = 0;
};

// The program-wide tools (null before they are set up).
MDrawingTools* GetDrawingTools();
void SetDrawingTools(MDrawingTools* tools);  // not owned

// The program's tools: the prototypes made from the figure kinds' view resources.
class CDrawingTools : public MDrawingTools {
 public:
  CDrawingTools();
  ~CDrawingTools() override;
  int32_t GetCurrentTool() const override { return fCurrent; }
  TChildView* GetCurrentPrototype() override;
  void SetToolSticky(bool sticky) override { fSticky = sticky; }
  void RevertTool(bool force) override;
  void ChooseTool(int32_t tool) override;
  void SelectTool(int32_t tool);

 private:
  // Made from the view resources on first use.
  void MakePrototypes();
  std::vector<std::unique_ptr<TChildView>> fPrototypes;  // tools 1..6; null where none is made
  int32_t fCurrent = kSelectionTool;
  int32_t fChosen = kSelectionTool;
  bool fSticky = false;
};
