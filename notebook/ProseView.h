// The text view: shows and edits one styled text (TProse). It is a document view, so it lives in
// a view document, stores itself in the document's streams, takes the format and style-sheet
// commands, and answers keys, the mouse, the edit menu, the clipboard ('PROS' and 'TEXT'), drag
// and drop and printing. Every change of the text goes through an undoable command
// (notebook/ProseCommands.h). The figure container and so the notebook view derive from it;
// text boxes hold one as their pane.
//
// Coordinates: the text's own units are points (the page area, the laid-out lines); the view
// shows them scaled by its zoom (a magnification code, ui/Magnification.h). The engine draws
// into the view's focused port: its scroll is the view's QuickDraw origin unscaled, its visible
// area the visible part of the view in the port's coordinates, both brought up to date whenever
// the view is focused.
//
// Stored form (after nothing of the document view's: no scroll position; big-endian): the styled
// data (notebook/Prose.h), the filter-inserted-text, filter-typed-characters and
// report-refused-characters flags as one byte each (non-zero reads true), int32 zoom, int32 change
// count. Reading lays the whole text out and adjusts the frame.
//
// The view counts its edits: +1 for each do or redo, -1 for an undo (command 101); each change is
// dispatched as event 10013 along the handler chain, each change of the text height as 10014.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "notebook/Prose.h"
#include "platform/framework/DragDrop.h"
#include "platform/framework/Scroller.h"
#include "ui/DocumentView.h"
#include "ui/Magnification.h"

class CGrafTextPort;
class TDataSet;
class TProseTypingCommand;

// Events and change codes of text views.
constexpr EventNumber kTextChangedEvent = 10013;
constexpr EventNumber kTextHeightChangedEvent = 10014;
constexpr int32_t kStyleChangeCode = 9099;
constexpr int32_t kRulerChangeCode = 1;
// The characters laid out at each idle pass of a text that is not laid out whole yet.
constexpr int32_t kIdleLayoutCharacters = 6000;

// Command numbers of the text commands.
enum : CommandNumber {
  cProseUndo = 101,
  cProseCut = 103,
  cProseCopy = 104,
  cProsePaste = 105,
  cProseClear = 106,
  cProseSelectAll = 110,
  cProseTyping = 120,
  cProseSelect = 121,
  cProseDragRemove = 350,
  cProseDrop = 351,
  cProseDragMove = 352,
  cRevealSelection = 1091,
};

// Clipboard and drag flavours of text.
constexpr OSType kProseFlavor = 'PROS';
constexpr OSType kStylFlavor = 'styl';

// The view's format abilities: which text-format attributes it reads and applies.
enum : int16_t {
  kFormatAbilityFont = 0x0020,
  kFormatAbilityFace = 0x0040,
  kFormatAbilitySize = 0x0100,
  kFormatAbilityColor = 0x0200,
  kFormatAbilityShift = 0x0400,
  kFormatAbilityJustification = 0x0800,
  kFormatAbilitySpacing = 0x1000,
};
constexpr int16_t kDefaultFormatAbilities = 0x1F60;
constexpr int16_t kStyleFormatAbilities = 0x0760;

// The text drag-and-drop setting and the figures' (bytes 0 and 1 of the editing preferences).
bool TextDragAndDropEnabled();
bool FigureDragAndDropEnabled();
// Byte 5 of the editing preferences: selected figures are highlighted as one region.
bool FigureRegionHighlighting();

class TProseView : public TDocumentView {
 public:
  TProseView();
  TProseView(TDocument* document, const VPoint& location, const VPoint& size, SizeDeterminer h,
             SizeDeterminer v);
  TProseView(const TProseView& other, TEventHandler* handler);
  ~TProseView() override;
  MCopyable* Clone(TEventHandler* handler) const override { return new TProseView(*this, handler); }

  // The text view whose document this is (null when none).
  static TProseView* ViewOfDocument(StyledDoc doc);

  // ---- Document view ----
  int32_t GetClassID() const override { return 0x0010000A; }
  void ReadFrom(CStream_AC& stream) override;
  void WriteTo(CStream_AC& stream) override;
  void AddMemorySize(int32_t& total, int32_t ignored, bool includeSelf) const override;
  void DidCreateFromResource() override;
  bool Focus() override;

  // ---- Text and layout ----
  TProse* GetProse() const { return fProse.get(); }
  StyledDoc GetDoc() const { return fProse ? fProse->GetDocument() : nullptr; }
  virtual void SetProse(std::unique_ptr<TProse> prose);
  virtual int32_t GetPageWidth() const;
  virtual void SetPageWidth(int32_t width, bool redraw);
  virtual int32_t GetTextHeight(bool layOutAll) const;
  virtual int32_t GetSelectionLength() const;
  virtual int32_t GetTextLength() const;
  virtual void SetSelection(int32_t start, int32_t end, bool redraw);
  virtual void GetSelection(int32_t& start, int32_t& end) const;
  virtual int32_t FindText(int32_t from, int32_t to, const CNotebookSearchState& settings) const;
  virtual void ReplaceText(int32_t from, int32_t to, const uint8_t* chars, int32_t count, bool redraw,
                           bool layOutAll);
  virtual std::string GetText(int32_t from, int32_t to) const;
  virtual void SetTextFromHandle(Handle handle, bool redraw);
  virtual void CopyTextToHandle(Handle handle) const;
  virtual void SetTextFromString(const std::string& text, bool redraw);
  virtual void WriteStyledTextToHandle(Handle handle) const;
  virtual void ReadStyledTextFromHandle(Handle handle, bool redraw);
  virtual std::unique_ptr<CStream_AC> NewTextStream();
  virtual void NoteChange(int32_t command);
  virtual void DidEditText(int32_t command) { (void)command; }
  virtual void AppendStreamText(CStream_AC& stream, bool redraw);
  virtual void AppendDataSetText(TDataSet& dataSet, bool redraw);
  // Text of other programs (UTF-8): characters Mac OS Roman lacks are kept in Symbol-font runs
  // (notebook/Prose.h). Appends text with its runs, lays the whole text out and adjusts the frame.
  void AppendStoredText(const StoredText& text, bool redraw);
  std::string GetTextUTF8(int32_t from, int32_t to) const { return fProse ? fProse->GetTextUTF8(from, to) : std::string(); }
  std::string PlainTextUTF8() const { return fProse ? fProse->PlainTextUTF8() : std::string(); }
  // The Symbol-font byte of a key that types a character Mac OS Roman lacks but that font shows
  // (a Greek letter, the multiplication sign; the Greek mu, which Mac OS Roman only has a
  // look-alike of), else -1.
  static int SymbolFontByteOfKey(const TToolboxEvent& key);
  int32_t GetChangeCount() const { return fChangeCount; }

  // ---- Target, idle ----
  void DoBecomeTarget() override;
  void DoResignTarget() override;
  bool WantsToBeTarget() override;
  bool DoIdle(IdlePhase phase) override;

  // ---- Geometry ----
  // After scrolling or a move: the engine's scroll and visible area follow the view.
  virtual void RecomputeCoordinates();
  // Lays the text out through some more characters after a read (the rest is laid out as it is
  // drawn or at idle time); answers whether some is left. Does nothing once all is laid out.
  bool LayOutSomeMore(int32_t characters);
  bool IsLaidOutWhole() const { return fIdleLayoutThrough < 0; }
  // Called when the idle layout has reached the end of the text.
  virtual void LaidOutWhole() {}
  virtual int32_t GetNaturalHeight() const;
  // The extent the view wants (scaled), at least its scroller's size.
  virtual VRect GetNaturalFrame() const;
  // Adjusts the frame to the natural frame (size rule variable) and tells the scroller.
  virtual void AdjustFrame();
  virtual void HeightChanged();
  virtual void InvalidateCursor();
  void SuperViewChangedSize(const VPoint& delta, bool invalidate) override;
  virtual void SuperViewResized(const VPoint& delta, bool invalidate);
  // The rectangle of page n of the page area (1-based), scaled when asked.
  virtual VRect GetPageRect(int16_t page, bool scaled) const;
  virtual void RevealSelection(bool redraw);
  virtual void RevealOffset(int32_t offset, bool direct, bool redraw);
  virtual void SetScale(int32_t zoom, bool redraw);
  int32_t GetScale() const { return fZoom; }
  virtual void UpdateVisibleArea();
  virtual void UpdatePageArea();
  virtual std::vector<LongRect> MakePageArea() const;
  virtual LongRect MakeVisibleArea() const;
  // Offsets from the view's coordinates to the engine's drawing coordinates and back.
  LongPoint ViewToEngine(const VPoint& point) const;
  VRect EngineToView(const LongRect& rect) const;

  // ---- Drawing and printing ----
  void Draw(const VRect& area) override;
  // The characters an area of the view may show, with some slack: the first and the last.
  int32_t FirstOffsetIn(const VRect& area) const;
  int32_t LastOffsetIn(const VRect& area) const;
  // The page break after previous on the axis: at a vertical position, moved up to the top of the
  // line it would cut.
  virtual VCoordinate AdjustPageBreak(VHSelect direction, VCoordinate previous, VCoordinate proposed);

  // ---- Selection and highlight ----
  virtual void TargetAndSelect(int32_t start, int32_t end, bool redraw);
  virtual void SelectParagraphs(bool redraw);
  // States 1 active, 2 inactive, 0 unchanged.
  virtual void SetHighlightStates(int16_t selection, int16_t secondary, bool redraw);
  void GetHighlightStates(int16_t& selection, int16_t& secondary) const;
  void Activate(bool active) override;
  virtual void ActivationChanged(bool active);
  virtual void HighlightSelection(HLState from, HLState to);
  void DoHighlightSelection(HLState from, HLState to) override { HighlightSelection(from, to); }

  // ---- Edits ----
  virtual void SetStyleOverRange(int32_t from, int32_t to, const ProseTextStyle& style, bool redraw,
                                 bool layOutAll);
  virtual void SetStyleOverSelection(const ProseTextStyle& style, bool selectionOnly, bool redraw, bool layOutAll);
  virtual void SetParagraphOverRange(int32_t from, int32_t to, uint8_t justification, bool redraw);
  virtual void PrepareUndo(int16_t verb);
  virtual void PerformUndo(bool redraw);
  virtual int32_t FilterInsertedText(std::string& text) { return int32_t(text.size()); }
  virtual void AlertTextTooLong(int32_t removed);
  virtual bool AcceptsTypedChar(uint8_t character, TToolboxEvent* event) {
    (void)character; (void)event;
    return true;
  }
  virtual void WillTypeChar(uint8_t& character, TToolboxEvent* event) { (void)character; (void)event; }
  virtual void DidTypeChar(uint8_t character, TToolboxEvent* event) { (void)character; (void)event; }
  virtual void RejectedTypedChar(uint8_t character, TToolboxEvent* event) { (void)character; (void)event; }
  // The command a first typed key makes (the view's typing command, 120).
  virtual TProseTypingCommand* NewTypingCommand(const TToolboxEvent& key);
  // Whether the draw of an edit may happen now (visible in its port); focuses the view when so.
  int16_t EditDrawMode();

  // ---- Input (keys, mouse, menus) ----
  bool DoKeyEvent(TToolboxEvent* event) override;
  // Keys that are no text (Escape, function keys, other control characters) answer false, so that
  // they travel on along the handler chain.
  virtual bool HandleKeyDown(TToolboxEvent* event);
  // The caret keys: Home and End (with Ctrl the text's start and end), Ctrl with Left and Right
  // (words), Page Up and Page Down (a window's height); extending moves the selection's free end.
  void MoveCaret(ProseCaretUnit unit, bool extend);
  void MoveCaretByPage(int16_t direction, bool extend);
  // Ctrl+Backspace and Ctrl+Delete: the word before (after) the caret, or the selection, goes as
  // one undoable command.
  void DeleteWord(bool forwards, const TToolboxEvent& event);
  // A font chosen (the Font menu, the font panel) while the selection is a caret: the caret's
  // offset then, else -1. Letters typed there take that font also where it is the Symbol font.
  int32_t GetFontChosenAt() const { return fFontChosenAt; }
  bool HandleMouseDown(const VPoint& where, TToolboxEvent* event, const VPoint& clickParam) override;
  bool DoMouseCommand(const VPoint& where, TToolboxEvent* event, const VPoint& hysteresis) override;
  virtual void ClickInText(const VPoint& where, TToolboxEvent* event);
  bool HandleMenuCommand(CommandNumber command) override;
  void EnableMenuCommands() override;
  int16_t GetCursorId(const VPoint& where) const override;

  // ---- Formats and style sheets ----
  bool GetStyleSheetAbilities(bool& canDefine, bool& canApply) override;
  void GetSelectionFormat(TFormatString& format, int16_t part) override;
  void ApplyFormat(const TFormatString* format, int16_t part, bool redraw) override;
  void CollectStyleMarks(std::vector<StyleMark>& marks) override;
  void WriteSelection(CStream_AC& stream) override;
  void ReadSelection(CStream_AC& stream, bool redraw) override;
  void WriteFormatData(CStream_AC& stream, int16_t part) override;
  void ReadFormatData(CStream_AC& stream, int16_t part, bool redraw) override;

  // ---- Clipboard ----
  bool ProvidesFlavor(OSType flavor) override;
  void CopyToClipboard() override;
  // Puts the whole text on the scrap as 'utf8', the plain text other programs read: the Symbol
  // font's Greek letters as Greek letters.
  void PutUnicodeTextOnScrap();
  void PasteText(CStream_AC& stream) override;
  void WriteText(CStream_AC& stream) override;
  int32_t WriteFlavorData(Handle handle, OSType flavor) override;

  // ---- Drag and drop ----
  // The highlighted selection in view coordinates (empty when text drag and drop is off).
  virtual std::vector<VRect> GetDragRegion();
  bool CanStartDragAt(const VPoint& where) override;
  virtual int16_t GetDragCursorId() const { return -1; }
  virtual int16_t GetDragStartCursorId() const { return -1; }
  virtual void AddDragFlavors(std::vector<TDragItem>& items);
  bool WillAcceptDrag(TDragSession& drag) override;
  virtual bool CanAcceptDrop(TDragSession& drag);
  void DragEnter(TDragSession& drag, const VPoint& where) override;
  void DragWithin(TDragSession& drag, const VPoint& where) override;
  void DragLeave(TDragSession& drag) override;
  TCommand* MakeDropCommand(CommandNumber number, TDragSession& drag) override;
  // The view's drag tracker (the source side); posted by a press in the selection.
  virtual TDragTracker* MakeDragTracker(const VPoint& where, std::vector<TDragItem> items);
  // The caret at an offset (-1: the selection) in XOR, grey when asked; twice erases.
  virtual void DrawDropCaret(int32_t offset, bool grey);
  // The drag tracker over this view while a drag is over it (the source's, or the destination's).
  int32_t fDropOffset = -1;

  // ---- Fields ----
  TProseTypingCommand* GetTypingCommand() const { return fTypingCommand; }
  void SetTypingCommand(TProseTypingCommand* command) { fTypingCommand = command; }
  // Ends the current typing command, if any.
  void EndTyping();
  bool IsEditable() const { return fEditable; }
  void SetEditable(bool editable) { fEditable = editable; }
  bool FiltersInsertedText() const { return fFilterInsertedText; }
  bool FiltersTypedChars() const { return fFilterTypedChars; }
  bool ReportsRefusedChars() const { return fReportRefusedChars; }
  void SetFilters(bool inserted, bool typed, bool reportRefused) {
    fFilterInsertedText = inserted;
    fFilterTypedChars = typed;
    fReportRefusedChars = reportRefused;
  }
  const VRect& GetTextInsets() const { return fTextInsets; }
  void SetTextInsets(const VRect& insets) { fTextInsets = insets; }
  int32_t GetApplicableFaces() const { return fApplicableFaces; }
  void SetApplicableFaces(int32_t faces) { fApplicableFaces = faces; }
  int16_t GetFormatAbilities() const { return fFormatAbilities; }
  void SetFormatAbilities(int16_t abilities) { fFormatAbilities = abilities; }

 protected:
  // The engine measures and draws through the port the view focuses into (or the default one).
  void PrepareDevice();
  // Applies the format attributes of the abilities to the range selected now.
  void ApplyFormatToSelection(const TFormatString& format);
  // A typed key goes to the typing command, or starts one.
  void TypeKey(TToolboxEvent& key);
  // Backspace at the text's start or Delete at its end, nothing selected: the key removes nothing.
  bool KeyRemovesNothing(uint8_t character) const;
  // Shows the selection's end that moved (its end moving forwards, its start backwards).
  void RevealMovedEnd(bool forwards);
  // The selection saved over an operation on the whole text.
  struct SavedSelection {
    int32_t start = 0, end = 0;
  };

  std::unique_ptr<TProse> fProse;
  TProseTypingCommand* fTypingCommand = nullptr;
  bool fEditable = true;
  bool fFilterInsertedText = false;
  bool fFilterTypedChars = false;
  bool fReportRefusedChars = true;
  VRect fTextInsets{4, 4, -4, -4};
  int32_t fApplicableFaces = -1;
  int32_t fChangeCount = 0;
  int32_t fFontChosenAt = -1;
  int32_t fZoom = kMagnification100;
  // A text read from a stream is laid out as it is shown and, piece by piece, at idle time; this
  // is how far the idle layout has come (-1 when it has nothing left to do).
  int32_t fIdleLayoutThrough = -1;
  int16_t fFormatAbilities = kDefaultFormatAbilities;
  UndoHandle fUndo = nullptr;
  std::unique_ptr<CGrafTextPort> fTextPort;
  CGrafPtr fDevicePort = nullptr;
  bool fAdjustingFrame = false;
};

// Registers "TProseView" and sets the styled-text engine up.
void RegisterProseViewClasses();
