// Documents of the framework.
//
// TDocument is what every document has: a kind, a title, a change count and dependents that are
// told of its changes. TFileBasedDocument adds the file the document is kept in and the protocol
// that reads and saves it. A save is always a safe save: the document is written into a new file
// beside the target (platform/files/SafeWrite.h), that file is flushed to the disk and then put in
// the target's place in one rename. A save that fails at any step leaves the old file as it was and the open document as it
// was; the subclass is told to drop what it prepared for the new file. The new file keeps the old
// one's permissions; a link is saved through to the file it points at; a file the user may not
// write is not replaced.
//
// Subclasses override ReadFromFile (read the document's data from a file), WriteToFile (write it
// into a file), DidWriteFile and AbandonWrite (the written file is in place, or the save failed),
// FreeData (let go of the data before a revert or close) and ComputeDiskSpace (what a save needs).
//
// A document is an event handler in the target chain between its windows and the application:
// it handles the document commands (Close 31; a file-based document also Save 30, Save As 32,
// Save a Copy 33 and Revert 34) and enables them. MakeViews makes its windows, which it keeps in
// its window list; closing asks whether to save changes first.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Types.h"
#include "platform/files/File.h"
#include "platform/framework/EventHandler.h"

class TCommand;
class TStdPrintHandler;
class TWindow;

class TDocument : public TEventHandler {
 public:
  explicit TDocument(OSType documentKind = 0);
  // Closes the document's windows that are still open.
  ~TDocument() override;
  TDocument(const TDocument&) = delete;
  TDocument& operator=(const TDocument&) = delete;

  OSType GetDocumentKind() const { return fDocumentKind; }

  virtual Str255 GetTitle() const { return fTitle; }
  virtual void SetTitle(const Str255& title) { fTitle = title; }

  // The change count: 0 when the commands done and undone since the file was saved or read cancel
  // out (IsChanged also counts changes made outside the history). The command history keeps it: a command's perform and redo add one, its undo takes one off, so that undoing back to
  // what was saved (or redoing after an undo past the save) brings it back to 0, and an undo
  // after a save leaves it at -1, changed. A change made outside the history (Changed) cannot be
  // undone back to the file: it leaves the document changed until it is saved or reverted, even
  // when the count comes back to 0.
  int32_t GetChangeCount() const { return fChangeCount; }
  // Sets the count, as a save, an open or a revert does (0: what the file holds).
  void SetChangeCount(int32_t count) {
    fChangeCount = count;
    fChangedOutsideHistory = false;
  }
  bool IsChanged() const { return fChangeCount != 0 || fChangedOutsideHistory; }
  // The history's count of a command performed, redone (+1) or undone (-1).
  void CountCommandChange(int32_t delta) { fChangeCount += delta; }
  // The history let go of the document's last command (committed, or dropped undone): the state
  // on its other side can no longer be reached by Undo or Redo. A document that differs from its
  // file now (count not 0) stays changed until it is saved or reverted: counting on from here
  // could come back to 0 at a state the file does not hold (Save, Undo, then a new command).
  void CommandHistoryLetGo() {
    if (fChangeCount != 0) fChangedOutsideHistory = true;
  }
  // Counts one more change made outside the command history. It adds nothing while a step of a
  // command that the history counts runs on this document (NotCountingChanges): the history counts
  // that step once, however many of its parts tell of changed data, so that an undo after a save
  // is a change and the redo back to what was saved is none.
  void Changed();
  // A change of what the document stores, made outside the command history (a display or format
  // choice that the document keeps, a figure fitted to its contents): counts it as Changed() does
  // (Save and Revert are enabled, closing asks) and tells the dependents of it. Inside a counted
  // command step it only tells them: the history counts the step.
  void StoredDataChanged(ChangeID_AC change, void* changeData = nullptr);
  // Tells the dependents of a change that alters nothing the document stores (a window closing,
  // a notice that others must redraw): the count stays as it is.
  void TellDependents(ChangeID_AC change, void* changeData = nullptr) { MDependable_AC::Changed(change, changeData); }
  // What the count is (a failed change puts it back as it was).
  struct ChangeMark {
    int32_t count = 0;
    bool outsideHistory = false;
  };
  ChangeMark GetChangeMark() const { return {fChangeCount, fChangedOutsideHistory}; }
  void RestoreChangeMark(const ChangeMark& mark) {
    fChangeCount = mark.count;
    fChangedOutsideHistory = mark.outsideHistory;
  }
  // While one lives, Changed() adds nothing to the document's count. The document may be
  // destroyed while it lives (a command's step may close it): it is never reached through then.
  class NotCountingChanges {
   public:
    explicit NotCountingChanges(const TDocument* document);
    ~NotCountingChanges();
    NotCountingChanges(const NotCountingChanges&) = delete;
    NotCountingChanges& operator=(const NotCountingChanges&) = delete;
  };

  // Runs one step of a command of the document (its perform, undo or redo). A document that can
  // take its data back to where it was (a block-stream document rolls its storage back) makes the
  // step all or nothing: when the step fails, what it changed is taken back before the failure
  // passes on. By default the step just runs. The step may destroy the document.
  virtual void RunAtomically(const std::function<void()>& step) { step(); }
  // The way every command's step runs (TCommand): through RunAtomically. A document whose views
  // hold a part of its data while they edit it (a text pane's typed residues) brings that part in
  // first, within the step's change, unless the command is that view's own.
  virtual void RunCommandStep(const TCommand& command, const std::function<void()>& step) {
    (void)command;
    RunAtomically(step);
  }

  // Hidden documents are left out when the framework walks the documents the user sees.
  bool IsHidden() const { return fHidden; }
  void SetHidden(bool hidden) { fHidden = hidden; }

  // Lets go of the document's data (before a revert, and when it closes).
  virtual void FreeData() {}
  // Closing: unless doNotAsk, a changed document asks whether to save its changes first (Cancel
  // ends the close with the silent failure); then the windows close and the data goes. A
  // document of the application is then taken out of its document list and deleted after the
  // event being handled; another is deleted by its owner.
  virtual void Close(bool doNotAsk = false);
  // Asks, for a changed document, whether to save before closing (or quitting: quitting true):
  // Save saves it (false when that was cancelled), Don't Save answers true, Cancel false.
  virtual bool SaveBeforeClosing(bool quitting);
  // Saves for a close or a quit (command 31); the file-based document saves or asks for a file.
  virtual void SaveForClosing() {}

  // ---- Windows and views ----
  // The new document's initial content (before MakeViews), and its windows.
  virtual void DoInitialState() {}
  virtual void MakeViews(bool forPrinting) { (void)forPrinting; }
  // Opens the windows made by MakeViews, the first last (so that it is in front).
  virtual void ShowWindows();
  // Lays the windows out again after the content changed under them (a revert).
  virtual void RelayoutWindows();
  // The document closes or reverts: the views of its windows drop what they hold edited and not
  // yet in its data (TView::DropPendingEdits), so that nothing of it is written afterwards.
  void DropPendingEdits();
  // Adds a window: its document and next handler become this document.
  void AddWindow(TWindow* window);
  // Takes a window out of the list (it is closing).
  void ForgetWindow(TWindow* window);
  const std::vector<TWindow*>& GetWindows() const { return fWindows; }
  // The first window added; null when none.
  TWindow* GetMainWindow() const { return fWindows.empty() ? nullptr : fWindows.front(); }
  // Closes (and so deletes) every window of the document, the last added first. A document whose
  // views must let go of shared state before they go overrides it. A window closed outside an
  // event's dispatch is deleted at once, so nothing may be held of its views past this call.
  virtual void CloseWindows();
  // Closes one of the document's windows as its close box or the Close command does: the main
  // window (or the only one) closes the document, asking to save; another window just closes.
  virtual void CloseWindow(TWindow* window);
  // Whether the handler is this document, one of its windows or a view in one.
  bool Owns(const TEventHandler* handler) const;

  // The title of a document that has none yet: "untitled", then "untitled 2", …
  virtual Str255 GetDefaultTitle() const;

  // ---- Printing ----
  // The print handlers of the document's views (TStdPrintHandler registers and unregisters
  // itself); the print commands go to them from any target of the document's windows.
  void AddPrintHandler(TStdPrintHandler* handler);
  void RemovePrintHandler(TStdPrintHandler* handler);
  TStdPrintHandler* GetPrintHandler() const { return fPrintHandlers.empty() ? nullptr : fPrintHandlers.front(); }

  // ---- Commands ----
  bool DoMenuCommand(CommandNumber command) override;
  void EnableMenuCommands() override;

 private:
  // The notifier's own form is not called on a document by name: each call says whether the
  // change is one of what the document stores (StoredDataChanged) or a notice only
  // (TellDependents), so that a stored change is never told without being counted by accident.
  // (Code that holds the document as a plain dependable still reaches it: a command's notice.)
  using MDependable_AC::Changed;

  // The print handlers of a window being closed leave the document (and forget it) at once.
  void ReleasePrintHandlersOf(const TWindow* window);

  std::vector<TStdPrintHandler*> fPrintHandlers;
  OSType fDocumentKind;
  Str255 fTitle;
  int32_t fChangeCount = 0;
  bool fChangedOutsideHistory = false;
  bool fHidden = false;
  std::vector<TWindow*> fWindows;
};

class TFileBasedDocument : public TDocument {
 public:
  // file may be null (a new untitled document, or a scratch document that is never saved); the
  // document owns it.
  TFileBasedDocument(TFile* file, OSType documentKind = 0);
  ~TFileBasedDocument() override;

  TFile* GetFile() const { return fFile.get(); }
  // Type and creator given to the files the document is saved in: the file's when the document
  // was made with one, else '????' and 'Quil' until set.
  OSType GetFileType() const { return fFileType; }
  void SetFileType(OSType type) { fFileType = type; }
  OSType GetCreator() const { return fCreator; }
  void SetCreator(OSType creator) { fCreator = creator; }
  // Replaces the file object (the document owns the new one).
  void SetFile(TFile* file);
  bool HasFileLocation() const { return fFile != nullptr && fFile->HasLocation(); }
  // The file's name when the document has one, else the title set.
  Str255 GetTitle() const override;
  // Whether path leads to the document's file: the file at its location (IsSameFile), or the file
  // it holds open to read its saved content from, which a shell's or a file manager's rename moves
  // elsewhere without the document knowing.
  bool IsFileOf(const std::filesystem::path& path) const;

  // Reads the document from its file (open): ReadFromFile, then the change count is 0. The
  // unfinished files that killed saves of ended runs left beside it are removed first.
  void Open();
  // The same, for a document that may be read for printing only.
  virtual void OpenFromFile(bool forPrinting);
  // Reads the document again from its file, dropping the changes: the command history goes, the
  // windows' views drop what they hold edited (DropPendingEdits), FreeData, ReadFromFile; the
  // windows are laid out again. A document that can read its file into a fresh state first does
  // so before it lets go of anything, so that a file that cannot be read (gone, cut short,
  // damaged) leaves the document, its windows and its history as they were.
  virtual void Revert();
  // Saves into the document's own file. The document must have a file location.
  virtual void Save();
  // Saves into another file, which becomes the document's file.
  virtual void SaveAs(const FSSpec& target);
  // Writes the document into another file; the document keeps its own file and its changes.
  virtual void SaveACopy(const FSSpec& target);

  // What a save into file needs on the disk: bytes of data and of resources.
  virtual void ComputeDiskSpace(TFile& file, int64_t& dataBytes, int64_t& rsrcBytes);
  // Bytes free where the document's file is (for a document without a file: the temporary
  // folder); 0 on any error.
  uint64_t FreeSpaceNearFile() const;

  // The file object for a save command (30 to 33): the application's file for the command
  // (TApplication::MakeFile); subclasses map the command first.
  virtual TFile* MakeFileForCommand(CommandNumber command);
  // Asks for a file with the save dialog and saves into it (command 32 Save As, 33 Save a
  // Copy); cancelling is the silent failure.
  void SaveAsByUser(CommandNumber command);
  void SaveForClosing() override;

  bool DoMenuCommand(CommandNumber command) override;
  void EnableMenuCommands() override;

 protected:
  // Reads the document's data from the file (its location is set; it is not open).
  virtual void ReadFromFile(TFile& file, bool forPrinting);
  // Writes the document's data into file: a new, empty file, open for reading and writing, that
  // will be put in the target's place. makingCopy is set for a copy.
  virtual void WriteToFile(TFile& file, bool makingCopy);
  // The file written by WriteToFile is now in the target's place; written is still open (it reads
  // the new target), target names the target.
  virtual void DidWriteFile(TFile& written, const TFile& target, bool makingCopy);
  // The save failed after WriteToFile began: drop what was prepared for the new file.
  virtual void AbandonWrite(bool makingCopy);

  // The framework's safe save into target.
  void SafeSave(const FSSpec& target, bool makingCopy);
  // The file object through which the document holds its file open while it is open; null when
  // none does. By default the document's own file object while that is open.
  virtual const TFile* GetHeldFile() const;

 private:
  std::unique_ptr<TFile> fFile;
  OSType fFileType;
  OSType fCreator;
};
