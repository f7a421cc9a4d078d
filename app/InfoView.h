// The Info window: the view that shows one Get-Info model (app/GeneralInfo.h) and writes the
// user's edits back to it.
//
// The window comes from view resource 1021 (a TInfoWindow); its subview 'info' is the TInfoView,
// whose subviews, found by identifier, are 'name' (edit text), 'desc' (static text), 'crea' and
// 'modi' (the dates), ' mem' and 'disk' (the sizes) and 'comm' (the comment pane). Any of them
// may be missing. Edits are applied when the name field loses the target and when the window
// closes: the model's name and comment are replaced, its modification date stamped, and the
// described object is told change 1001.
//
// The comment is styled text. The pane that edits it is reached through MCommentPane, made for
// the 'comm' view by the comment-pane maker: the default one edits the comment's plain text in a
// framework text view (TTEView), converting through the styled-comment codec; a styled-text view
// of a higher layer installs its own maker (SetCommentPaneMaker) to edit the styled text itself.
#pragma once

#include <functional>
#include <memory>

#include "app/GeneralInfo.h"
#include "platform/framework/EditText.h"
#include "platform/framework/Window.h"

class TStaticText;

// The event a field sends up the handler chain when it stops being the target.
constexpr EventNumber kResignedTargetEvent = 27;

// The comment pane of an Info window.
class MCommentPane {
 public:
  virtual ~MCommentPane();
  // Shows styled-text engine data (a comment's bytes).
  virtual void ReadStyledTextFromHandle(Handle styled) = 0;
  // What the pane holds, as engine data in a new handle (the caller's).
  virtual Handle WriteStyledTextToHandle() = 0;
  // Whether the user changed the text since it was shown or last written back.
  virtual bool IsModified() const = 0;
  virtual void SetModified(bool modified) = 0;
  virtual int32_t GetTextLength() const = 0;
  // The style typing starts in, over the whole (empty) text.
  virtual void SetStyleOverSelection(const CommentStyle& style) = 0;
};
// Makes the pane for the 'comm' view; null when the view is not one the maker edits. The maker may
// replace the view by one of its own with the same identifier (the styled-text view does).
using CommentPaneMaker = std::function<std::unique_ptr<MCommentPane>(TView* view)>;
// An empty function restores the default (a TTEView edited as plain text).
void SetCommentPaneMaker(CommentPaneMaker maker);
// The pane of a comment view through the installed maker (null for a null view or one no maker
// edits); the default pane starts in the model's default comment style when a model is given.
std::unique_ptr<MCommentPane> MakeCommentPane(TView* view, const TGeneralInfo* info);

class TInfoView : public TView {
 public:
  TInfoView();
  ~TInfoView() override;

  TGeneralInfo* GetInfo() const { return fInfo; }
  // Binds the view to the model and shows everything.
  virtual void SetInfo(TGeneralInfo* info, bool redraw);
  // Lets go of the model without applying anything (the model is going).
  void ForgetInfo();

  virtual void ShowName(bool redraw);
  virtual void ShowDescription(bool redraw);
  virtual void ShowDates(bool redraw);
  virtual void ShowSizes(bool redraw);
  virtual void ShowComments(bool redraw);
  // Name, description, dates, sizes and comment.
  virtual void ShowAll(bool redraw);

  // Whether the name field's text differs from the model's name (case-sensitive); lengthChanged:
  // the lengths differ.
  virtual bool NameEdited(bool& lengthChanged);
  virtual void ApplyName();
  // Whether the comment pane was edited; sizeChanged: its text length differs from the stored
  // comment's size.
  virtual bool CommentsEdited(bool& sizeChanged);
  virtual void ApplyComments();
  // Applies what was edited; sizesChanged: what was applied changed sizes. Answers whether
  // anything was applied.
  virtual bool ApplyEdits(bool& sizesChanged);
  // After edits were applied: the model is stamped and marked, the dependents (the described
  // object) are told change 1001, and the dates (and sizes) are shown again.
  virtual void AfterEdit(bool sizesChanged);

  // Whether a field holds an entry that cannot be applied: the field says why and takes the
  // keyboard with the entry kept for correction. None by default.
  virtual bool RefusesEdits() { return false; }

  // The window is closing: the edits are applied and the model forgets the view.
  virtual void WindowClosing();
  // Applies what was edited and not yet applied (the title follows the name).
  void ApplyPendingEdits();
  // The window goes behind another: the edits are applied, so that the described object's
  // document reads changed (and its Save and Close take them) when the user turns to it.
  void DoActivate(bool active) override;

  // New resize limits from the layout: the comment pane takes what the window grows by.
  void DidCreateFromResource() override;
  // The window's frame goes into the model.
  void SuperViewChangedSize(const VPoint& delta, bool invalidate) override;
  // A field that stopped being the target: the title follows the name and the edits are applied.
  void HandleEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
  TEventHandler* Clone() override;

  MCommentPane* GetCommentPane();
  TView* GetCommentView() const { return fCommentView; }

 protected:
  // Frame, identifier and model copied into a new view (the model's own view stays this one):
  // the copies of subclasses start from it.
  void CopyInto(TInfoView& copy) const;

 private:
  TEditText* NameField() const;
  TStaticText* Text(IDType id) const;
  // Sets a static text when it differs.
  void ShowText(IDType id, const std::string& text, bool redraw);
  void SetWindowTitleFromName(const std::string& name);

  TGeneralInfo* fInfo = nullptr;
  TView* fCommentView = nullptr;
  std::unique_ptr<MCommentPane> fCommentPane;
};

// The window of view resource 1021: closing it applies its Info view's edits first.
class TInfoWindow : public TWindow {
 public:
  TInfoWindow() = default;
  void Close() override;
  // The close box: a field of the Info view that refuses its entry keeps the window open.
  void CloseByUser() override;
  void ApplyPendingEdits() override;
};

// The name field of an Info window: tells its superviews when the user leaves it.
class TInfoNameField : public TEditText {
 public:
  TInfoNameField() = default;
  void DoResignTarget() override;
};

// The Info window of a model from view resource 1021 (not yet open), bound to the model: its
// Info view. A resource that cannot be made, or without an 'info' view, fails with memFullErr;
// an 'info' view of another class is a broken contract.
TInfoView* MakeInfoView(TGeneralInfo& info);

// What an Info window made from another view resource lacks: its 'info' view missing fails with
// memFullErr (kFails) or is a broken contract (kIsBroken).
enum class MissingInfoView { kFails, kIsBroken };
// The Info window of a model from the view resource, bound to the model; its 'info' view must be
// accepted by isPane (a view of another class is a broken contract). A resource that cannot be
// made fails with memFullErr. Nothing is left behind on a failure.
TInfoView* MakeInfoViewFromResource(TGeneralInfo& info, ResID viewID,
                                    const std::function<bool(TInfoView*)>& isPane,
                                    MissingInfoView missing = MissingInfoView::kFails);
// The same for an 'info' view of class T.
template <class T>
T* MakeInfoViewOfClass(TGeneralInfo& info, ResID viewID,
                       MissingInfoView missing = MissingInfoView::kFails) {
  return static_cast<T*>(MakeInfoViewFromResource(
      info, viewID, [](TInfoView* view) { return dynamic_cast<T*>(view) != nullptr; }, missing));
}

// Registers the Info window's classes for view resources and installs the Info windows of the
// models (the program's start-up calls it once).
void RegisterInfoViewClasses();
