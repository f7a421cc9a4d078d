// Alias figures: a figure that stands in a notebook for another figure (its original) in the same
// notebook or in another view document. It is a text box (figure kind 2, view 10101) showing the
// original's tool icon ('icon') and a short italic title, keeps a reference to the original's
// document and the original's figure identifier, and opens the original on a double click on its
// icon (Show Original of the Notebook menu does the same). A reference to a closed notebook opens
// it again. Its Info window (view 1027) adds the buttons 'find' (show the original) and 'orig'
// (the original's Info window).
//
// Stored form after the text box's (big-endian): int16 icon id; the icon's frame at 100 per cent
// (four int32); one byte, 1 when a reference follows; the reference (the document reference's
// stored form, then int32 figure identifier). Streams of version 0x01506000 or older stored the
// icon ids of the time, translated when read.
#pragma once

#include <cstdint>
#include <memory>

#include "app/DocumentAlias.h"
#include "app/InfoView.h"
#include "notebook/Sidebar.h"
#include "platform/framework/Controls.h"
#include "platform/gfx/Icons.h"
#include "ui/ChildView.h"

class TAliasView;

constexpr ClassID_AC kAliasClassID = 0x100001;
constexpr ClassID_AC kAliasIconClassID = 0x100016;
constexpr ResID kAliasInfoView = 1027;
constexpr int32_t kLastStreamWithOldIconIDs = 0x01506000;

// The reference to the original: its document and its figure identifier.
class TChildAlias : public TDocumentAlias {
 public:
  explicit TChildAlias(TAliasView* owner);
  TChildAlias(const TChildAlias& other, TAliasView* owner);
  ~TChildAlias() override;

  // Refers to the figure (which must belong to a document) in its open document.
  void AttachToFigure(TChildView* figure);
  // The original: in the referenced open document, else (unless dontOpen) in the document opened
  // from the stored file; null when there is no document or no figure of the identifier.
  TChildView* FindOriginal(bool dontOpen);
  // The referenced document, found or opened, with the original revealed and selected.
  MDocumentReferences* OpenTarget(bool dontOpen) override;
  void TargetChanged() override;
  void WriteTo(CStream_AC& stream) const override;
  void ReadFrom(CStream_AC& stream) override;
  int32_t GetFigureID() const { return fFigureID; }
  void SetOwnerView(TAliasView* owner) { fOwnerView = owner; }

 private:
  TAliasView* fOwnerView;
  int32_t fFigureID = 0;
};

// The icon of the original's tool ('cicn' of the id, none for -1).
class TAliasIcon : public TControl {
 public:
  TAliasIcon();
  ~TAliasIcon() override;
  TEventHandler* Clone() override;
  void Draw(const VRect& area) override;
  void DoActivate(bool active) override { (void)active; }
  // Clicks go to the figure (a double click on the icon opens the original).
  bool TakesClicks() const override { return false; }
  virtual void ClearIcon();
  virtual void SetIconID(int16_t id, bool redraw);
  int16_t GetIconID() const { return fIconID; }

 private:
  CIconHandle fIcon = nullptr;
  int16_t fIconID = -1;
};

class TAliasView : public TSidebarView {
 public:
  TAliasView();
  TAliasView(const TAliasView& other, TEventHandler* handler);
  ~TAliasView() override;
  MCopyable* Clone(TEventHandler* handler) const override { return new TAliasView(*this, handler); }

  int32_t GetClassID() const override { return kAliasClassID; }
  int16_t GetClipboardKind() override { return 2; }
  int16_t GetViewMenuID() override { return 0; }
  int16_t GetToolIconID() override;
  bool ProvidesFlavor(OSType flavor) override;
  void ReadFrom(CStream_AC& stream) override;
  void WriteTo(CStream_AC& stream) override;
  // A reference to a figure of its own notebook that the write leaves out is not written: the
  // alias stays as it shows, referring to nothing, rather than to a figure the file does not hold
  // (or one that a later figure takes the identifier of).
  void WriteLeavingOut(CStream_AC& stream, const FiguresLeftOut& leftOut) override;
  void DidCreateFromResource() override;
  void SetMagnification(int32_t code, bool redraw) override;
  void SetDocument(TDocument* document) override;
  bool HandleMouseDown(const VPoint& where, TToolboxEvent* event, const VPoint& clickParam) override;
  void HandleEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
  void MakeInfo() override;
  Str255 GetDescription() override;

  // ---- the original ----
  void SetOriginal(TChildView* figure) override;
  TChildView* GetOriginal() override;
  void SetAliasTitle(const Str255& title) override { SetTitle(title, false); }
  TChildAlias* GetReference() const { return fReference.get(); }

  virtual Str255 GetTitle() const;
  virtual void SetTitle(const Str255& title, bool redraw);
  virtual void SetIconID(int16_t id);
  TAliasIcon* GetIcon() const;
  const VRect& GetIconFrame() const { return fIconFrame; }
  // Shows the original, or the alert that it cannot be found.
  void OpenOriginalOrTell();

 private:
  void StyleTitle();

  VRect fIconFrame;
  std::unique_ptr<TChildAlias> fReference;
};

// The Info window's model of an alias.
class TAliasInfo : public TChildInfo {
 public:
  explicit TAliasInfo(TChildView* figure = nullptr) : TChildInfo(figure, Str255{}) {}
  TGeneralInfo* Clone() const override { return new TAliasInfo(*this); }
  TInfoView* MakeInfoView() override;
  // Whether the original can be found: in an open document, or in the file of a saved one
  // (showing the Info window does not open documents).
  virtual bool HasOriginal();
  virtual void OpenOriginal();
  virtual void ShowOriginalInfo();
};

class TAliasInfoView : public TInfoView {
 public:
  void DoActivate(bool active) override;
  void ShowAll(bool redraw) override;
  void HandleEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;

 private:
  void UpdateButtons(bool redraw);
};

// The icon id a stream of version 0x01506000 or older meant (ids not in the table stay).
int16_t TranslateOldAliasIconID(int16_t id);

// Registers "TAliasIcon", "TAliasView" and "TAliasInfoView".
void RegisterAliasViewClasses();
