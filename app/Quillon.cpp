#include "app/Quillon.h"

#include <memory>

#include "app/DocumentKinds.h"
#include "app/ViewDocument.h"
#include "platform/core/Exceptions.h"
#include "platform/core/TextUtils.h"
#include "platform/files/File.h"
#include "platform/framework/CommandNumbers.h"
#include "platform/framework/Dialogs.h"
#include "platform/framework/Document.h"
#include "platform/framework/Menus.h"
#include "platform/framework/Window.h"
#include "platform/resources/Resources.h"

namespace {

// The front non-floating window when it is a modal dialog (the dialog behaviour, modal).
TWindow* FrontModalDialog(const TDispatcher& dispatcher) {
  TWindow* front = dispatcher.GetFrontWindow();
  if (front == nullptr) return nullptr;
  TDialogBehavior* dialog = GetDialogBehavior(front);
  return dialog != nullptr && dialog->IsModal() ? front : nullptr;
}

}  // namespace

TQuillon::TQuillon() : TApplication(kNotebookFileType, kApplicationSignature) {}

TQuillon::~TQuillon() = default;

TQuillon* GetQuillon() { return dynamic_cast<TQuillon*>(GetApplication()); }

// ---- Making and opening documents ----

TDocument* TQuillon::MakeDocument(CommandNumber command, TFile* file) { return ::MakeDocument(command, file); }

TFile* TQuillon::MakeFile(CommandNumber command) { return ::MakeFile(command).release(); }

bool TQuillon::CanOpenFile(CommandNumber command, TFile& file) { return ::CanOpenFile(command, file); }

CommandNumber TQuillon::RefineCommandForFile(CommandNumber command, TFile* file) {
  return ::RefineCommandForFile(command, file);
}

std::vector<OSType> TQuillon::GetOpenFileTypes(CommandNumber command) { return ::GetOpenFileTypes(command); }

CFileDialogOptions TQuillon::GetOpenDialogOptions(CommandNumber command) {
  CFileDialogOptions options = TApplication::GetOpenDialogOptions(command);
  options.flags |= GetDialogOptionFlags(command);
  return options;
}

CFileDialogOptions TQuillon::GetSaveDialogOptions(CommandNumber command) {
  CFileDialogOptions options = TApplication::GetSaveDialogOptions(command);
  options.flags |= GetDialogOptionFlags(command);
  return options;
}

TDocument* TQuillon::OpenOld(CommandNumber command, TFile* file) {
  std::unique_ptr<TFile> owner(file);
  Require(file != nullptr && file->HasLocation());
  if (FindDocumentForFile(file->GetPath()) == nullptr && ::CanOpenFile(command, *file))
    CommandForOpeningFile(command, *file);  // refuses a file that only looks like a document
  return TApplication::OpenOld(command, owner.release());
}

void TQuillon::NewDocument(CommandNumber command) {
  if (command != cNew) {
    TApplication::NewDocument(command);
    return;
  }
  CommandNumber kind = 0;
  std::string title;
  if (RunNewDocumentDialog(kind, title)) PostCommand(new TNewDocWithTitleCommand(kind, title));
}

TDocument* TQuillon::NewDocumentWithTitle(CommandNumber command, const std::string& title) {
  TDocument* document = MakeDocument(RefineCommandForFile(command, nullptr), nullptr);
  if (document == nullptr) ThrowCException(memFullErr);
  AddDocument(document);
  try {
    document->SetTitle(title.empty() ? document->GetDefaultTitle() : title);
    document->DoInitialState();
    document->MakeViews(false);
    document->ShowWindows();
  } catch (const CException_AC& e) {
    document->CloseWindows();
    DocumentClosed(document);
    ThrowCException(e.GetError(), e.GetMessage() != 0 ? e.GetMessage() : kNewDocumentFailedMessage, e.GetDetail());
  } catch (...) {
    document->CloseWindows();
    DocumentClosed(document);
    throw;
  }
  return document;
}

TDocument* TQuillon::NewDocumentBehindFront(CommandNumber command) {
  TDocument* document = MakeDocument(RefineCommandForFile(command, nullptr), nullptr);
  Require(document != nullptr);
  AddDocument(document);
  try {
    document->SetTitle(document->GetDefaultTitle());
    document->DoInitialState();
    document->MakeViews(false);
    // A modal dialog in front stays in front: the new windows open behind it.
    TWindow* dialog = FrontModalDialog(*this);
    document->ShowWindows();
    if (dialog != nullptr && dialog->IsOpen()) dialog->Select();
  } catch (...) {
    document->CloseWindows();
    DocumentClosed(document);
    throw;
  }
  return document;
}

// ---- Windows ----

void TQuillon::BuildWindowsMenu() {
  TMenu* menu = GetMenuById(kWindowsMenuID);
  Require(menu != nullptr);
  while (menu->CountItems() > 2) menu->DeleteItem(menu->CountItems());
  const std::vector<WindowsMenuItem> items = BuildWindowsMenuItems();
  for (const WindowsMenuItem& item : items) {
    // The title is set after the item is made, so that nothing in it is read as menu syntax.
    const int16_t index = menu->AppendItem(" ");
    menu->SetItemText(index, item.title);
    menu->SetItemIcon(index, item.icon);
    menu->EnableItem(index, true);
    menu->CheckItem(index, item.checked);
  }
  if (items.empty()) {
    menu->InsertItem(2, GetIndString(kWindowsMenuStrings, 1));
    menu->EnableItem(3, false);
  }
  MenuBarChanged();
}

void TQuillon::StackWindows() { ::StackWindows(); }

bool TQuillon::DoMenuCommand(CommandNumber command) {
  int16_t menuID = 0, item = 0;
  if (IsMenuItemCommand(command, menuID, item) && menuID == kWindowsMenuID) {
    SelectWindowsMenuItem(item);
    return true;
  }
  if (command == kStackWindowsCommand) {
    StackWindows();
    return true;
  }
  return TApplication::DoMenuCommand(command);
}

void TQuillon::EnableMenuCommands() {
  TApplication::EnableMenuCommands();
  Enable(kStackWindowsCommand, GetFrontWindow() != nullptr);
}

// ---- TNewDocWithTitleCommand ----

TNewDocWithTitleCommand::TNewDocWithTitleCommand(CommandNumber command, const std::string& title)
    : TNewDocumentCommand(command), fTitle(title) {}

void TNewDocWithTitleCommand::Perform() {
  if (TQuillon* quillon = GetQuillon()) fNewDocument = quillon->NewDocumentWithTitle(GetCommandNumber(), fTitle);
}
