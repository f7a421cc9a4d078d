// Dialog controls that enable and disable one another without code in each panel: a check box or a
// radio button announces whether the options that depend on it apply (change 31, enable) or not
// (32, disable), and the controls that depend on it (MDependable_AC::AddDependent) follow, passing
// the announcement on so that it cascades through chains and groups. TDependentView and
// TDependentRadioCluster make their direct subviews their dependents when built from a resource.
//
// The list views: TDependentListView announces 31 when a row is selected and 32 when none is, and
// takes a new list on change 1302 (ListChanged); VoidListView shows a list of object pointers (not
// owned), one per row, and announces the selected object (1505) and a change of it (1502).
//
// To enable is to enable the view and undim it (here the same), redrawn; to disable the reverse.
#pragma once

#include <string>
#include <vector>

#include "platform/framework/Controls.h"
#include "platform/framework/EditText.h"
#include "platform/framework/GridViews.h"

constexpr ChangeID_AC kChangeEnable = 31;
constexpr ChangeID_AC kChangeDisable = 32;
constexpr ChangeID_AC kNumberEditingEnded = 1500;
constexpr ChangeID_AC kListViewTakeList = 1302;
constexpr ChangeID_AC kSelectedObjectChanged = 1502;
constexpr ChangeID_AC kSelectionAnnounced = 1505;
constexpr EventNumber kDefaultDoubleClickEvent = 8;

class TDependentRadio : public TRadio {
 public:
  TEventHandler* Clone() override { return new TDependentRadio(*this); }
  void DoUpdate(ChangeID_AC change, MDependable_AC* changedObject, void* changeData) override;
  void HandleEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
  void DoActivate(bool active) override;
  // 31 when on, else 32, to the dependents.
  void AnnounceState(void* changeData = nullptr);
};

class TDependentCheck : public TCheckBox {
 public:
  TEventHandler* Clone() override { return new TDependentCheck(*this); }
  void DoUpdate(ChangeID_AC change, MDependable_AC* changedObject, void* changeData) override;
  void HandleEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
  // Sets the value, then announces (31 when on and active, else 32).
  void SetStateAndAnnounce(int16_t state, bool redraw);

 private:
  void Announce(void* changeData);
};

class TDependentStat : public TStaticText {
 public:
  TEventHandler* Clone() override { return new TDependentStat(*this); }
  void DoUpdate(ChangeID_AC change, MDependable_AC* changedObject, void* changeData) override;
};

class TDependentButton : public TButton {
 public:
  TEventHandler* Clone() override { return new TDependentButton(*this); }
  void DoUpdate(ChangeID_AC change, MDependable_AC* changedObject, void* changeData) override;
};

// A number field that the controls it depends on enable and disable. While enabled it is required:
// empty, it is refused (code 6, as the required fields of RequiredTextFields.h refuse it) rather
// than read as 0; a disabled one is not checked.
class TDependentNum : public TNumberText {
 public:
  TEventHandler* Clone() override { return new TDependentNum(*this); }
  int32_t Validate() override;
  void ReportValidationError(int32_t code) override;
  // 32 first ends editing (the keyboard leaves the field), then dims it.
  void DoUpdate(ChangeID_AC change, MDependable_AC* changedObject, void* changeData) override;
  // Editing ended: the dependents are told 1500.
  void DoResignTarget() override;
};

class TDependentPopup : public TPopup {
 public:
  TEventHandler* Clone() override { return new TDependentPopup(*this); }
  void DoUpdate(ChangeID_AC change, MDependable_AC* changedObject, void* changeData) override;
};

class TDependentView : public TView {
 public:
  TEventHandler* Clone() override { return new TDependentView(*this); }
  void DoUpdate(ChangeID_AC change, MDependable_AC* changedObject, void* changeData) override;
  void DidCreateFromResource() override;
};

class TDependentRadioCluster : public TCluster {
 public:
  TEventHandler* Clone() override { return new TDependentRadioCluster(*this); }
  void DoUpdate(ChangeID_AC change, MDependable_AC* changedObject, void* changeData) override;
  void DidCreateFromResource() override;
};

// Type-ahead in a list: typed characters closer together than a second make one text, and the
// first row whose text (cut to the typed length, letters folded to upper case) does not sort
// before it is the row to select; the last row when every row does.
class CTypeAhead {
 public:
  // A typed character (no command key) joins the text, which is answered; null for other keys.
  const std::string* Take(const TToolboxEvent& event);
  static int32_t RowForText(const TTextGridView& list, int32_t column, const std::string& typed);

 private:
  std::string fTyped;
  uint32_t fLastTypedTick = 0;
};

// Type-ahead for any text list it is attached to (view resources name it): the row found is
// selected alone and scrolled into view.
class TKeySelectionBehavior : public TBehavior {
 public:
  TKeySelectionBehavior() : TBehavior('KSel') {}
  TEventHandler* Clone() override { return new TKeySelectionBehavior(*this); }
  bool DoKeyEvent(TToolboxEvent* event) override;

 private:
  CTypeAhead fTypeAhead;
};

class TDependentListView : public TTextGridView {
 public:
  TDependentListView();
  TEventHandler* Clone() override { return new TDependentListView(*this); }
  void DidCreateFromResource() override;
  void DoUpdate(ChangeID_AC change, MDependable_AC* changedObject, void* changeData) override;
  // Every change of the selection is announced: 31 when a row is selected, 32 when none is.
  void SetSelection(const TGridViewDesignator& cells, bool extend, bool highlight) override;
  bool DoKeyEvent(TToolboxEvent* event) override;

  virtual int32_t GetNewRowHeight();
  virtual void InvalidateRow(int32_t row);
  // The highest selected row; 0 when none.
  virtual int32_t GetSelectedRow() const;
  virtual void SetDoubleClickEvent(EventNumber event) { fDoubleClickEvent = event; }
  // 0 clears the selection; else the one row is selected (redrawn).
  virtual void SelectRow(int32_t row);
  virtual EventNumber GetDoubleClickEvent() const { return fDoubleClickEvent; }
  virtual void InvalidateColumn(int32_t column);
  virtual int32_t GetLabelColumn() const { return 1; }
  // Takes a new list (change 1302); the base does nothing.
  virtual void ListChanged(void* list) { (void)list; }
  // Type-ahead: the first row whose text (cut to the typed length, letters folded to upper case)
  // does not sort before the typed text is selected and shown; the last row when every row does.
  virtual void SelectByTypedText(const std::string& typed);

 protected:
  // The dependents are told 31 or 32 (this view as the argument).
  virtual void SelectionChanged();

 private:
  CTypeAhead fTypeAhead;
};

class VoidListView : public TDependentListView {
 public:
  TEventHandler* Clone() override { return new VoidListView(*this); }
  // Keeps a copy of the pointers; when the number of rows differs, the selection is cleared and
  // rows are deleted or inserted at the top until it agrees.
  virtual void SetList(const std::vector<void*>& list);
  const std::vector<void*>& GetList() const { return fList; }
  virtual void* GetSelectedObject() const;
  // The object's row is redrawn; when it is the selected object the dependents are told 1502.
  virtual void ObjectChanged(void* object);
  // Selects the object's row; an object not in the list (null too) clears the selection.
  virtual void SelectObject(void* object);
  void ListChanged(void* list) override;
  int32_t RowOf(const void* object) const;

 protected:
  // 31 or 32, then 1505 with the selected object.
  void SelectionChanged() override;

 private:
  std::vector<void*> fList;
};

// Registers the dependent controls and list views by name.
void RegisterDependentControlClasses();
