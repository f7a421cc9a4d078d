// The window system of the Qt layer: one widget per framework window showing its backing image,
// input turned into the framework's events, the event loop, idle and update timers, cursors.
#include <QApplication>
#include <QBitmap>
#include <QCloseEvent>
#include <QCursor>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEventLoop>
#include <QImage>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QPointer>
#include <QRegion>
#include <QScreen>
#include <QTimer>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include "platform/core/TextUtils.h"
#include "platform/core/Ticks.h"
#include "platform/framework/Dispatcher.h"
#include "platform/framework/Window.h"
#include "platform/framework/WindowPlacement.h"
#include "platform/framework/WindowSystem.h"
#include "platform/gfx/PixelBuffer.h"
#include "platform/gfx/Ports.h"
#include "platform/qt/QtInternal.h"
#include "platform/qt/QtWindows.h"
#include "platform/qt/QtMenus.h"

namespace {

uint16_t ModifiersOf(Qt::KeyboardModifiers m, bool buttonDown) {
  uint16_t r = buttonDown ? 0 : btnState;
  if (m & Qt::ControlModifier) r |= cmdKey;
  if (m & Qt::ShiftModifier) r |= shiftKey;
  if (m & Qt::AltModifier) r |= optionKey;
  if (m & Qt::MetaModifier) r |= controlKey;
  return r;
}

// The one place where our rectangles (top, left, bottom, right) become QRects (x, y, w, h).
QRect ToQRect(const Rect32& r) { return QRect(r.left, r.top, r.Width(), r.Height()); }

VPoint WindowPoint(const QPointF& p) { return VPoint{int32_t(std::floor(p.y())), int32_t(std::floor(p.x()))}; }

Point GlobalPoint(const QPointF& p) {
  return Point{ClampToShort(int64_t(std::floor(p.y()))), ClampToShort(int64_t(std::floor(p.x())))};
}

struct SpecialKey {
  int qtKey;
  uint8_t character;
  uint16_t keyCode;
};

constexpr SpecialKey kSpecialKeys[] = {
    {Qt::Key_Left, kLeftArrowCharCode, kVKLeftArrow},
    {Qt::Key_Right, kRightArrowCharCode, kVKRightArrow},
    {Qt::Key_Up, kUpArrowCharCode, kVKUpArrow},
    {Qt::Key_Down, kDownArrowCharCode, kVKDownArrow},
    {Qt::Key_Home, kHomeCharCode, kVKHome},
    {Qt::Key_End, kEndCharCode, kVKEnd},
    {Qt::Key_PageUp, kPageUpCharCode, kVKPageUp},
    {Qt::Key_PageDown, kPageDownCharCode, kVKPageDown},
    {Qt::Key_Backspace, kBackspaceCharCode, kVKDelete},
    {Qt::Key_Delete, kDeleteCharCode, kVKForwardDelete},
    {Qt::Key_Return, kReturnCharCode, kVKReturn},
    {Qt::Key_Enter, kEnterCharCode, kVKEnter},
    {Qt::Key_Escape, kEscapeCharCode, kVKEscape},
    {Qt::Key_Tab, kTabCharCode, kVKTab},
    {Qt::Key_Backtab, kTabCharCode, kVKTab},
    {Qt::Key_Help, kHelpCharCode, kVKHelp},
    {Qt::Key_F1, kFunctionKeyCharCode, kVKF1},
    {Qt::Key_F2, kFunctionKeyCharCode, kVKF2},
    {Qt::Key_F3, kFunctionKeyCharCode, kVKF3},
    {Qt::Key_F4, kFunctionKeyCharCode, kVKF4},
    {Qt::Key_F5, kFunctionKeyCharCode, kVKF5},
    {Qt::Key_F6, kFunctionKeyCharCode, kVKF6},
    {Qt::Key_F7, kFunctionKeyCharCode, kVKF7},
    {Qt::Key_F8, kFunctionKeyCharCode, kVKF8},
    {Qt::Key_F9, kFunctionKeyCharCode, kVKF9},
    {Qt::Key_F10, kFunctionKeyCharCode, kVKF10},
    {Qt::Key_F11, kFunctionKeyCharCode, kVKF11},
    {Qt::Key_F12, kFunctionKeyCharCode, kVKF12},
};

// Alt with a letter or digit (and no other modifier): the menus' key, never text.
bool IsAltLetter(const QKeyEvent* e) {
  const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
  const int key = e->key();
  return mods == Qt::AltModifier && key > 0 && key <= 0xFFFF && QChar(key).isLetterOrNumber();
}

// Alt+letter (or digit) and F10 typed in a document window or a palette go to the menu bar, as
// they do in the main window: the menu with that mnemonic (F10: the first) opens and acts on the
// window. Alt+letter is never typed, also when no menu has the letter. Not while a modal window
// is up: its own keys come first. A modal window that lends the menu bar passes them on too.
bool KeyForTheMenuBar(TWindow* window, const QKeyEvent* e) {
  if (window->GetKind() != kDocumentWindow && window->GetKind() != kFloatingWindow && !window->LendsTheMenuBarNow())
    return false;
  if (QApplication::activeModalWidget() != nullptr) return false;
  const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
  const int key = e->key();
  CQtMenuBarHost* host = GetQtMenuBarHost();
  if (key == Qt::Key_F10 && mods == Qt::NoModifier) return host != nullptr && host->OpenMenuFromKeyboard(0);
  if (!IsAltLetter(e)) return false;
  if (host != nullptr) host->OpenMenuFromKeyboard(char16_t(key));
  return true;
}

// The window that lends the menu bar while it is posed (TWindow::KeepsTheMenuBar), when one is up
// and `window` has to wait for it as it would for any modal window: that is every window but it,
// the windows it owns (its palettes) and the modal windows posed over it. Null when none blocks.
// The window system is not asked to block the others, since it would block the menu bar too.
TWindow* WindowLendingTheMenuBar(const TWindow* window) {
  TDispatcher* d = TDispatcher::Get();
  if (d == nullptr || window == nullptr || window->IsModal()) return nullptr;
  for (TWindow* w : d->GetWindows())
    if (w != window && w->LendsTheMenuBarNow() && w->IsOpen() && w->IsShown() && window->GetOwnerWindow() != w)
      return w;
  return nullptr;
}

// The widget that shows one window.
class CWindowWidget : public QWidget {
 public:
  CWindowWidget(TWindow* window, QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags), fWindow(window) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
  }
  // The window is going away: the widget no longer reports to it.
  void Detach() { fWindow = nullptr; }
  TWindow* Window() const { return fWindow; }
  // Whether one of the widget's own events is being handled (the widget must then outlive it).
  bool IsHandlingAnEvent() const { return fEventsHandled > 0; }

  // Palettes float over the window the user works in: each becomes a transient of this window
  // (the one just activated), and is raised without taking the activation.
  void RaiseFloatingWindows() {
    if (QGuiApplication::platformName() == QLatin1String("offscreen") || windowHandle() == nullptr) return;
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* framed = dynamic_cast<CWindowWidget*>(w);
      if (framed == nullptr || framed == this || framed->Window() == nullptr || !framed->Window()->IsFloating()) continue;
      // The transient link is read when the palette is shown (its native window made first).
      if (!framed->isVisible()) (void)framed->winId();
      if (QWindow* handle = framed->windowHandle(); handle != nullptr && handle->transientParent() != windowHandle())
        handle->setTransientParent(windowHandle());
      if (framed->isVisible()) framed->raise();
    }
    RaiseModalWindows();
  }

  // Modal dialogs and alerts stay in front of the palettes: a palette raised or shown while one is
  // up (a document window activated behind the Save dialog on quitting) must not cover it. The
  // windows that belong to a modal window (opened from it, or its palettes) come in front of it
  // again after it.
  static void RaiseModalWindows() {
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) return;
    auto raiseWhere = [](auto&& which) {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* framed = dynamic_cast<CWindowWidget*>(w);
        if (framed != nullptr && framed->isVisible() && framed->Window() != nullptr && which(*framed->Window()))
          framed->raise();
      }
    };
    raiseWhere([](const TWindow& window) { return window.IsModal(); });
    raiseWhere([](const TWindow& window) {
      return !window.IsModal() && window.GetOwnerWindow() != nullptr && window.GetOwnerWindow()->IsModal();
    });
  }

 protected:
  bool event(QEvent* e) override {
    // The widget may be gone when the event returns: Qt deletes it while handling its deferred
    // deletion.
    QPointer<CWindowWidget> self(this);
    ++fEventsHandled;
    const bool handled = QWidget::event(e);
    if (self) --fEventsHandled;
    return handled;
  }

  void paintEvent(QPaintEvent* e) override {
    QPainter p(this);
    if (fWindow == nullptr) {
      p.fillRect(e->rect(), Qt::white);
      return;
    }
    CPixelBuffer* buf = fWindow->GetPort()->Pixels();
    QImage img(buf->Data(), buf->Width(), buf->Height(), buf->RowBytes(), QImage::Format_RGB32);
    p.drawImage(e->rect(), img, e->rect());
    // Beyond the image while a resize is on its way: white.
    QRegion outside = QRegion(e->rect()) - QRegion(ToQRect(Rect32{0, 0, buf->Height(), buf->Width()}));
    for (const QRect& r : outside) p.fillRect(r, Qt::white);
  }

  void mousePressEvent(QMouseEvent* e) override { Mouse(mouseDown, e); }
  void mouseDoubleClickEvent(QMouseEvent* e) override { Mouse(mouseDown, e); }
  void mouseReleaseEvent(QMouseEvent* e) override { Mouse(mouseUp, e); }
  void mouseMoveEvent(QMouseEvent* e) override { Mouse(kMouseMovedEvent, e); }

  void wheelEvent(QWheelEvent* e) override {
    if (!fWindow || !TDispatcher::Get() || Waits()) return;
    TToolboxEvent ev;
    ev.fWhat = kMouseWheelEvent;
    ev.fWhen = TickCount();
    ev.fWindow = fWindow;
    ev.fWhere = WindowPoint(e->position());
    ev.fGlobal = GlobalPoint(e->globalPosition());
    ev.fModifiers = ModifiersOf(e->modifiers(), e->buttons() & Qt::LeftButton);
    QPoint px = e->pixelDelta(), angle = e->angleDelta();
    if (!px.isNull()) ev.fWheelDelta = VPoint{-px.y(), -px.x()};
    else ev.fWheelDelta = VPoint{-angle.y() * 48 / 120, -angle.x() * 48 / 120};
    TDispatcher::Get()->HandleToolboxEvent(ev);
    e->accept();
  }

  void keyPressEvent(QKeyEvent* e) override {
    if (!fWindow || !TDispatcher::Get() || Waits()) return;
    if (KeyForTheMenuBar(fWindow, e)) {
      e->accept();
      return;
    }
    // Where it does not reach the menu bar (a posed window waits for its answer), Alt+letter does
    // nothing: typed, it put the letter into the window's field.
    if (IsAltLetter(e)) {
      e->accept();
      return;
    }
    TToolboxEvent ev;
    ev.fWhat = e->isAutoRepeat() ? autoKey : keyDown;
    ev.fIsRepeat = e->isAutoRepeat();
    ev.fWhen = TickCount();
    ev.fWindow = fWindow;
    ev.fModifiers = ModifiersOf(e->modifiers(), QApplication::mouseButtons() & Qt::LeftButton);
    ev.fText = e->text().toStdString();
    bool special = false;
    for (const SpecialKey& k : kSpecialKeys)
      if (k.qtKey == e->key()) {
        ev.fCharacter = k.character;
        ev.fKeyCode = k.keyCode;
        special = true;
        break;
      }
    if (!special) {
      int key = e->key();
      if ((ev.fModifiers & (cmdKey | controlKey)) && key >= 0x20 && key < 0x7F) {
        // Command keys give the key's own character, not the control character typed.
        char c = char(key);
        if (c >= 'A' && c <= 'Z' && !(ev.fModifiers & shiftKey)) c = char(c - 'A' + 'a');
        ev.fCharacter = uint8_t(c);
      } else if (!e->text().isEmpty()) {
        int mr = UnicodeToMacRoman(e->text().at(0).unicode());
        ev.fCharacter = mr < 0 ? 0 : uint8_t(mr);
      }
      if (key == Qt::Key_Space) ev.fKeyCode = kVKSpace;
    }
    if (ev.fCharacter == 0 && ev.fText.empty()) {
      QWidget::keyPressEvent(e);  // a modifier alone
      return;
    }
    TDispatcher::Get()->HandleToolboxEvent(ev);
    e->accept();
  }

  void resizeEvent(QResizeEvent*) override {
    if (fWindow && TDispatcher::Get()) TDispatcher::Get()->WindowResized(fWindow, VPoint{height(), width()});
  }

  void moveEvent(QMoveEvent*) override {
    if (fWindow && TDispatcher::Get()) {
      QPoint g = mapToGlobal(QPoint(0, 0));
      TDispatcher::Get()->WindowMoved(fWindow, VPoint{g.y(), g.x()});
    }
  }

  void closeEvent(QCloseEvent* e) override {
    e->ignore();
    if (fWindow && TDispatcher::Get() && !Waits()) TDispatcher::Get()->WindowCloseRequested(fWindow);
  }

  void changeEvent(QEvent* e) override {
    if (e->type() == QEvent::ActivationChange && fWindow && TDispatcher::Get()) {
      bool active = isActiveWindow();
      // A window that waits for the window lending the menu bar hands the activation back to it.
      if (active && Waits()) {
        QWidget::changeEvent(e);
        return;
      }
      // A click in a floating palette leaves the document window active, and so does the menu
      // bar's window (or another of the program's windows that is no framework window, such as
      // a file dialog): the menus then act on the window the user was working in.
      QWidget* nowActive = QApplication::activeWindow();
      auto* now = dynamic_cast<CWindowWidget*>(nowActive);
      bool toPalette = !active && now && now->Window() && now->Window()->IsFloating();
      bool toOwnOtherWindow = !active && nowActive != nullptr && now == nullptr;
      if (!toPalette && !toOwnOtherWindow) TDispatcher::Get()->WindowActivated(fWindow, active);
      // A modal dialog stays above the palettes: they float over document windows only.
      if (active && !fWindow->IsFloating() && !fWindow->IsModal()) RaiseFloatingWindows();
    }
    // Maximised by the window manager, a document window would cover the main window and its
    // menu bar: it takes the room below the main window instead (after the state change has
    // been handled, not inside it).
    if (e->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMaximized) && fWindow &&
        fWindow->GetKind() == kDocumentWindow)
      QTimer::singleShot(0, this, [this] { MaximiseBelowTheMainWindow(); });
    QWidget::changeEvent(e);
  }

  // Tab and Backtab come to the window as keys.
  bool focusNextPrevChild(bool) override { return false; }

  // Drags from other programs go to the framework's drop views.
  void dragEnterEvent(QDragEnterEvent* e) override { DragOver(e); }
  void dragMoveEvent(QDragMoveEvent* e) override { DragOver(e); }
  void dragLeaveEvent(QDragLeaveEvent*) override {
    if (fWindow) QtDragLeft(fWindow);
  }
  void dropEvent(QDropEvent* e) override {
    if (fWindow && !Waits() && QtDrop(fWindow, e)) e->acceptProposedAction();
    else e->ignore();
  }

 private:
  // The window maximised: it becomes a normal window as large as the room below the main window.
  // Maximising it again (it is not maximised as far as the window manager knows) gives back the
  // place and size it had before, as the maximise button does for maximised windows.
  void MaximiseBelowTheMainWindow() {
    MWindowSystem* system = GetWindowSystem();
    DesktopLayout desk;
    if (fWindow == nullptr || !(windowState() & Qt::WindowMaximized) || system == nullptr ||
        !system->GetDesktopLayout(desk) || desk.mainFrame.IsEmpty())
      return;
    const VRect bounds = MaximisedWindowBounds(desk, fWindow->GetMinSize());
    const QRect target(bounds.left, bounds.top, bounds.Width(), bounds.Height());
    const QRect before = normalGeometry();
    setWindowState(windowState() & ~Qt::WindowMaximized);
    // The window manager may put the frame a few pixels from where it was asked to.
    const auto near = [](const QRect& a, const QRect& b) {
      constexpr int kSlack = 8;
      return std::abs(a.x() - b.x()) <= kSlack && std::abs(a.y() - b.y()) <= kSlack &&
             std::abs(a.width() - b.width()) <= kSlack && std::abs(a.height() - b.height()) <= kSlack;
    };
    if (fBeforeMaximised.isValid() && near(before, target)) {
      setGeometry(fBeforeMaximised);
      fBeforeMaximised = QRect();
    } else {
      fBeforeMaximised = before;
      setGeometry(target);
    }
  }

  // Whether the window waits for a window that lends the menu bar; a click or a key meant for it
  // brings that window forward instead, as the window system does for a modal window.
  bool Waits() {
    TWindow* lender = WindowLendingTheMenuBar(fWindow);
    if (lender == nullptr) return false;
    if (QWidget* widget = QtWidgetOf(lender); widget != nullptr) {
      QPointer<QWidget> guard(widget);
      QTimer::singleShot(0, widget, [guard] {
        if (!guard) return;
        // A dialog posed over the lender since (a table browser it opened) keeps the front: the
        // activation goes to it, never to the lender behind it.
        QWidget* modal = QApplication::activeModalWidget();
        QWidget* to = modal != nullptr ? modal : guard.data();
        to->raise();
        to->activateWindow();
      });
    }
    return true;
  }

  void DragOver(QDropEvent* e) {
    if (fWindow && !Waits() && QtDragOver(fWindow, e)) e->acceptProposedAction();
    else e->ignore();
  }

  void Mouse(EventKind what, QMouseEvent* e) {
    if (!fWindow || !TDispatcher::Get()) return;
    if (WindowLendingTheMenuBar(fWindow) != nullptr) {
      if (what != kMouseMovedEvent) (void)Waits();
      return;
    }
    TToolboxEvent ev;
    ev.fWhat = what;
    ev.fWhen = TickCount();
    ev.fWindow = fWindow;
    ev.fWhere = WindowPoint(e->position());
    ev.fGlobal = GlobalPoint(e->globalPosition());
    bool left = e->buttons() & (Qt::LeftButton | Qt::RightButton);
    ev.fModifiers = ModifiersOf(e->modifiers(), what == mouseUp ? false : left);
    if (what != kMouseMovedEvent && e->button() == Qt::RightButton) ev.fModifiers |= controlKey;  // a contextual click
    if (what != kMouseMovedEvent && e->button() != Qt::LeftButton && e->button() != Qt::RightButton) return;
    if (what == mouseDown) {
      // Successive clicks close in time and place count up (double and triple clicks). Their time
      // is the window system's stamp of each press, not when the program got round to it, so that
      // a busy program still takes a quick double click for one; a press the window system itself
      // reports as a double click is one.
      const uint64_t pressedMs = e->timestamp();
      const bool near = std::abs(ev.fGlobal.h - fLastClick.h) <= 4 && std::abs(ev.fGlobal.v - fLastClick.v) <= 4;
      const bool quick = e->type() == QEvent::MouseButtonDblClick ||
                         pressedMs - fLastClickMs <= uint64_t(GetDoubleTime()) * 1000 / 60;
      fClickCount = near && quick ? fClickCount + 1 : 1;
      fLastClickMs = pressedMs;
      fLastClick = ev.fGlobal;
      ev.fClickCount = int16_t(fClickCount);
    }
    TDispatcher::Get()->HandleToolboxEvent(ev);
    e->accept();
  }

  TWindow* fWindow;
  int fEventsHandled = 0;
  QRect fBeforeMaximised;  // where the window was before it took the room below the main window
  int fClickCount = 0;
  uint64_t fLastClickMs = 0;
  Point fLastClick{-1000, -1000};
};

// A title bar's height before the window manager has framed a window.
constexpr int kTitleBarEstimate = 32;

std::map<int16_t, QCursor>& CursorImages() {
  static std::map<int16_t, QCursor> cursors;
  return cursors;
}

QCursor CursorFor(int16_t id) {
  auto it = CursorImages().find(id);
  if (it != CursorImages().end()) return it->second;
  switch (id) {
    case kHiddenCursor: return QCursor(Qt::BlankCursor);
    case kIBeamCursor: return QCursor(Qt::IBeamCursor);
    case kCrossCursor: return QCursor(Qt::CrossCursor);
    case kPlusCursor: return QCursor(Qt::CrossCursor);
    case kWatchCursor: return QCursor(Qt::WaitCursor);
    default: return QCursor(Qt::ArrowCursor);
  }
}

// The host the framework window holds. The widget goes with it, or, when the window goes while
// one of the widget's own events is being handled, once Qt is done with that event.
class CQtWindowHost : public MWindowHost {
 public:
  explicit CQtWindowHost(TWindow* window) {
    Qt::WindowFlags flags = Qt::Window;
    switch (window->GetKind()) {
      case kDocumentWindow: flags = Qt::Window; break;
      case kDialogWindow: flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint; break;
      // Modal dialogs sit in the palettes' layer too, so that a palette never covers one.
      case kModalWindow:
        flags = Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowStaysOnTopHint;
        break;
      // A palette has no parent window to stay above, so it is asked to stay on top: without
      // that, clicking into a document window buries it.
      case kFloatingWindow:
        flags = Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint;
        break;
      case kPlainWindow: flags = Qt::Tool | Qt::FramelessWindowHint; break;
    }
    fWidget = new CWindowWidget(window, nullptr, flags);
    fKeptAboveByKind = (flags & Qt::WindowStaysOnTopHint) != 0;
    fResizable = window->GetKind() == kDocumentWindow;
    fFramed = window->GetKind() != kPlainWindow;
    // A window that lends the menu bar blocks the other windows itself (WindowLendingTheMenuBar).
    if (window->GetKind() == kModalWindow && !window->KeepsTheMenuBar()) fWidget->setWindowModality(Qt::ApplicationModal);
    if (window->GetKind() == kFloatingWindow || window->GetKind() == kPlainWindow)
      fWidget->setAttribute(Qt::WA_ShowWithoutActivating);
  }
  ~CQtWindowHost() override {
    if (!fWidget) return;
    fWidget->Detach();
    fWidget->hide();
    // Qt deletes a widget handed to it only when the event loop that was running is left, and a
    // modal session (the analysis set-up posed again after each alert) runs one of the same
    // level for long: each alert of the session would leave its hidden native window behind.
    if (fWidget->IsHandlingAnEvent()) fWidget->deleteLater();
    else delete fWidget.data();
  }
  void SetTitle(const std::string& utf8) override {
    if (fWidget) fWidget->setWindowTitle(QString::fromStdString(utf8));
  }
  void SetContentBounds(const VPoint& loc, const VPoint& size) override {
    if (!fWidget) return;
    const int width = std::max(1, size.h), height = std::max(1, size.v);
    // Windows the user does not resize keep their size (the window manager offers no resizing).
    if (!fResizable) fWidget->setFixedSize(width, height);
    const QPoint at = Reachable(QPoint(loc.h, loc.v), width);
    fWidget->setGeometry(at.x(), at.y(), width, height);
  }
  void Show(bool visible) override {
    if (!fWidget) return;
    // A palette floats over the window the user works in: it is shown as that window's transient,
    // which the window manager keeps above it.
    if (visible && !fWidget->isVisible() && fWidget->Window() != nullptr && fWidget->Window()->IsFloating())
      if (TWindow* front = TDispatcher::Get() != nullptr ? TDispatcher::Get()->GetActiveWindow() : nullptr; front != nullptr && !front->IsFloating() && !front->IsModal())
        if (auto* active = dynamic_cast<CWindowWidget*>(QtWidgetOf(front)); active != nullptr && active != fWidget)
          active->RaiseFloatingWindows();
    fWidget->setVisible(visible);
    if (visible && fWidget->Window() != nullptr && fWidget->Window()->IsFloating()) CWindowWidget::RaiseModalWindows();
  }
  void Raise() override {
    if (!fWidget) return;
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) fWidget->raise();
    if (!fWidget->testAttribute(Qt::WA_ShowWithoutActivating)) fWidget->activateWindow();
  }
  void Repaint(const Rect32& r) override {
    if (fWidget && fWidget->isVisible()) fWidget->update(ToQRect(r));
  }
  void SetCursor(int16_t id) override {
    if (fWidget) fWidget->setCursor(CursorFor(id));
  }
  void SetSizeLimits(const VPoint& minSize, const VPoint& maxSize) override {
    if (!fWidget || !fResizable) return;
    fWidget->setMinimumSize(minSize.h, minSize.v);
    fWidget->setMaximumSize(maxSize.h, maxSize.v);
  }
  void SetOwner(MWindowHost* owner) override {
    if (!fWidget) return;
    auto* ownerHost = dynamic_cast<CQtWindowHost*>(owner);
    QWidget* ownerWidget = ownerHost != nullptr ? ownerHost->Widget() : nullptr;
    // A window kept above the others (a modal dialog) covers every window below its layer, its
    // transient ones too (the window system keeps a document window's transient link to itself):
    // a window that belongs to one stands in its layer while it does, so that it comes in front
    // of it (a documentation window that a dialog's button opens), and leaves the layer with it.
    const bool keptAbove =
        fKeptAboveByKind || (ownerWidget != nullptr && ownerWidget->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    const bool layerChanges = fWidget->windowFlags().testFlag(Qt::WindowStaysOnTopHint) != keptAbove;
    // A modal window blocks input to every window but those it is the transient parent of: a
    // palette whose transient parent is its dialog takes clicks while the dialog is up. Both
    // native windows are made now, so that the link holds from the palette's first showing.
    if (ownerWidget != nullptr) ownerWidget->winId();
    fWidget->winId();
    QWindow* theirs = ownerWidget != nullptr ? ownerWidget->windowHandle() : nullptr;
    if (fWidget->windowHandle() == nullptr || (fWidget->windowHandle()->transientParent() == theirs && !layerChanges)) return;
    const bool shown = fWidget->isVisible();
    const QRect place = fWidget->geometry();
    // Changing the layer hides the window and may make its native window anew.
    if (layerChanges) fWidget->setWindowFlag(Qt::WindowStaysOnTopHint, keptAbove);
    fWidget->winId();
    if (QWindow* mine = fWidget->windowHandle()) mine->setTransientParent(theirs);
    // The window system reads the link and the layer when the window is shown: a window showing
    // now is shown again (in its place) so that it stays in front of its new owner (a Find window
    // of the notebook it searched).
    if (shown && (layerChanges || QGuiApplication::platformName() != QLatin1String("offscreen"))) {
      fWidget->hide();
      fWidget->setGeometry(place);
      fWidget->show();
    }
  }
  QWidget* Widget() const { return fWidget.data(); }

 private:
  // Where the content may go so that a framed window's title bar stays on the screen (the
  // content is placed; the window manager puts the frame around it): below the top of the
  // screen's free area by the title bar's height, and not beyond its right or bottom edge.
  QPoint Reachable(QPoint at, int width) const {
    QScreen* screen = QGuiApplication::screenAt(at);
    if (screen == nullptr) screen = QGuiApplication::primaryScreen();
    // The headless platform has no frames: windows go where they are put.
    if (screen == nullptr || !fFramed || QGuiApplication::platformName() == QLatin1String("offscreen")) return at;
    const QRect free = screen->availableGeometry();
    int title = fWidget->geometry().top() - fWidget->frameGeometry().top();
    // Before the window manager has framed the window its title bar's height is not known yet.
    if (title <= 0) title = kTitleBarEstimate;
    at.setY(std::clamp(at.y(), free.top() + title, std::max(free.top() + title, free.bottom() - 2 * title)));
    at.setX(std::clamp(at.x(), free.left(), std::max(free.left(), free.right() - std::min(width, 120))));
    return at;
  }

  QPointer<CWindowWidget> fWidget;
  bool fResizable = true;
  bool fFramed = true;
  bool fKeptAboveByKind = false;  // its kind keeps it above the other windows (modal, palette)
};

}  // namespace

QWidget* QtWidgetOf(TWindow* window) {
  if (window == nullptr || window->GetHost() == nullptr) return nullptr;
  auto* host = dynamic_cast<CQtWindowHost*>(window->GetHost());
  return host ? host->Widget() : nullptr;
}

QWidget* QtDialogParent() {
  TDispatcher* dispatcher = TDispatcher::Get();
  return dispatcher != nullptr ? QtWidgetOf(dispatcher->GetFrontModalWindow()) : nullptr;
}

struct CQtWindowSystem::Impl {
  QObject context;
  QTimer idleTimer;
  bool updatePending = false;
};

CQtWindowSystem::CQtWindowSystem() : fImpl(std::make_unique<Impl>()) {
  fImpl->idleTimer.setSingleShot(true);
  QObject::connect(&fImpl->idleTimer, &QTimer::timeout, &fImpl->context, [] {
    if (TDispatcher* d = TDispatcher::Get()) d->DoIdleTime();
  });
}

CQtWindowSystem::~CQtWindowSystem() = default;

MWindowHost* CQtWindowSystem::CreateWindowHost(TWindow* window) { return new CQtWindowHost(window); }

void CQtWindowSystem::RunEventLoop() {
  fQuit = false;
  ++fLoopDepth;
  ++fMainLoops;
  while (!fQuit) QApplication::exec();
  --fMainLoops;
  --fLoopDepth;
  // Loops run after this one (a later run, tests) are not ended by this quit.
  fQuit = false;
}

void CQtWindowSystem::QuitEventLoop() {
  // A quit asked for while no loop runs has nothing to end: it must not end the next loop.
  if (fLoopDepth == 0) return;
  fQuit = true;
  // The framework has closed its documents (with their save prompts) before it quits: the main
  // loop ends now. Qt's own quit would first ask every shown window to close and stay in the loop
  // when one declines (a palette, the main window while it is quitting), leaving the program
  // running. Nested loops end by the flag: Qt's exit, asked for outside its main loop, would end
  // every later Qt loop at once (a download's wait, say).
  if (fMainLoops > 0) QCoreApplication::exit(0);
}

void CQtWindowSystem::RunNestedLoop(const std::function<bool()>& done) {
  // A timer makes sure the condition is looked at even when nothing else happens.
  QTimer wake;
  wake.start(50);
  ++fLoopDepth;
  while (!done() && !fQuit) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents);
  // A quit that ended this loop outside the main loop is spent with it.
  if (--fLoopDepth == 0) fQuit = false;
}

void CQtWindowSystem::ProcessPendingEvents() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

void CQtWindowSystem::ScheduleUpdates() {
  if (fImpl->updatePending) return;
  fImpl->updatePending = true;
  QMetaObject::invokeMethod(
      &fImpl->context,
      [impl = fImpl.get()] {
        impl->updatePending = false;
        if (TDispatcher* d = TDispatcher::Get()) d->DoUpdates();
      },
      Qt::QueuedConnection);
}

void CQtWindowSystem::ScheduleIdle(uint32_t ticks) {
  if (ticks == 0xFFFFFFFFu) {
    fImpl->idleTimer.stop();
    return;
  }
  int ms = int(std::min<uint64_t>(uint64_t(ticks) * 1000 / 60, 60000));
  if (fImpl->idleTimer.isActive() && fImpl->idleTimer.remainingTime() <= ms) return;
  fImpl->idleTimer.start(ms);
}

namespace {
int gBeeps = 0;
}

void CQtWindowSystem::Beep() {
  ++gBeeps;
  QApplication::beep();
}

int CQtWindowSystem::CountBeeps() { return gBeeps; }

bool CQtWindowSystem::GetDesktopLayout(DesktopLayout& desk) const {
  // The headless platform has no desktop: windows go where the program puts them.
  if (QGuiApplication::platformName() == QLatin1String("offscreen")) return false;
  QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return false;
  const QRect free = screen->availableGeometry();
  desk.freeArea = VRect{free.top(), free.left(), free.bottom() + 1, free.right() + 1};
  desk.frameMargins = VRect{kTitleBarEstimate, 0, 0, 0};
  CQtMenuBarHost* menus = GetQtMenuBarHost();
  QWidget* main = menus != nullptr ? menus->GetMainWindow() : nullptr;
  if (main == nullptr || !main->isVisible() || main->isMinimized()) return true;
  const QRect inner = main->geometry(), outer = main->frameGeometry();
  // Once the window manager has framed the main window, its frame tells the size of every
  // window's frame; before, the frame is placed where the window was put and the title bar's
  // height is not known yet.
  const bool framed = outer.top() < inner.top();
  if (framed)
    desk.frameMargins = VRect{inner.top() - outer.top(), inner.left() - outer.left(), outer.bottom() - inner.bottom(),
                              outer.right() - inner.right()};
  desk.mainFrame = VRect{outer.top(), outer.left(), outer.bottom() + 1 + (framed ? 0 : kTitleBarEstimate), outer.right() + 1};
  QMenuBar* bar = menus->GetMenuBar();
  const int barBottom = bar != nullptr && bar->isVisible() ? bar->geometry().bottom() + 1 : 0;
  desk.menuBarBottom = desk.mainFrame.top + desk.frameMargins.top + barBottom;
  return true;
}

std::string CQtWindowSystem::ProgramDisplayName() const { return QGuiApplication::applicationDisplayName().toStdString(); }

void CQtWindowSystem::RegisterCursorImage(int16_t cursorId, const CursorImage& image) {
  QImage data(16, 16, QImage::Format_Mono), mask(16, 16, QImage::Format_Mono);
  data.setColor(0, qRgb(255, 255, 255));
  data.setColor(1, qRgb(0, 0, 0));
  mask.setColor(0, qRgb(255, 255, 255));
  mask.setColor(1, qRgb(0, 0, 0));
  for (int y = 0; y < 16; ++y) {
    std::memcpy(data.scanLine(y), &image.data[y * 2], 2);
    std::memcpy(mask.scanLine(y), &image.mask[y * 2], 2);
  }
  CursorImages()[cursorId] =
      QCursor(QBitmap::fromImage(data), QBitmap::fromImage(mask), image.hotSpot.h, image.hotSpot.v);
}
