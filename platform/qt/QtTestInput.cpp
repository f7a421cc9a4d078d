/*
 * Drives the program's windows with made-up Qt events and reads back what they, the menus, the
 * clipboard and Qt's own dialogs show. Input calls find the widget of a window through W or
 * MainWindow, turn points and modifier bits into Qt's, and send the event; many then call Settle,
 * so that its effects have arrived when the test looks. A test that is about to enter a modal loop
 * must queue its input with Later first, because the call that opens the loop does not return
 * until it ends.
 */
#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QDropEvent>
#include <QUrl>
#include <QMimeData>
#include <QImage>
#include <QPixmap>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

#include "platform/framework/Dispatcher.h"
#include "platform/framework/Events.h"
#include "platform/framework/Window.h"
#include "platform/qt/QtInternal.h"
#include "platform/qt/QtMenus.h"
#include "platform/qt/QtWindows.h"
#include "platform/qt/QtPlatform.h"
#include "platform/qt/QtTestInput.h"

namespace qttest {

namespace {

// cmdKey becomes Qt's Control and controlKey its Meta, so the two stay distinct: cmdKey | shiftKey
// arrives as Control plus Shift.
Qt::KeyboardModifiers QtModifiers(uint16_t m) {
  Qt::KeyboardModifiers r;
  if (m & cmdKey) r |= Qt::ControlModifier;
  if (m & shiftKey) r |= Qt::ShiftModifier;
  if (m & optionKey) r |= Qt::AltModifier;
  if (m & controlKey) r |= Qt::MetaModifier;
  return r;
}

// VPoint lists v before h, as the braces in Drag show, while QPoint takes the horizontal value
// first.
QPoint Pt(VPoint p) { return QPoint(p.h, p.v); }

// Does not return null: a window without a widget throws, which ends the test step at its cause.
QWidget* W(TWindow* window) {
  QWidget* w = QtWidgetOf(window);
  if (w == nullptr) throw std::logic_error("require_throw");
  return w;
}

QWidget* MainWindow() {
  CQtMenuBarHost* host = GetQtMenuBarHost();
  QWidget* w = host != nullptr ? host->GetMainWindow() : nullptr;
  if (w == nullptr) throw std::logic_error("require_throw");
  return w;
}

// A key by name (see Key), or a single character; answers false for an unknown name.
bool KeyNamed(const std::string& key, Qt::Key& out) {
  static const std::pair<const char*, Qt::Key> kKeys[] = {
      {"Return", Qt::Key_Return}, {"Tab", Qt::Key_Tab},       {"Escape", Qt::Key_Escape},
      {"Backspace", Qt::Key_Backspace}, {"Delete", Qt::Key_Delete}, {"Left", Qt::Key_Left},
      {"Right", Qt::Key_Right},   {"Up", Qt::Key_Up},         {"Down", Qt::Key_Down},
      {"Home", Qt::Key_Home},     {"End", Qt::Key_End},       {"PageUp", Qt::Key_PageUp},
      {"PageDown", Qt::Key_PageDown}, {"Enter", Qt::Key_Enter}, {"Space", Qt::Key_Space},
      {"F1", Qt::Key_F1}, {"F4", Qt::Key_F4}, {"F5", Qt::Key_F5}, {"F10", Qt::Key_F10}, {"F12", Qt::Key_F12},
      {"Insert", Qt::Key_Insert}, {"Help", Qt::Key_Help},
  };
  // Names must match exactly, case included. On no match out is left unset, so callers must check
  // the answer before they use it.
  for (const auto& [name, k] : kKeys)
    if (key == name) {
      out = k;
      return true;
    }
  return false;
}

void KeyTo(QWidget* w, const std::string& key, uint16_t modifiers) {
  Qt::Key k;
  // The table comes first, then a single character; a longer name that is not in the table sends
  // no key.
  if (KeyNamed(key, k)) QTest::keyClick(w, k, QtModifiers(modifiers));
  else if (key.size() == 1) QTest::keyClick(w, key[0], QtModifiers(modifiers));
  Settle();
}

// A menu text as the user reads it: mnemonic marks out, "&&" back to '&'.
std::string Plain(const QString& text) {
  QString out;
  for (int i = 0; i < text.size(); ++i) {
    // Skips the mark and keeps the character after it, so "&Save && Close" becomes "Save & Close".
    // A lone '&' at the very end has nothing after it and stays.
    if (text[i] == QLatin1Char('&') && i + 1 < text.size()) ++i;
    out += text[i];
  }
  return out.toStdString();
}

}  // namespace

void Settle() { ProcessQtEvents(); }

void Later(std::function<void()> action, int milliseconds) {
  // The application object is the context, so the action runs in its thread and is dropped if the
  // application is gone by then. Even with 0 milliseconds it waits for the event loop.
  QTimer::singleShot(milliseconds, QCoreApplication::instance(), std::move(action));
}

void Click(TWindow* window, VPoint where, uint16_t modifiers) {
  QTest::mouseClick(W(window), Qt::LeftButton, QtModifiers(modifiers), Pt(where));
  Settle();
}

void ActivateThroughWindowSystem(TWindow* window) { W(window)->activateWindow(); }

void ClickThroughWindowSystem(TWindow* window, VPoint where, uint16_t modifiers) {
  // A widget has a window handle only once its native window exists, so a window that was never
  // shown may throw here.
  QWindow* native = W(window)->windowHandle();
  if (native == nullptr) throw std::logic_error("require_throw");
  QTest::mouseClick(native, Qt::LeftButton, QtModifiers(modifiers), Pt(where));
  Settle();
}

void DoubleClick(TWindow* window, VPoint where, uint16_t modifiers) {
  // A full click goes first, because a window system reports the first press and release before
  // the double-click event.
  QTest::mouseClick(W(window), Qt::LeftButton, QtModifiers(modifiers), Pt(where));
  QTest::mouseDClick(W(window), Qt::LeftButton, QtModifiers(modifiers), Pt(where));
  Settle();
}

void PressAgain(TWindow* window, VPoint where, uint16_t modifiers) {
  QTest::mouseDClick(W(window), Qt::LeftButton, QtModifiers(modifiers), Pt(where));
  Settle();
}

void Press(TWindow* window, VPoint where, uint16_t modifiers) {
  QTest::mousePress(W(window), Qt::LeftButton, QtModifiers(modifiers), Pt(where));
  Settle();
}

void MoveTo(TWindow* window, VPoint where) {
  QTest::mouseMove(W(window), Pt(where));
  Settle();
}

void Release(TWindow* window, VPoint where, uint16_t modifiers) {
  QTest::mouseRelease(W(window), Qt::LeftButton, QtModifiers(modifiers), Pt(where));
  Settle();
}

void Drag(TWindow* window, VPoint from, VPoint to, int steps, uint16_t modifiers) {
  Press(window, from, modifiers);
  for (int i = 1; i <= steps; ++i) {
    // Multiplying before dividing makes the last step land exactly on to: a distance of 10 in 4
    // steps gives 2, 5, 7 and 10. With steps at 0 there is a press and a release with no move
    // between them.
    VPoint p{from.v + (to.v - from.v) * i / steps, from.h + (to.h - from.h) * i / steps};
    MoveTo(window, p);
  }
  Release(window, to, modifiers);
}

void Type(TWindow* window, const std::string& utf8) {
  for (QChar c : QString::fromStdString(utf8)) {
    // ASCII characters go as real key clicks with their key codes. Others have no key code to look
    // up, so they travel as the text of an unknown key.
    if (c.unicode() < 0x80) QTest::keyClick(W(window), char(c.unicode()));
    else QTest::sendKeyEvent(QTest::Click, W(window), Qt::Key_unknown, QString(c), Qt::NoModifier);
  }
  Settle();
}

void Key(TWindow* window, const std::string& key, uint16_t modifiers) { KeyTo(W(window), key, modifiers); }

void Wheel(TWindow* window, VPoint where, int notches) {
  QWidget* w = W(window);
  QPointF pos(where.h, where.v);
  // Qt counts 120 for one wheel notch and takes positive as scrolling up, hence the minus sign: 2
  // notches down give -240.
  QWheelEvent e(pos, w->mapToGlobal(pos), QPoint(), QPoint(0, -120 * notches), Qt::NoButton, Qt::NoModifier,
                Qt::NoScrollPhase, false);
  QApplication::sendEvent(w, &e);
  Settle();
}

std::vector<uint32_t> GrabWindow(TWindow* window, int& width, int& height) {
  // Waiting updates are delivered first, so the picture shows the window's present state.
  Settle();
  QImage img = W(window)->grab().toImage().convertToFormat(QImage::Format_RGB32);
  width = img.width();
  height = img.height();
  std::vector<uint32_t> px;
  px.reserve(size_t(width) * size_t(height));
  for (int y = 0; y < height; ++y) {
    // Rows are fetched one at a time because QImage may pad them. The mask takes off the unused
    // top byte: 0xFF336699 becomes 0x336699, which compares directly with the pixels of
    // ReadImageFile.
    const QRgb* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    for (int x = 0; x < width; ++x) px.push_back(row[x] & 0xFFFFFF);
  }
  return px;
}

bool SaveWindowImage(TWindow* window, const std::string& path) {
  Settle();
  return W(window)->grab().toImage().save(QString::fromStdString(path), "PNG");
}

bool ReadImageFile(const std::string& path, std::vector<uint32_t>& pixels, int& width, int& height) {
  QImage img(QString::fromStdString(path));
  // On failure pixels, width and height keep the values the caller passed in.
  if (img.isNull()) return false;
  img = img.convertToFormat(QImage::Format_RGB32);
  width = img.width();
  height = img.height();
  pixels.clear();
  pixels.reserve(size_t(width) * size_t(height));
  for (int y = 0; y < height; ++y) {
    const QRgb* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    for (int x = 0; x < width; ++x) pixels.push_back(row[x] & 0xFFFFFF);
  }
  return true;
}

bool WritePNGFile(const std::string& path, const std::vector<uint32_t>& pixels, int width, int height) {
  // The size must match exactly, since the loop below indexes pixels without further checks; empty
  // pictures are refused too.
  if (width <= 0 || height <= 0 || pixels.size() != size_t(width) * size_t(height)) return false;
  QImage img(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y) {
    QRgb* row = reinterpret_cast<QRgb*>(img.scanLine(y));
    // Format_RGB32 expects 0xFF in its top byte, so it is put back here, the reverse of the mask
    // in ReadImageFile.
    for (int x = 0; x < width; ++x) row[x] = 0xFF000000u | pixels[size_t(y) * size_t(width) + size_t(x)];
  }
  return img.save(QString::fromStdString(path), "PNG");
}

std::string SystemClipboardText() { return QGuiApplication::clipboard()->text().toStdString(); }

bool SystemClipboardImageSize(int& width, int& height) {
  const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
  // Without an image the sizes are left untouched; an image that cannot be read sets both to 0 and
  // answers false.
  if (mime == nullptr || !mime->hasImage()) return false;
  QImage img = qvariant_cast<QImage>(mime->imageData());
  width = img.width();
  height = img.height();
  return !img.isNull();
}

void SetSystemClipboardText(const std::string& utf8) {
  QGuiApplication::clipboard()->setText(QString::fromStdString(utf8));
}

void SetSystemClipboardImage(int width, int height, uint32_t rgb) {
  QImage img(width, height, QImage::Format_RGB32);
  // fromRgb ignores the top byte, so 0xFF0000 gives opaque red.
  img.fill(QColor::fromRgb(rgb));
  QGuiApplication::clipboard()->setImage(img);
}

bool DropFromOtherProgram(TWindow* window, VPoint where, const std::string& utf8Text,
                          const std::vector<std::string>& files) {
  QMimeData mime;
  // Only the formats that are really dragged are set, so a target that asks for text or files sees
  // just what another program would offer.
  if (!utf8Text.empty()) mime.setText(QString::fromStdString(utf8Text));
  QList<QUrl> urls;
  for (const std::string& f : files) urls << QUrl::fromLocalFile(QString::fromStdString(f));
  if (!urls.isEmpty()) mime.setUrls(urls);
  QWidget* w = W(window);
  QPointF p(where.h, where.v);
  // Enter, move and drop are sent in the order of a real drag, so the window can accept or refuse
  // at each stage. sendEvent returns after the event is handled, so the data may live on this
  // function's stack.
  QDragEnterEvent enter(p.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w, &enter);
  QDragMoveEvent move(p.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w, &move);
  QDropEvent drop(p, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w, &drop);
  Settle();
  return drop.isAccepted();
}

void ShowMainWindow() {
  QWidget* w = MainWindow();
  w->show();
  // The wait for the activation ends after 2 seconds and its answer is dropped: a platform that
  // does not activate windows gets no error here.
  w->activateWindow();
  (void)QTest::qWaitForWindowActive(w, 2000);
  Settle();
}

void HideMainWindow() {
  MainWindow()->hide();
  Settle();
}

bool IsMainWindowShown() { return MainWindow()->isVisible(); }

bool MainWindowHasIcon() { return !MainWindow()->windowIcon().isNull(); }

std::string MainWindowTitle() { return MainWindow()->windowTitle().toStdString(); }

// To the widget that has the keyboard in the main window (a panel button), as the window system
// delivers it; unhandled keys go on to the window itself.
void MainWindowKey(const std::string& key, uint16_t modifiers) {
  QWidget* window = MainWindow();
  // focusWidget remembers the child that last had the keyboard even while the window is inactive.
  // If that child has been hidden since, the key goes to the window.
  QWidget* focus = window->focusWidget();
  KeyTo(focus != nullptr && focus->isVisible() ? focus : window, key, modifiers);
}

std::string OpenMenuTitle() {
  // The cast gives null for an open popup that is not a menu, such as a combo box list, and the
  // title is then empty.
  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  return menu != nullptr ? Plain(menu->title()) : std::string();
}

std::string OpenMenuHighlightedItem() {
  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  QAction* item = menu != nullptr ? menu->activeAction() : nullptr;
  return item != nullptr ? Plain(item->text()) : std::string();
}

std::string OpenMenuFirstEnabledItem() {
  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  if (menu == nullptr) return {};
  for (QAction* item : menu->actions())
    if (!item->isSeparator() && item->isVisible() && item->isEnabled()) return Plain(item->text());
  return {};
}

void OpenMenuKey(const std::string& key, uint16_t modifiers) {
  if (QWidget* popup = QApplication::activePopupWidget()) KeyTo(popup, key, modifiers);
}

std::vector<std::string> MenuTextsWithMnemonics(const std::string& menuTitle) {
  std::vector<std::string> out;
  CQtMenuBarHost* host = GetQtMenuBarHost();
  if (host == nullptr || host->GetMenuBar() == nullptr) return out;
  // Called before the bar's actions are read below, so that they are read after the host has
  // handled the change.
  host->MenuBarChanged();
  for (QAction* top : host->GetMenuBar()->actions()) {
    if (menuTitle.empty()) {
      out.push_back(top->text().toStdString());
      continue;
    }
    if (top->menu() == nullptr || Plain(top->text()) != menuTitle) continue;
    // The menu is not opened here, so the signal is sent by hand: handlers that fill or update the
    // menu on it run before its items are read. The title is compared without marks, so "File"
    // finds "&File", while the texts returned keep theirs.
    emit top->menu()->aboutToShow();
    for (QAction* a : top->menu()->actions())
      if (!a->isSeparator()) out.push_back(a->text().toStdString());
  }
  return out;
}

void CloseMainWindow() {
  QWidget* w = MainWindow();
  // winId makes Qt create the native window when there is none yet; without it windowHandle could
  // be null and the close event would have no receiver.
  w->winId();  // the native window the window manager would address
  // What the application object sends a window the window manager asked to close.
  QCloseEvent close;
  QApplication::sendEvent(w->windowHandle(), &close);
  Settle();
}

std::vector<std::string> MainWindowPanelTexts() {
  std::vector<std::string> out;
  for (QLabel* label : MainWindow()->findChildren<QLabel*>())
    if (!label->text().isEmpty()) out.push_back(label->text().toStdString());
  for (QAbstractButton* button : MainWindow()->findChildren<QAbstractButton*>())
    if (!button->text().isEmpty()) out.push_back(Plain(button->text()));
  return out;
}

bool PushMainWindowButton(const std::string& title) {
  // The first button whose title matches without mnemonic marks is clicked. True says that it was
  // found: Qt ignores the click on a disabled button.
  for (QAbstractButton* button : MainWindow()->findChildren<QAbstractButton*>())
    if (Plain(button->text()) == title) {
      button->click();
      Settle();
      return true;
    }
  return false;
}

bool IsResizable(TWindow* window) {
  QWidget* w = W(window);
  // A fixed size in Qt is an equal minimum and maximum, so a difference in either direction counts
  // as resizable.
  return w->minimumSize() != w->maximumSize();
}

bool IsActiveOnScreen(TWindow* window) { return W(window)->isActiveWindow(); }

int CountBeeps() { return CQtWindowSystem::CountBeeps(); }

namespace {

// The program's window shown by the widget, or null.
TWindow* FrameworkWindowOf(const QWidget* widget) {
  if (widget == nullptr || TDispatcher::Get() == nullptr) return nullptr;
  for (TWindow* window : TDispatcher::Get()->GetWindows())
    if (QtWidgetOf(window) == widget) return window;
  return nullptr;
}

// The window system's dialog showing now: the modal widget in front that is none of the
// program's windows.
QDialog* SystemDialog() {
  // A modal dialog of the program is also a QDialog when its widget is one, so dialogs found among
  // the dispatcher's windows are ruled out.
  auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
  return dialog != nullptr && FrameworkWindowOf(dialog) == nullptr ? dialog : nullptr;
}

}  // namespace

bool KeptAboveOtherWindows(TWindow* window) { return W(window)->windowFlags().testFlag(Qt::WindowStaysOnTopHint); }

TWindow* WindowKeptInFrontOf(TWindow* window) {
  QWindow* handle = W(window)->windowHandle();
  QWindow* parent = handle != nullptr ? handle->transientParent() : nullptr;
  if (parent == nullptr || TDispatcher::Get() == nullptr) return nullptr;
  // The transient parent is a native window, so each program window is compared by its handle. A
  // parent found in another layer gives null: with the window on top and its parent not, the layer
  // decides the order and not the parent.
  for (TWindow* other : TDispatcher::Get()->GetWindows())
    if (QWidget* widget = QtWidgetOf(other); widget != nullptr && widget->windowHandle() == parent)
      return KeptAboveOtherWindows(other) == KeptAboveOtherWindows(window) ? other : nullptr;
  return nullptr;
}

bool SystemDialogShows(TWindow*& keptInFrontOf) {
  QDialog* dialog = SystemDialog();
  // The dialog's parent may be a child widget, so window() climbs to the top-level widget, the one
  // FrameworkWindowOf can match.
  keptInFrontOf = dialog != nullptr && dialog->parentWidget() != nullptr ? FrameworkWindowOf(dialog->parentWidget()->window())
                                                                         : nullptr;
  return dialog != nullptr;
}

void CancelSystemDialog() {
  if (QDialog* dialog = SystemDialog()) dialog->reject();
}

bool ChooseInSystemFileDialog(const std::string& path) {
  auto* dialog = qobject_cast<QFileDialog*>(SystemDialog());
  if (dialog == nullptr) return false;
  // This is the object name of the name field in Qt's own file dialog. A dialog without such a
  // field or a button box answers false before anything is chosen.
  auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
  auto* buttons = dialog->findChild<QDialogButtonBox*>();
  if (name == nullptr || buttons == nullptr) return false;
  // Chosen in the list (which drops a choice made there before), and typed into the name field,
  // which the choice leaves as it is while the field has the keyboard.
  dialog->selectFile(QString::fromStdString(path));
  name->setText(QString::fromStdString(path));
  for (QAbstractButton* button : buttons->buttons())
    if (buttons->buttonRole(button) == QDialogButtonBox::AcceptRole) {
      // The click can open a further question, such as whether to replace a file, and then returns
      // only once that is answered; a test must queue the answer with Later.
      button->click();
      return true;
    }
  return false;
}

std::string SystemQuestionText() {
  // With a question open over a file dialog, the question is the modal widget in front, so it is
  // the one found here.
  auto* box = qobject_cast<QMessageBox*>(SystemDialog());
  return box != nullptr ? box->text().toStdString() : std::string();
}

int CountNativeWindows() {
  Settle();
  // Top-level widgets include menus and hidden windows, so a test does better to compare two
  // counts than to expect a fixed number.
  return int(QApplication::topLevelWidgets().size());
}

}  // namespace qttest
