#include <QApplication>
#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QPalette>
#include <QScreen>
#include <QSessionManager>

#include <memory>

#include "platform/framework/Application.h"
#include "platform/framework/LaunchServices.h"
#include "platform/gfx/FontBackend.h"
#include "platform/gfx/Ports.h"
#include "platform/qt/QtClipboard.h"
#include "platform/qt/QtControlPainter.h"
#include "platform/qt/QtDesktopOpener.h"
#include "platform/qt/QtFileDialogs.h"
#include "platform/qt/QtFonts.h"
#include "platform/qt/QtMenus.h"
#include "platform/qt/QtPlatform.h"
#include "platform/qt/QtHTTP.h"
#include "platform/qt/QtURLFetch.h"
#include "platform/qt/QtPrinting.h"
#include "platform/qt/QtRunningCopy.h"
#include "platform/qt/QtSound.h"
#include "platform/qt/QtWindows.h"

namespace {

std::unique_ptr<CQtFontBackend> gFonts;
std::unique_ptr<CQtWindowSystem> gWindows;
std::unique_ptr<CQtMenuBarHost> gMenuBar;
std::unique_ptr<CQtFileDialogs> gFileDialogs;
std::unique_ptr<CQtScrapHost> gScrap;
std::unique_ptr<CQtPrintHost> gPrintHost;
QObject* gDesktop = nullptr;
std::unique_ptr<CQtControlPainter> gPainter;
std::unique_ptr<MSoundOutput> gSoundOutput;
std::unique_ptr<MSoundInput> gSoundInput;
int gArgc = 1;
char gArg0[] = "quillon";
char* gArgv[] = {gArg0, nullptr};

void Install() {
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect g = screen->geometry();
    SetMainScreenBounds(Rect{int16_t(g.top()), int16_t(g.left()), int16_t(g.bottom() + 1), int16_t(g.right() + 1)});
  }
  // The highlight behind selected text: the palette's highlight, lightened so that black text
  // stays readable on it.
  QColor h = QApplication::palette().color(QPalette::Highlight);
  auto light = [](int c) { return uint16_t((c * 2 + 255 * 3) / 5 * 257); };
  RGBColor rgb{light(h.red()), light(h.green()), light(h.blue())};
  LMSetHiliteRGB(&rgb);
  gFonts = std::make_unique<CQtFontBackend>();
  SetFontBackend(gFonts.get());
  gWindows = std::make_unique<CQtWindowSystem>();
  SetWindowSystem(gWindows.get());
  // The program quits through its Quit command, not when its last window closes.
  QApplication::setQuitOnLastWindowClosed(false);
  gMenuBar = std::make_unique<CQtMenuBarHost>();
  SetMenuBarHost(gMenuBar.get());
  gFileDialogs = std::make_unique<CQtFileDialogs>();
  SetFileDialogs(gFileDialogs.get());
  gScrap = std::make_unique<CQtScrapHost>();
  SetScrapHost(gScrap.get());
  SetImageFileWriter(&QtWriteImageFile);
  gPrintHost = std::make_unique<CQtPrintHost>();
  SetPrintHost(gPrintHost.get());
  // The desktop activating the program resumes it; a session that ends asks it to quit (the
  // user may still cancel while documents ask to be saved).
  auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  if (app != nullptr && gDesktop == nullptr) {
    gDesktop = new QObject(app);
    QObject::connect(app, &QGuiApplication::applicationStateChanged, gDesktop, [](Qt::ApplicationState state) {
      TApplication* a = GetApplication();
      if (a == nullptr) return;
      a->RunGuarded([&] {
        if (state == Qt::ApplicationActive) a->Resume();
        else if (state == Qt::ApplicationInactive) a->Suspend();
      });
    });
    QObject::connect(app, &QGuiApplication::commitDataRequest, gDesktop, [](QSessionManager& manager) {
      TApplication* a = GetApplication();
      bool quits = true;
      if (a != nullptr) a->RunGuarded([&] { quits = a->QuitEvent(); });
      if (!quits) manager.cancel();
    });
  }
  // Controls take the native style's look.
  gPainter = std::make_unique<CQtControlPainter>();
  SetControlPainter(gPainter.get());
  // Web pages and documents open in the desktop's own applications.
  SetURLOpener(&QtOpenURLOnDesktop);
  SetURLFetcher(&QtFetchURL);
  SetHTTPTransferStarter(&QtStartHTTPTransfer);
  // Sounds play through Qt Multimedia (nothing of it is set up before the first sound).
  gSoundOutput = NewQtSoundOutput();
  SetSoundOutput(gSoundOutput.get());
  gSoundInput = NewQtSoundInput();
  SetSoundInput(gSoundInput.get());
}

}  // namespace

void InitQtPlatform(int& argc, char** argv) {
  if (gWindows) return;
  if (QCoreApplication::instance() == nullptr) new QApplication(argc, argv);
  Install();
}

void InitQtPlatformForTests() {
  if (gWindows && GetWindowSystem() == gWindows.get()) return;
  // A suite that put a window system of its own in place meanwhile has taken ours out: the
  // platform is brought up again whole rather than left half installed.
  if (gWindows) ShutdownQtPlatform();
  if (QCoreApplication::instance() == nullptr) new QApplication(gArgc, gArgv);
  Install();
}

void ShutdownQtPlatform() {
  QtStopServing();
  if (&GetSoundOutput() == gSoundOutput.get()) SetSoundOutput(nullptr);
  gSoundOutput.reset();
  if (GetSoundInput() == gSoundInput.get()) SetSoundInput(nullptr);
  gSoundInput.reset();
  SetURLOpener({});
  SetURLFetcher({});
  SetHTTPTransferStarter({});
  QtStopNetwork();
  SetPrintHost(nullptr);
  gPrintHost.reset();
  SetImageFileWriter({});
  SetScrapHost(nullptr);
  gScrap.reset();
  SetFileDialogs(nullptr);
  gFileDialogs.reset();
  SetMenuBarHost(nullptr);
  gMenuBar.reset();
  SetControlPainter(nullptr);
  gPainter.reset();
  SetWindowSystem(nullptr);
  SetFontBackend(nullptr);
  gWindows.reset();
  gFonts.reset();
}

bool IsQtPlatformReady() { return gWindows != nullptr; }

void SetQtProgramIdentity(const std::string& displayName, const std::string& desktopEntry,
                          const std::vector<std::string>& iconFiles) {
  QGuiApplication::setApplicationDisplayName(QString::fromStdString(displayName));
  QGuiApplication::setDesktopFileName(QString::fromStdString(desktopEntry));
  QIcon icon;
  for (const std::string& file : iconFiles) {
    const QPixmap image(QString::fromStdString(file));
    if (!image.isNull()) icon.addPixmap(image);
  }
  if (!icon.isNull()) QApplication::setWindowIcon(icon);
  if (gMenuBar) gMenuBar->ProgramIdentityChanged();
}

CQtMenuBarHost* GetQtMenuBarHost() { return gMenuBar.get(); }

void ProcessQtEvents() {
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents);
}
