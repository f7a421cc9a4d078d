// Choosing a set of names (enzymes, proteases): the sorted name list TNameList stored in
// documents, its list view TNameListView, the chooser TNameChooserView that parameter panels
// embed (all available names in 'enzL', the chosen ones in 'enz2', buttons 'move', 'mval', 'remv'
// and 'cler' between them, and the popup 'epop' of name sets saved as files of a data folder), and
// TMenuListView, a list of the items of a menu.
//
// The popup shows each set file by its name without the extension of its file type, and a set is
// named so (a stored name with the extension finds its file too). A panel may add the button
// 'svst', which saves the chosen names as a set file of their own (when the list class can write
// one): the user names it in dialog 30002, a file that came with the program keeps its name, and
// the new set is chosen in the popup.
//
// TNameList stream (big-endian): the growable array's header (int16 element size 32, int16 size
// shift 5, int32 growth increment), then an int32 count and the names as a length byte and the
// characters; at most 31 characters of a name are kept, the rest skipped. Streams older than
// version 0x01508000 hold an int16 count and fixed 32-byte fields instead.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/core/Arrays.h"
#include "platform/core/Object.h"
#include "platform/framework/GridViews.h"

class TControlPanelItem;
class TPopup;

constexpr ClassID_AC kNameListClassID = 0x10006;
constexpr int32_t kMaxChosenName = 31;
constexpr int32_t kNameListNewLayoutVersion = 0x01508000;
constexpr EventNumber kNameListSelectionChanged = 30101;
constexpr EventNumber kNameListDoubleClick = 30102;
constexpr EventNumber kMenuListOpenEvent = 34;  // a double click in a menu list
constexpr int16_t kSavedSetsMenu = 30001;
constexpr ResID kChoiceMessages = 32203;  // 1 nothing chosen, 2 no set name, 3 names missing
// Items of string list 32203 that ask for a choice in the words of the list's names.
constexpr int16_t kChooseNameItem = 1;
constexpr int16_t kChooseEnzymeItem = 5;
constexpr int16_t kChooseProteaseItem = 7;
constexpr EventNumber kSummaryClicked = 1410;
constexpr ResID kSaveSetView = 30002;        // the field 'name', the buttons 'okbt' and 'cncl'
constexpr ResID kSaveSetMessages = 30002;   // 1 a bad name, 2 a shipped set's name, 3 replace?

class TNameList : public TObject, public MStreamable_AC {
 public:
  TNameList() = default;
  TNameList(const TNameList& other) = default;
  TNameList& operator=(const TNameList& other) = default;
  ~TNameList() override;

  // Inserts in order unless an equal name is present; answers whether it was added. Names are cut
  // to 31 characters.
  bool AddName(const Str255& name);
  // Appends without sorting (reading, copying another list in its order).
  void AppendName(const Str255& name);
  Str255 GetNameInfo(int32_t index) const { return fNames.At(index); }
  int32_t GetCount() const { return fNames.GetCount(); }
  void DeleteName(int32_t index) { fNames.DeleteElementAt(index); }
  void DeleteAll() { fNames.DeleteAll(); }
  // 1-based index of an equal name, 0 when none.
  int32_t FindName(const Str255& name) const;
  static int CompareNames(const Str255& a, const Str255& b);
  // Reads a saved set file; the enzyme and protease lists read their own formats.
  virtual void ReadSetFile(CStream_AC& stream) { (void)stream; }
  // Whether SaveSet can write a set file of chosen names.
  virtual bool CanSaveSets() const { return false; }
  // Writes a set file named setName holding the chosen names, made from the set file sourceSet
  // they were chosen from; answers the name the new set is shown by. Failures are thrown.
  virtual Str255 SaveSet(const Str255& setName, const Str255& sourceSet, const TNameList& chosen);
  // The item of string list 32203 that asks for at least one name, in the words of what the names
  // are (an enzyme, a protease).
  virtual int16_t NothingChosenItem() const { return kChooseNameItem; }

  ClassID_AC GetStreamSignature() const override { return kNameListClassID; }
  void ReadFrom(CStream_AC& stream) override;
  void WriteTo(CStream_AC& stream) const override;

 private:
  TemplateArray_AC<Str255> fNames;
};

class TNameListView : public TTextListView {
 public:
  TNameListView();
  TEventHandler* Clone() override { return new TNameListView(*this); }
  // The list shown (not owned); null fails with memFullErr. Only a changed count redraws.
  void SetNameList(TNameList* list);
  TNameList* GetNameList() const { return fList; }
  std::string GetItemText(int32_t item) const override;
  // A change of the selection sends 30101 with the view as source.
  void SetSelection(const TGridViewDesignator& cells, bool extend, bool highlight) override;

 private:
  TNameList* fList = nullptr;
};

class TMenuListView : public TTextListView {
 public:
  TMenuListView();
  TEventHandler* Clone() override { return new TMenuListView(*this); }
  // Shows the items of the menu after the offset; row 1 is selected.
  void SetMenu(int16_t menuID, int16_t offset);
  std::string GetItemText(int32_t item) const override;

 private:
  int16_t fMenuID = 0;
  int16_t fOffset = 0;
};

// The panel view of a parameters item: it holds the item it belongs to. A change of the table
// popups 'zPop' or 'yPop' asks the analysis framework to rebuild the item's table choice (through
// the handler it installs); a click in the summary box 'smry' makes the window tell its
// dependents 1410.
class TAnalysisArgsView : public TView {
 public:
  TEventHandler* Clone() override { return new TAnalysisArgsView(*this); }
  void HandleEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
  void SetArgs(TControlPanelItem* args) { fArgs = args; }
  TControlPanelItem* GetArgs() const { return fArgs; }
  using TableChoiceHandler = std::function<void(TAnalysisArgsView& view, IDType popup)>;
  static void SetTableChoiceHandler(TableChoiceHandler handler);

 private:
  TControlPanelItem* fArgs = nullptr;
};

class TNameChooserView : public TAnalysisArgsView {
 public:
  TNameChooserView();
  ~TNameChooserView() override;
  TNameChooserView(const TNameChooserView& other);
  TNameChooserView& operator=(const TNameChooserView&) = delete;
  TEventHandler* Clone() override { return new TNameChooserView(*this); }
  void DidCreateFromResource() override;
  void HandleEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;

  // Takes the list (owned from now on), the folder of saved sets and their file type.
  void SetAvailable(TNameList* list, OSType folderKey, OSType setFileType);
  // Builds the set popup for the set name, then shows the names as chosen.
  void SetChosen(const Str255& setName, const TNameList& list);
  void GetChosen(Str255& setName, TNameList& list) const;
  // Some names chosen, a set named, every chosen name available; otherwise the reason is shown
  // (the missing names selected) and the answer is false.
  bool ValidateChoice();

  TNameList* GetAvailableList() const { return fAvailable; }
  TNameList* GetChosenList() const { return fChosen; }
  const Str255& GetSetName() const { return fSetName; }
  // Loads saved set n of the popup (items 1 and 2 load nothing).
  void LoadSavedSet(int16_t item);
  // Asks for a name and saves the chosen names as a set of that name ('svst'); answers whether
  // a set was saved.
  bool SaveChosenAsSet();
  // The name a set file is shown by: its name without the extension of the set file type.
  Str255 SetNameOfFile(const Str255& fileName) const;

 private:
  void UpdateButtons();
  void BuildSetPopup(const Str255& setName);
  // Whether a file of that name came with the program (it is in the shipped data folder).
  bool IsShippedSet(const Str255& setName) const;

  TNameList* fAvailable = nullptr;
  TNameList* fChosen = nullptr;
  TNameListView* fAvailableView = nullptr;
  TNameListView* fChosenView = nullptr;
  OSType fFolderKey = 'Enzl';
  OSType fSetFileType = 'Lis0';
  Str255 fSetName;
};

// Registers TNameList (by name and id), TNameChooserView, TNameListView, TMenuListView and
// TAnalysisArgsView by name.
void RegisterNameChooserClasses();
