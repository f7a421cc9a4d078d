// The text box: a shape figure (figure kind 3, view resource 10102) whose scroller holds a text
// pane ('pros', a TProseView) with a styled text of its own. The box keeps the pane inside itself,
// follows the figure's magnification, grows and shrinks with its text unless the user made it
// shorter than its text, shows scroll bars while it is edited in place, and passes text commands,
// formats and selections on to its pane. TSidebarSketcher draws a new one with the tools.
// Fit to Text (11101) is an undoable command (TFitToTextCommand).
//
// Stored form (after the shape's): the pane's stream (the text view's), the pane frame as four
// int32, grows-to-fit as one byte (non-zero reads true), the user height as int32.
#pragma once

#include "notebook/ProseView.h"
#include "notebook/ViewCommands.h"
#include "platform/framework/Command.h"
#include "ui/ShapeView.h"

class TScrollBar;

constexpr ClassID_AC kSidebarClassID = 0x100012;
constexpr CommandNumber cFitToText = 11101;
constexpr IDType kSidebarPaneID = 'pros';

// Reads a rectangle of four int32 (top, left, bottom, right).
CStream_AC& ReadLongRect(CStream_AC& stream, VRect& rect);

class TSidebarView : public TShapeView {
 public:
  TSidebarView();
  TSidebarView(const TSidebarView& other, TEventHandler* handler);
  ~TSidebarView() override;
  MCopyable* Clone(TEventHandler* handler) const override { return new TSidebarView(*this, handler); }

  int32_t GetClassID() const override { return kSidebarClassID; }
  int16_t GetClipboardKind() override { return 3; }
  // Besides the figure, the box's text: 'TEXT' and, for other programs, 'utf8'.
  bool ProvidesFlavor(OSType flavor) override { return flavor == kTextFlavor || TShapeView::ProvidesFlavor(flavor); }
  void CopyToClipboard() override;
  int16_t GetViewMenuID() override { return 111; }
  int16_t GetToolIconID() override { return 10102; }
  Str255 GetDescription() override;
  void DidCreateFromResource() override;
  void ReadFrom(CStream_AC& stream) override;
  void WriteTo(CStream_AC& stream) override;
  void AddMemorySize(int32_t& total, int32_t ignored, bool includeSelf) const override;
  void SetDocument(TDocument* document) override;

  TProseView* GetPane() const { return fPane; }
  bool GrowsToFit() const { return fGrowsToFit; }
  int32_t GetUserHeight() const { return fUserHeight; }
  const VRect& GetPaneFrame() const { return fPaneFrame; }

  // ---- Geometry ----
  void SetBounds(const VRect& bounds, bool redraw) override;
  void SetContentBounds(const VRect& bounds, bool redraw) override;
  VRect GetContentBounds() const override;
  void SetMagnification(int32_t code, bool redraw) override;
  void GrowToFit();
  bool FitsText() const;
  void FitToText();
  // How the user left the box's height: its bounds, whether it grows with its text, its own
  // height. Fit to Text changes all three; its undo puts them back.
  struct Height {
    VRect bounds;
    bool growsToFit = true;
    int32_t userHeight = 0;
  };
  Height GetHeight() const { return {fBounds, fGrowsToFit, fUserHeight}; }
  void SetHeight(const Height& height, bool redraw);

  // ---- Activation and editing ----
  void SetActive(bool active) override;
  void SetParent(MFigureContainer* parent) override;
  void DoActivate(bool active) override;
  void BeginEditing() override;
  void EndEditing() override;
  bool IsEditing() const override;
  TView* GetTargetView() override { return fPane != nullptr ? static_cast<TView*>(fPane) : this; }
  TView* GetPrintView() override { return fPane; }
  void AttachPrintHandler() override;
  void DetachPrintHandler() override;
  void RegisterInWindow(TWindow* window) override;
  void UnregisterFromWindow(TWindow* window) override;
  void SetTextFlags(uint32_t value, uint32_t mask) override;
  void DrawSketch(const Rect& r) override;
  TTracker* MakeSketcher(MFigureContainer* parent, const VPoint& start, int32_t magnification) override;

  // ---- Formats, text and commands ----
  void GetSelectionFormat(TFormatString& format, int16_t part) override;
  void ApplyFormat(const TFormatString* format, int16_t part, bool redraw) override;
  void ReadFormatData(CStream_AC& stream, int16_t part, bool redraw) override;
  void WriteFormatData(CStream_AC& stream, int16_t part) override;
  void PasteText(CStream_AC& stream) override;
  void WriteText(CStream_AC& stream) override;
  void ReadSelection(CStream_AC& stream, bool redraw) override;
  void WriteSelection(CStream_AC& stream) override;
  // Replaces the box's text by plain text, its Symbol runs in the Symbol font.
  void SetStoredText(const StoredText& text, bool redraw);
  void EnableMenuCommands() override;
  bool HandleMenuCommand(CommandNumber command) override;
  void HandleEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;

 private:
  TScroller* PaneScroller() const;
  // The pane frame's bottom-right follows the figure; the page width and the scaled frame follow.
  void FitPaneToBounds(bool redraw);

  TProseView* fPane = nullptr;
  bool fGrowsToFit = true;
  VRect fPaneFrame;
  int32_t fUserHeight = 0;
  TScrollBar* fVBar = nullptr;
  TScrollBar* fHBar = nullptr;
};

class TSidebarScroller : public TScroller {
 public:
  TSidebarScroller() = default;
  // The copy holds copies of the scroller's subviews (the text pane).
  TEventHandler* Clone() override;
  void Draw(const VRect& area) override { (void)area; }
};

// Sketches a new text box; done, it asks the container to edit it in place (10015) and tells it
// the figure was placed (10011).
class TSidebarSketcher : public TShapeSketcher {
 public:
  TSidebarSketcher(TSidebarView* prototype, MFigureContainer* parent, const VPoint& start, int32_t magnification);
  void Perform() override;
  void Undo() override;
};

// A text box made from the view resource of kind 3 with no document; -108 when none is made.
TSidebarView* MakeTextBoxPrototype();

// Registers "TSidebarView" and "TSidebarScroller".
void RegisterSidebarClasses();

// Fit to Text: the box as high as its text.
class TFitToTextCommand : public TCommand, public MViewCommand {
 public:
  TFitToTextCommand(CommandNumber number, TSidebarView* box);
  bool RefersToView(const TView* view) const override { return view == fBox || view == fPane; }
  void Perform() override;
  void Undo() override;
  void Redo() override { Perform(); }

 private:
  TSidebarView* fBox;
  const TView* fPane;  // kept apart: the pane goes (and releases this command) while the box goes
  TSidebarView::Height fBefore;
};
