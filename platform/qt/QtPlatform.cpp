#include <QApplication>
#include <QColor>
#include <QPalette>
#include <QScreen>

#include <memory>

#include "platform/gfx/FontBackend.h"
#include "platform/gfx/Ports.h"
#include "platform/qt/QtClipboard.h"
#include "platform/qt/QtControlPainter.h"
#include "platform/qt/QtFileDialogs.h"
#include "platform/qt/QtFonts.h"
#include "platform/qt/QtMenus.h"
#include "platform/qt/QtPlatform.h"
#include "platform/qt/QtWindows.h"

namespace {

std::unique_ptr<CQtFontBackend> gFonts;
std::unique_ptr<CQtWindowSystem> gWindows;
std::unique_ptr<CQtMenuBarHost> gMenuBar;
std::unique_ptr<CQtFileDialogs> gFileDialogs;
std::unique_ptr<CQtScrapHost> gScrap;
std::unique_ptr<CQtControlPainter> gPainter;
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
  // Controls take the native style's look.
  gPainter = std::make_unique<CQtControlPainter>();
  SetControlPainter(gPainter.get());
}

}  // namespace

void InitQtPlatform(int& argc, char** argv) {
  if (gWindows) return;
  if (QCoreApplication::instance() == nullptr) new QApplication(argc, argv);
  Install();
}

void InitQtPlatformForTests() {
  if (gWindows) return;
  if (QCoreApplication::instance() == nullptr) new QApplication(gArgc, gArgv);
  Install();
}

void ShutdownQtPlatform() {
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

CQtMenuBarHost* GetQtMenuBarHost() { return gMenuBar.get(); }

void ProcessQtEvents() {
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents);
}
