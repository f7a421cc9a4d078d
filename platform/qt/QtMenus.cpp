// The menu bar host of the Qt layer.
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QLayout>
#include <QMoveEvent>
#include <QShowEvent>
#include <QTimer>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QWidget>
#include <QWidgetAction>

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "platform/core/TextUtils.h"
#include "platform/framework/Application.h"
#include "platform/framework/CommandNumbers.h"
#include "platform/framework/Window.h"
#include "platform/gfx/Offscreen.h"
#include "platform/qt/QtMenus.h"

namespace {

// Menu texts are Mac OS Roman; '&' would be taken for a mnemonic marker.
QString MenuText(const std::string& macRoman) {
  QString s = QString::fromStdString(MacRomanToUTF8(macRoman));
  s.replace(QLatin1Char('&'), QLatin1String("&&"));
  return s;
}

// The position of the mnemonic letter in a text (-1 for none): the first letter of a word not
// taken yet, else any letter or digit not taken yet. Letters are compared without case.
int PickMnemonic(const QString& text, QString& taken) {
  auto freeAt = [&](int i) { return text[i].isLetterOrNumber() && !taken.contains(text[i].toLower()); };
  for (int i = 0; i < text.size(); ++i)
    if ((i == 0 || !text[i - 1].isLetterOrNumber()) && freeAt(i)) return i;
  for (int i = 0; i < text.size(); ++i)
    if (freeAt(i)) return i;
  return -1;
}

// Where a text has the letter (without case), at the start of a word if it can; -1 for nowhere.
int FindLetter(const QString& text, QChar letter) {
  int any = -1;
  for (int i = 0; i < text.size(); ++i) {
    if (text[i].toLower() != letter) continue;
    if (i == 0 || !text[i - 1].isLetterOrNumber()) return i;
    if (any < 0) any = i;
  }
  return any;
}

// Gives each text of a menu (or of the bar) its Alt+letter mnemonic, in order, each letter used
// once: the texts come back with '&' before the letter and '&' itself doubled. Empty texts
// (separators) are left alone. With kept letters (one per text, from the texts the menu was made
// with; empty: they are taken from these texts), a text that still has its kept letter keeps it:
// an item whose text flips ("Hide Index", "Show Index") answers the same key as before, and the
// items after it keep theirs.
QStringList WithMnemonics(const QStringList& texts, QString* kept = nullptr) {
  const bool keeping = kept != nullptr && kept->size() == texts.size();
  QString taken;
  std::vector<int> at(size_t(texts.size()), -1);
  if (keeping)
    for (int n = 0; n < texts.size(); ++n) {
      const QChar letter = (*kept)[n];
      if (letter.isNull() || taken.contains(letter)) continue;
      at[size_t(n)] = FindLetter(texts[n], letter);
      if (at[size_t(n)] >= 0) taken += letter;
    }
  for (int n = 0; n < texts.size(); ++n)
    if (at[size_t(n)] < 0) {
      at[size_t(n)] = PickMnemonic(texts[n], taken);
      if (at[size_t(n)] >= 0) taken += texts[n][at[size_t(n)]].toLower();
    }
  if (kept != nullptr && !keeping) {
    kept->clear();
    for (int n = 0; n < texts.size(); ++n) *kept += at[size_t(n)] >= 0 ? texts[n][at[size_t(n)]].toLower() : QChar();
  }
  QStringList out;
  for (int n = 0; n < texts.size(); ++n) {
    const QString& text = texts[n];
    QString marked;
    for (int i = 0; i < text.size(); ++i) {
      if (i == at[size_t(n)]) marked += QLatin1Char('&');
      marked += text[i];
      if (text[i] == QLatin1Char('&')) marked += QLatin1Char('&');
    }
    out << marked;
  }
  return out;
}

// A menu text as the user reads it: mnemonic markers taken out, "&&" back to '&'.
QString PlainMenuText(const QString& text) {
  QString out;
  for (int i = 0; i < text.size(); ++i) {
    if (text[i] == QLatin1Char('&') && i + 1 < text.size()) ++i;
    out += text[i];
  }
  return out;
}

QString UnescapedText(const std::string& macRoman) { return QString::fromStdString(MacRomanToUTF8(macRoman)); }

QKeySequence KeySequence(const CMenuItem& item) {
  if (item.key == 0) return {};
  int key = item.key;
  int mods = 0;
  if (!(item.modifiers & kMenuNoCommandModifier)) mods |= Qt::ControlModifier;
  if (item.modifiers & kMenuShiftModifier) mods |= Qt::ShiftModifier;
  if (item.modifiers & kMenuOptionModifier) mods |= Qt::AltModifier;
  if (item.modifiers & kMenuControlModifier) mods |= Qt::MetaModifier;
  if (key >= 'a' && key <= 'z') key -= 'a' - 'A';
  return QKeySequence(key | mods);
}

void Chosen(CommandNumber command) {
  if (TApplication* app = GetApplication()) app->MenuCommandChosen(command);
}

void SetUp() {
  if (TApplication* app = GetApplication()) app->RunGuarded([app] { app->SetUpMenus(); });
}

// The main window became the active one (the user went to the menu bar, or came back to the
// program there): the menus act on the frontmost window, also when the program had been left.
void KeepTheMenusOnTheFrontWindow() {
  TApplication* app = GetApplication();
  if (app == nullptr || app->GetActiveWindow() != nullptr) return;
  if (TWindow* front = app->GetFrontWindow()) app->WindowActivated(front, true);
}

// A menu of the bar closed, chosen from or not: the window the menus act on comes back in front
// of the main window (the window manager raised that with the click on the bar) and takes the
// keyboard again. Not while another menu is open, nor when the user went elsewhere meanwhile.
void BackToTheMenusWindow(QWidget* mainWindow) {
  if (QApplication::activePopupWidget() != nullptr || mainWindow == nullptr || !mainWindow->isActiveWindow()) return;
  TApplication* app = GetApplication();
  TWindow* window = app != nullptr ? app->GetActiveWindow() : nullptr;
  if (window != nullptr && window->IsShown()) app->RunGuarded([window] { window->Select(); });
}

}  // namespace

// The program's main window: the menu bar, and below it what the program puts there (its icon,
// and beside it a heading, a line of text and buttons for the first steps), a strip at the top of
// the screen that leaves the room below it to the document windows. Closing it quits the program
// as Quit does; the window itself stays until the window system goes.
class CQtMainWindow : public QMainWindow {
 public:
  CQtMainWindow() : QMainWindow(nullptr, Qt::Window) {
    auto* panel = new QWidget(this);
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(20, 12, 20, 12);
    row->setSpacing(18);
    fIcon = new QLabel(panel);
    fIcon->setAlignment(Qt::AlignCenter);
    row->addWidget(fIcon, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(6);
    fHeading = new QLabel(panel);
    QFont big = fHeading->font();
    big.setPointSizeF(big.pointSizeF() * 1.4);
    big.setBold(true);
    fHeading->setFont(big);
    column->addWidget(fHeading);
    fText = new QLabel(panel);
    fText->setWordWrap(true);
    column->addWidget(fText);
    fButtons = new QHBoxLayout;
    fButtons->setSpacing(12);
    column->addLayout(fButtons);
    column->addStretch(1);
    row->addLayout(column, 1);
    setCentralWidget(panel);
    setWindowTitle(QGuiApplication::applicationDisplayName());
    PlaceAtTheTop();
  }

  // At the top-left of the screen's free area (the frame, title bar included, is placed, so the
  // title bar is on the screen): as wide as the menu bar and the content need, at least a fair
  // width and at most the screen's, and as tall as they need.
  void PlaceAtTheTop() {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) {
      resize(720, 160);
      return;
    }
    const QRect free = screen->availableGeometry();
    FitTheContent();
    move(free.topLeft());
    // Until the window manager has framed the window, where its frame goes is not certain: the
    // frame's corner is put there once the frame is known (showEvent).
    fFrameCorner = free.topLeft();
    fCornerPending = true;
  }

  // As wide as the menu bar and the content need, at least a fair width and at most the screen's,
  // and as tall as they need; the size is fixed: the window holds no more than the menu bar and the
  // panel, and a window that cannot be resized has no resize handle along its bottom (which
  // window managers such as Openbox draw as a strip with grips). Fitted again when the menu bar
  // changes.
  void FitTheContent() {
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect free = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
    const int wanted = std::max({kLeastWidth, menuBar()->sizeHint().width() + 24, centralWidget()->sizeHint().width()});
    const int width = std::min(free.width(), std::max(wanted, fFittedWidth));
    // The panel's text wraps: its height is the one it needs at this width.
    QWidget* panel = centralWidget();
    const int panelHeight = panel->hasHeightForWidth() ? panel->heightForWidth(width) : panel->sizeHint().height();
    const int height = std::min(free.height() / 2, menuBar()->heightForWidth(width) > 0 ? menuBar()->heightForWidth(width) + panelHeight
                                                                                     : menuBar()->sizeHint().height() + panelHeight);
    if (width == fFittedWidth && height == fFittedHeight) return;
    // A new size reaches the window system with the position Qt knows: shown but not yet framed
    // as far as Qt knows, that position is the one from before the window manager placed the
    // frame, and would move the window (its title bar off the screen). It waits for the frame.
    if (isVisible() && fCornerPending) {
      fFitPending = true;
      return;
    }
    fFitPending = false;
    fFittedWidth = width;
    fFittedHeight = height;
    setFixedSize(width, height);
  }

  void SetContent(const CMainWindowContent& content) {
    fHeading->setText(UnescapedText(content.heading));
    fText->setText(UnescapedText(content.text));
    while (QLayoutItem* item = fButtons->takeAt(0)) {
      delete item->widget();
      delete item;
    }
    for (const CMainWindowContent::Button& b : content.buttons) {
      auto* button = new QPushButton(MenuText(b.title), centralWidget());
      const CommandNumber command = b.command;
      QObject::connect(button, &QPushButton::clicked, button, [command] { Chosen(command); });
      fButtons->addWidget(button);
    }
    fButtons->addStretch(1);
    ShowIcon();
  }

  // The program's icon (set on the application) at the panel's size.
  void ShowIcon() {
    const QIcon icon = QApplication::windowIcon();
    fIcon->setPixmap(icon.isNull() ? QPixmap() : icon.pixmap(64, 64));
    setWindowIcon(icon);
  }

 protected:
  void closeEvent(QCloseEvent* e) override {
    e->ignore();
    if (TApplication* app = GetApplication()) app->MainWindowCloseRequested();
  }

  void showEvent(QShowEvent* e) override {
    QMainWindow::showEvent(e);
    if (fCornerPending) PutTheFrameCorner(kFrameTries);
  }

  // The window manager framing the window moves it: the frame's corner can be put in place now.
  void moveEvent(QMoveEvent* e) override {
    QMainWindow::moveEvent(e);
    if (fCornerPending && frameGeometry().top() < geometry().top()) PutTheFrameCorner(1);
  }

  void changeEvent(QEvent* e) override {
    if (e->type() == QEvent::ActivationChange && isActiveWindow()) KeepTheMenusOnTheFrontWindow();
    QMainWindow::changeEvent(e);
  }

  // F10 opens the first menu of the bar, as it does from the document windows: the bar itself
  // only answers Alt and the mnemonics. The key comes here when the panel's buttons pass it on.
  void keyPressEvent(QKeyEvent* e) override {
    if (e->key() == Qt::Key_F10 && (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
      if (CQtMenuBarHost* host = GetQtMenuBarHost(); host != nullptr && host->OpenMenuFromKeyboard(0)) {
        e->accept();
        return;
      }
    }
    QMainWindow::keyPressEvent(e);
  }

 private:
  static constexpr int kLeastWidth = 640;
  // How often, 50 ms apart, the frame is looked for after the window shows (a busy desktop may
  // take seconds to frame a window).
  static constexpr int kFrameTries = 200;
  int fFittedWidth = 0;
  int fFittedHeight = 0;
  bool fFitPending = false;

  // Once the window manager has framed the window (it is asked again a few times meanwhile),
  // its frame's corner goes where it was placed.
  void PutTheFrameCorner(int triesLeft) {
    if (!fCornerPending || triesLeft <= 0) return;
    if (frameGeometry().top() < geometry().top()) {
      fCornerPending = false;
      if (frameGeometry().topLeft() != fFrameCorner) move(fFrameCorner);
      if (fFitPending) FitTheContent();
      return;
    }
    QTimer::singleShot(50, this, [this, triesLeft] { PutTheFrameCorner(triesLeft - 1); });
  }
  QPoint fFrameCorner;
  bool fCornerPending = false;

  QLabel* fIcon;
  QLabel* fHeading;
  QLabel* fText;
  QHBoxLayout* fButtons;
};

// The content of a menu the program draws itself: its definition draws the menu into an
// offscreen world, finds the item under the mouse and moves the highlight; a release on an item
// chooses its command.
class CCustomMenuWidget : public QWidget {
 public:
  explicit CCustomMenuWidget(int16_t menuID) : fMenuID(menuID) { setMouseTracking(true); }

  int16_t GetMenuID() const { return fMenuID; }
  const QImage& GetImage() const { return fImage; }
  int16_t GetHotItem() const { return fHot; }

  // The size asked again and the menu drawn again (after a setup changed its items).
  void Refresh() {
    TMenu* menu = GetMenuById(fMenuID);
    int16_t width = 0, height = 0;
    if (!Call([&] { CalcCustomMenuSize(menu, width, height); })) width = height = 0;
    setFixedSize(std::max<int>(width, 1), std::max<int>(height, 1));
    Render();
  }

  // The mouse at a point of the menu (pixels from its top-left): the highlight follows it; with
  // release the item under it is chosen.
  void MouseAt(const QPoint& where, bool release) {
    TMenu* menu = GetMenuById(fMenuID);
    if (menu == nullptr || menu->GetDefinition() == nullptr) return;
    MenuTrackingData tracking;
    Rect bounds = Bounds();
    Call([&] {
      menu->GetDefinition()->DoMenuMessage(kMenuFindItemMsg, menu, bounds,
                                           Point{int16_t(where.y()), int16_t(where.x())}, &tracking);
    });
    if (tracking.itemSelected != fHot) {
      fHot = tracking.itemSelected;
      Render();
    }
    if (!release || fHot == 0) return;
    const CommandNumber command = menu->GetItemCommand(fHot);
    fHot = 0;
    // The whole menu closes, the menus it was opened from too (as choosing a plain item closes
    // them): a menu left open would take the next click on a window only to close itself and keep
    // the keyboard from the window the command acts on.
    for (QWidget* w = parentWidget(); w != nullptr; w = w->parentWidget())
      if (auto* m = qobject_cast<QMenu*>(w)) m->hide();
    for (int open = 0; open < 16 && QApplication::activePopupWidget() != nullptr; ++open)
      QApplication::activePopupWidget()->close();
    Chosen(command);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.drawImage(0, 0, fImage);
  }
  void showEvent(QShowEvent*) override {
    fHot = 0;
    Refresh();
  }
  void mouseMoveEvent(QMouseEvent* e) override { MouseAt(e->position().toPoint(), false); }
  void mouseReleaseEvent(QMouseEvent* e) override { MouseAt(e->position().toPoint(), true); }
  void mousePressEvent(QMouseEvent* e) override { MouseAt(e->position().toPoint(), false); }
  void leaveEvent(QEvent*) override {
    if (fHot == 0) return;
    fHot = 0;
    Render();
  }

 private:
  Rect Bounds() const { return Rect{0, 0, int16_t(height()), int16_t(width())}; }

  // Runs framework code; a failure leaves the menu as it was drawn last.
  template <class F>
  static bool Call(F f) {
    try {
      f();
      return true;
    } catch (...) {
      return false;
    }
  }

  void Render() {
    TMenu* menu = GetMenuById(fMenuID);
    if (menu == nullptr || menu->GetDefinition() == nullptr || width() < 1 || height() < 1) return;
    Rect bounds = Bounds();
    QImage image(width(), height(), QImage::Format_RGB32);
    image.fill(Qt::white);
    Call([&] {
      OffscreenGWorld world(32, bounds);
      menu->GetDefinition()->DoMenuMessage(kMenuDrawMsg, menu, bounds, Point{0, 0}, nullptr);
      if (fHot != 0) {
        MDEFHiliteItemData hilite{0, fHot};
        menu->GetDefinition()->DoMenuMessage(kMenuHiliteItemMsg, menu, bounds, Point{0, 0}, &hilite);
      }
      PixMapHandle pixels = GetGWorldPixMap(world.Get());
      const char* base = GetPixBaseAddr(pixels);
      const int32_t rowBytes = GetPixRowBytes(pixels);
      for (int y = 0; y < image.height(); ++y)
        std::memcpy(image.scanLine(y), base + size_t(y) * size_t(rowBytes), size_t(image.width()) * 4);
    });
    fImage = image;
    update();
  }

  int16_t fMenuID;
  int16_t fHot = 0;
  QImage fImage;
};

struct CQtMenuBarHost::Impl {
  struct Built {
    QPointer<QMenu> menu;
    uint32_t stamp = 0xFFFFFFFF;
    std::vector<QAction*> actions;  // one per item (separators included)
    QString letters;  // the items' mnemonic letters as the menu was made (WithMnemonics)
    CCustomMenuWidget* custom = nullptr;  // the content of a menu the program draws
  };
  QPointer<CQtMainWindow> window;
  QPointer<QMenuBar> bar;
  std::map<int16_t, Built> built;
  std::vector<int16_t> order;  // the ids shown in the bar
  bool syncing = false;
  bool shown = false;
  // The window a menu was opened from with the keyboard (OpenMenuFromKeyboard): it keeps the
  // keyboard while the menu is open and comes back in front of the main window once it closes.
  QPointer<QWidget> keyboardFrom;

  // A menu of the bar closed: the window it was opened from with the keyboard, if any, comes
  // forward again. Not while another menu of the bar is open (the user went on to the next).
  void BackToTheKeyboardWindow() {
    if (QApplication::activePopupWidget() != nullptr || !keyboardFrom) return;
    QWidget* from = keyboardFrom.data();
    keyboardFrom = nullptr;
    if (!from->isVisible()) return;
    from->raise();
    from->activateWindow();
  }

  CCustomMenuWidget* FindCustom(int16_t menuID);

  // The QMenu of a menu of the table, its items brought up to date.
  QMenu* Sync(TMenu* m, int depth = 0) {
    Built& b = built[m->GetID()];
    if (!b.menu) {
      b.menu = new QMenu(window);
      b.stamp = 0xFFFFFFFF;
      int16_t id = m->GetID();
      // The items are set up along the target chain just before the menu opens.
      QObject::connect(b.menu, &QMenu::aboutToShow, b.menu, [id] {
        (void)id;
        SetUp();
      });
      // Queued: a menu hides before the item chosen from it is triggered.
      QObject::connect(
          b.menu, &QMenu::aboutToHide, b.menu,
          [this, main = window] {
            BackToTheMenusWindow(main.data());
            BackToTheKeyboardWindow();
          },
          Qt::QueuedConnection);
    }
    if (PlainMenuText(b.menu->title()) != UnescapedText(m->GetTitle())) b.menu->setTitle(MenuText(m->GetTitle()));
    b.menu->setEnabled(m->IsEnabled());
    if (m->GetDefinition() != nullptr) {
      // One action holding the content the program draws.
      if (b.custom == nullptr) {
        b.menu->clear();
        b.actions.clear();
        auto* action = new QWidgetAction(b.menu);
        b.custom = new CCustomMenuWidget(m->GetID());
        action->setDefaultWidget(b.custom);
        b.menu->addAction(action);
      }
      b.custom->Refresh();
      b.stamp = 0xFFFFFFFF;
      return b.menu;
    }
    if (b.custom != nullptr) {
      b.menu->clear();  // deletes the widget with its action
      b.custom = nullptr;
      b.actions.clear();
    }
    if (b.stamp != m->GetStructureStamp() || int(b.actions.size()) != m->CountItems()) {
      b.menu->clear();
      b.actions.clear();
      b.letters.clear();
      for (int16_t i = 1; i <= m->CountItems(); ++i) {
        const CMenuItem& item = m->GetItem(i);
        QAction* a;
        if (item.separator) {
          a = b.menu->addSeparator();
        } else {
          a = b.menu->addAction(MenuText(item.text));
          a->setShortcut(KeySequence(item));
          // Live only while the bar's own window is active; elsewhere the framework matches keys.
          a->setShortcutContext(Qt::WindowShortcut);
          CommandNumber command = m->GetItemCommand(i);
          // The window the command acts on comes forward first, before a dialog it may pose.
          QObject::connect(a, &QAction::triggered, a, [this, command, main = window] {
            BackToTheMenusWindow(main.data());
            BackToTheKeyboardWindow();
            Chosen(command);
          });
        }
        b.actions.push_back(a);
      }
      b.stamp = m->GetStructureStamp();
    }
    QStringList texts;
    for (int16_t i = 1; i <= m->CountItems(); ++i)
      texts << (m->GetItem(i).separator ? QString() : UnescapedText(m->GetItem(i).text));
    texts = WithMnemonics(texts, &b.letters);
    for (int16_t i = 1; i <= m->CountItems(); ++i) {
      const CMenuItem& item = m->GetItem(i);
      QAction* a = b.actions[size_t(i - 1)];
      if (item.separator) continue;
      a->setText(texts[i - 1]);
      a->setEnabled(item.enabled);
      a->setCheckable(item.mark == kCheckMark);
      a->setChecked(item.mark == kCheckMark);
      if (item.submenu != 0 && depth < 8)
        if (TMenu* sub = GetMenuById(item.submenu); sub && sub != m) a->setMenu(Sync(sub, depth + 1));
    }
    return b.menu;
  }
};

CQtMenuBarHost::CQtMenuBarHost() : fImpl(std::make_unique<Impl>()) {
  fImpl->window = new CQtMainWindow;
  fImpl->bar = new QMenuBar(fImpl->window);
  fImpl->bar->setNativeMenuBar(true);
  fImpl->window->setMenuBar(fImpl->bar);
}

CQtMenuBarHost::~CQtMenuBarHost() {
  if (fImpl->window) delete fImpl->window.data();
}

QMenuBar* CQtMenuBarHost::GetMenuBar() const { return fImpl->bar.data(); }

QWidget* CQtMenuBarHost::GetMainWindow() const { return fImpl->window.data(); }

void CQtMenuBarHost::SetMainWindowContent(const CMainWindowContent& content) {
  if (fImpl->window) fImpl->window->SetContent(content);
}

void CQtMenuBarHost::ProgramIdentityChanged() {
  if (!fImpl->window) return;
  fImpl->window->setWindowTitle(QGuiApplication::applicationDisplayName());
  fImpl->window->ShowIcon();
}

void CQtMenuBarHost::MenuBarChanged() {
  if (fImpl->syncing || !fImpl->bar) return;
  fImpl->syncing = true;
  std::vector<TMenu*> menus = GetMenuBarMenus();
  std::vector<int16_t> ids;
  for (TMenu* m : menus) ids.push_back(m->GetID());
  for (TMenu* m : menus) fImpl->Sync(m);
  if (ids != fImpl->order) {
    for (QAction* a : fImpl->bar->actions()) fImpl->bar->removeAction(a);
    for (TMenu* m : menus) fImpl->bar->addMenu(fImpl->built[m->GetID()].menu);
    fImpl->order = ids;
  }
  // The titles' mnemonics (Alt+F opens File), each letter once in the bar.
  QStringList titles;
  for (TMenu* m : menus) titles << UnescapedText(m->GetTitle());
  titles = WithMnemonics(titles);
  for (size_t i = 0; i < menus.size(); ++i) fImpl->built[menus[i]->GetID()].menu->setTitle(titles[int(i)]);
  // More menus (a document's kind adds its own) may need a wider window.
  if (fImpl->shown) fImpl->window->FitTheContent();
  // The bar's window shows once there is a bar (not under the headless test platform).
  if (!fImpl->shown && !menus.empty() && QGuiApplication::platformName() != QLatin1String("offscreen")) {
    fImpl->window->PlaceAtTheTop();  // now that the bar has its menus
    fImpl->window->show();
    fImpl->shown = true;
  }
  fImpl->syncing = false;
}

bool CQtMenuBarHost::OpenMenuFromKeyboard(char16_t letter) {
  if (!fImpl->bar || !fImpl->window) return false;
  MenuBarChanged();
  const QChar wanted = QChar(letter).toLower();
  QAction* found = nullptr;
  for (QAction* top : fImpl->bar->actions()) {
    if (top->menu() == nullptr || !top->isEnabled() || !top->isVisible()) continue;
    if (letter == 0) {
      found = top;
      break;
    }
    const QString text = top->text();
    for (int i = 0; i + 1 < text.size(); ++i) {
      if (text[i] != QLatin1Char('&')) continue;
      if (text[i + 1] == QLatin1Char('&')) {
        ++i;
        continue;
      }
      if (text[i + 1].toLower() == wanted) found = top;
      break;
    }
    if (found != nullptr) break;
  }
  if (found == nullptr) return false;
  // As a click on the bar, except that the window the key was typed in keeps the keyboard (the
  // menu takes the keys while it is open): the menus act on it all along.
  fImpl->keyboardFrom = QApplication::activeWindow();
  if (!fImpl->window->isVisible()) fImpl->window->show();
  fImpl->window->raise();
  fImpl->bar->setActiveAction(found);
  // As a menu opened from the keyboard does in the main window: its first item is highlighted, so
  // Return chooses it and the arrows move from it.
  if (QMenu* menu = found->menu(); menu != nullptr && menu->isVisible()) {
    for (QAction* item : menu->actions()) {
      if (item->isSeparator() || !item->isVisible() || !item->isEnabled()) continue;
      menu->setActiveAction(item);
      break;
    }
  }
  return true;
}

CommandNumber CQtMenuBarHost::PopUpMenu(TMenu* menu, Point globalWhere) {
  if (menu == nullptr) return cNoCommand;
  QMenu popup;
  std::map<QAction*, CommandNumber> commands;
  for (int16_t i = 1; i <= menu->CountItems(); ++i) {
    const CMenuItem& item = menu->GetItem(i);
    if (item.separator) {
      popup.addSeparator();
      continue;
    }
    QAction* a = popup.addAction(MenuText(item.text));
    a->setEnabled(item.enabled);
    a->setCheckable(item.mark == kCheckMark);
    a->setChecked(item.mark == kCheckMark);
    commands[a] = menu->GetItemCommand(i);
  }
  QAction* chosen = popup.exec(QPoint(globalWhere.h, globalWhere.v));
  auto it = commands.find(chosen);
  return it != commands.end() ? it->second : cNoCommand;
}

CCustomMenuWidget* CQtMenuBarHost::Impl::FindCustom(int16_t menuID) {
  auto it = built.find(menuID);
  return it != built.end() && it->second.menu ? it->second.custom : nullptr;
}

bool CQtMenuBarHost::CustomMenuImage(int16_t menuID, std::vector<uint32_t>& pixels, int& width, int& height) {
  MenuBarChanged();
  CCustomMenuWidget* custom = fImpl->FindCustom(menuID);
  if (custom == nullptr) return false;
  custom->Refresh();
  const QImage& image = custom->GetImage();
  width = image.width();
  height = image.height();
  pixels.resize(size_t(width) * size_t(height));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) pixels[size_t(y) * size_t(width) + size_t(x)] = image.pixel(x, y) & 0xFFFFFF;
  return true;
}

int16_t CQtMenuBarHost::MouseInCustomMenu(int16_t menuID, Point where, bool release) {
  MenuBarChanged();
  CCustomMenuWidget* custom = fImpl->FindCustom(menuID);
  if (custom == nullptr) return -1;
  const int16_t hot = custom->GetHotItem();
  custom->MouseAt(QPoint(where.h, where.v), release);
  return release ? hot : custom->GetHotItem();
}

bool CQtMenuBarHost::ChooseItem(const std::string& menuTitle, const std::string& itemText) {
  MenuBarChanged();
  for (QAction* top : fImpl->bar->actions()) {
    QMenu* m = top->menu();
    if (m == nullptr || PlainMenuText(top->text()).toStdString() != menuTitle) continue;
    emit m->aboutToShow();
    for (QAction* a : m->actions()) {
      if (a->isSeparator() || PlainMenuText(a->text()).toStdString() != itemText) continue;
      if (!a->isEnabled()) return false;
      a->trigger();
      return true;
    }
  }
  return false;
}
