// A figure container for tests, standing in for the notebook's until it exists: a document view of
// a view document that holds figures as its subviews at a magnification, with one page of its
// extent (less a margin) as its page layout. It keeps a selection and an edited figure, answers
// the figures' events (select, toggle, drag the selection, edit in place), sketches with a tool's
// prototype on a press in empty space, groups and ungroups its selection, copies and pastes
// figures through the private clipboard flavour and stores its figures by view kind.
#pragma once

#include <memory>
#include <vector>

#include "ui/ChildView.h"
#include "ui/Shapes.h"

class TFigureHostView : public TDocumentView, public MFigureContainer {
 public:
  TFigureHostView(TDocument* document, const VPoint& size, int32_t magnification = kMagnification100);
  ~TFigureHostView() override;
  TFigureHostView(const TFigureHostView&) = delete;
  MCopyable* Clone(TEventHandler*) const override { return nullptr; }

  // ---- MFigureContainer ----
  TDocumentView* GetContainerView() override { return this; }
  TChildView* GetTargetChild() override { return fTarget; }
  int32_t GetContainerMagnification() override { return fMagnification; }
  void GetPageAreas(std::vector<VRect>& pages, int32_t& pageGap) override;
  void CenterContentInFrame(VRect& bounds) override;

  // ---- The view ----
  void ChildAdded(TView* child) override;
  void ChildRemoved(TView* child) override;
  void HandleEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
  bool DoMouseCommand(const VPoint& where, TToolboxEvent* event, const VPoint& hysteresis) override;
  void Draw(const VRect& area) override;
  int16_t GetClipboardKind() override { return 0; }
  void WriteTo(CStream_AC& stream) override;
  void ReadFrom(CStream_AC& stream) override;

  // ---- What the tests drive ----
  // The prototype a press in empty space sketches from (not owned); null: a press deselects.
  void SetTool(TChildView* prototype) { fTool = prototype; }
  void AddFigure(TChildView* figure);
  std::vector<TChildView*> Figures() const;
  std::vector<TChildView*> Selection() const;
  void SelectOnly(TChildView* figure);
  void DeselectAll(bool redraw) override;
  // Undoable commands, posted like the notebook's menu commands.
  void GroupSelection();
  void UngroupSelection();
  // The selection's 'QUIL' bytes (a group of them when several are selected) and pasting them
  // back, offset by (10, 10).
  std::string CopySelection();
  TChildView* Paste(const std::string& bytes);
  // Applies a format to every selected figure.
  void ApplyToSelection(const TFormatString& format);
  // Edits the figure in place (its contents become the target) or ends editing.
  void SetTargetChild(TChildView* figure);
  int32_t fPageMargin = 10;

 private:
  int32_t fMagnification;
  TChildView* fTarget = nullptr;
  TChildView* fTool = nullptr;
};

// A view document with a window holding a host view in a scroller, for tests that drive windows.
struct CFigureHostWindow {
  CFigureHostWindow(const VPoint& size, int32_t magnification = kMagnification100);
  ~CFigureHostWindow();
  std::unique_ptr<class TViewDocument> document;
  TWindow* window = nullptr;
  TFigureHostView* host = nullptr;
};
