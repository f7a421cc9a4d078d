// The program's entry (main/Startup.h): the window system brought up, the start-up steps of
// Startup.cpp in their order, the event loop, and the start-up alerts. It is the one part of the
// program's start that needs the Qt layer; the steps themselves, in ql_program, do not, so that a
// program that works from file to file without windows (the benchmark programs) starts without
// loading Qt.
#include <cctype>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analyses/protein/PrositeConvert.h"
#include "app/BundleInfo.h"
#include "app/Preferences.h"
#include "app/Quillon.h"
#include "main/ProgramServices.h"
#include "main/Startup.h"
#include "platform/core/Exceptions.h"
#include "platform/core/TextUtils.h"
#include "platform/framework/Application.h"
#include "platform/framework/Dialogs.h"
#include "platform/framework/HIEvents.h"
#include "platform/framework/Menus.h"
#include "platform/framework/Printing.h"
#include "platform/framework/Toolbox.h"
#include "platform/framework/ViewServer.h"
#include "platform/files/RunningCopy.h"
#include "platform/qt/QtPlatform.h"
#include "platform/qt/QtRunningCopy.h"
#include "platform/resources/Alerts.h"
#include "sequence/SequenceAcquisition.h"

namespace {

// Whether alerts can be shown in windows yet.
bool gAlertsReady = false;

// Files that later starts handed over before the application was made: it opens them after those
// of its own command line.
std::vector<std::filesystem::path> gFilesHandedOverEarly;

// Files a later start handed over: opened as File > Open opens them, once the event loop gets to
// them; the program comes to the front.
void OpenFilesHandedOver(const std::vector<std::filesystem::path>& files) {
  if (TApplication* application = TApplication::Get())
    application->PostOpenDocumentsEvent(files);
  else
    gFilesHandedOverEarly.insert(gFilesHandedOverEarly.end(), files.begin(), files.end());
  QtBringProgramToFront();
}

// Whether a copy of the program that runs already took this start's files (the start is then
// done). Otherwise this start, unless it keeps its own process, takes the files of later ones.
bool HandedOverToTheRunningCopy(bool ownProcess, int argc, char** argv) {
  gFilesHandedOverEarly.clear();
  if (ownProcess) return false;
  const std::optional<std::filesystem::path> folder = RunningCopyFolder();
  if (!folder) return false;
  return QtHandOverOrServe(*folder, CommandLineFiles(argc, argv), &OpenFilesHandedOver) == StartOutcome::kHandedOver;
}

// The start-up alerts as they are shown when the views resource file, which holds them, could
// not be read.
AlertContent StartupAlertFallback(short id) {
  AlertContent alert;
  alert.kind = kStopAlert;
  alert.buttons = {"Quit"};
  alert.message = id == kStartupMemoryAlert
                      ? "Quillon cannot start: there is not enough memory, or the information file of its bundle "
                        "(Info.plist) is missing or has no name in it.\r^0"
                      : "Quillon cannot start because a part of it is missing or damaged. Installing it again may "
                        "help.\r^0";
  return alert;
}

// The reason shown in a start-up alert: the error's description and what it concerns.
std::string FailureReason(int32_t error, const std::string& detail) {
  std::string reason = error != 0 ? DescribeError(error) : std::string();
  if (!detail.empty()) reason = reason.empty() ? detail : reason + " (" + detail + ")";
  if (!reason.empty()) {
    reason[0] = char(std::toupper(uint8_t(reason[0])));
    if (reason.back() != '.' && reason.back() != ')') reason += '.';
  }
  return UTF8ToMacRoman(reason);
}

void ReportStartupFailure(short alertID, const std::string& reason) {
  std::fprintf(stderr, "Quillon cannot start (alert %d): %s\n", int(alertID), MacRomanToUTF8(reason).c_str());
  if (!gAlertsReady) {
    SysBeep(2);
    return;
  }
  // Before the application exists, a plain framework application hosts the alert's modal loop.
  std::unique_ptr<TApplication> host;
  if (TDispatcher::Get() == nullptr) host = std::make_unique<TApplication>();
  ParamText(reason);
  AlertOrFallback(alertID, StartupAlertFallback(alertID));
}

int RunSteps(int argc, char** argv) {
  std::unique_ptr<TQuillon> application;
  ReportWritesPastTheFileSizeLimit();
  KeepFreedMemoryForReuse();
  // Read before the window system takes its own options out of the arguments.
  const bool ownProcess = KeepsItsOwnProcess(argc, argv);
  try {
    // 1. The framework: the window system, the alerts in windows, the framework's view classes.
    InitQtPlatform(argc, argv);
    //    A copy of the program running already takes this start's files, and the start ends
    //    before it touches the preferences or the data folders.
    if (HandedOverToTheRunningCopy(ownProcess, argc, argv)) return 0;
    InstallWindowedAlertPresenter();
    InstallMenuTablePopupLoader();
    gAlertsReady = true;
    RegisterFrameworkViewClasses();
    RegisterHIViewClasses();
    // 2. The bundle's name, which the desktop shows for the program, with its icon.
    ReadProgramBundleName();
    SetQtProgramIdentity(MacRomanToUTF8(GetBundleName()), kDesktopEntryName, ProgramIconFiles());
    // 3. The views resource file, which holds every view, string and alert of the program.
    OpenViewsResourceFile();
    // 4. The framework's services: the default print settings.
    GetDefaultPrintInfo();
    // 5. The preferences file and the data folders, with what a run killed part-way left there:
    //    the leftovers of safe writes cleared, a PROSITE installation's old files put back.
    InitPreferencesAndDataFolders();
    RecoverInterruptedPrositeInstall();
    // 6. The classes of every unit, and the hooks through which the lower modules reach the
    //    higher ones.
    RegisterProgramClasses();
    InstallProgramHooks();
    // 7. The signature of the control ids of the program's dialogs.
    SetProgramControlSignature(kApplicationSignature);
    // 8. The application.
    application = std::make_unique<TQuillon>();
    application->SetLaunchFiles(TApplication::FilesFromCommandLine(argc, argv));
    application->PostOpenDocumentsEvent(gFilesHandedOverEarly);
    gFilesHandedOverEarly.clear();
    if (AsksToQuitOnceStarted(argc, argv)) application->PostQuitEvent();
    // 9. The event loop, until the user quits.
    application->RunApplication();
    // Later starts no longer find this copy: they run on their own.
    QtStopServing();
    // 10. The application and the managers it made.
    application.reset();
    // 11. The sequence tree kept from the last file read.
    FreeTreeCache();
    //   12. The list of sequence document views (sequence editor) is freed here once it exists.
  } catch (const CException_AC& e) {
    // A copy that cannot start takes no files from later starts: they run on their own.
    QtStopServing();
    application.reset();
    if (e.GetError() == memFullErr)  // the alert's text says it all; the detail names the file
      ReportStartupFailure(kStartupMemoryAlert, FailureReason(0, e.GetDetail()));
    else
      ReportStartupFailure(kStartupFailureAlert, FailureReason(e.GetError(), e.GetDetail()));
    return 1;
  } catch (const std::exception& e) {
    QtStopServing();
    application.reset();
    ReportStartupFailure(kStartupFailureAlert, UTF8ToMacRoman(e.what()));
    return 1;
  } catch (...) {
    QtStopServing();
    application.reset();
    ReportStartupFailure(kStartupFailureAlert, {});
    return 1;
  }
  // 14. The default print settings are let go.
  GetDefaultPrintInfo().Reset();
  RemoveProgramHooks();
  return 0;
}

}  // namespace

int RunQuillon(int argc, char** argv) {
  const int status = RunSteps(argc, argv);
  // The window system goes while Qt still runs (not in the process's exit handlers, where Qt's
  // own state may already be gone).
  gAlertsReady = false;
  ShutdownQtPlatform();
  return status;
}
