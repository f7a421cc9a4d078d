// The menu bar host of the Qt layer.
#include <QAction>
#include <QActionGroup>
#include <QGuiApplication>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>

#include <map>
#include <vector>

#include "platform/core/TextUtils.h"
#include "platform/framework/Application.h"
#include "platform/framework/CommandNumbers.h"
#include "platform/qt/QtMenus.h"

namespace {

// Menu texts are Mac OS Roman; '&' would be taken for a mnemonic marker.
QString MenuText(const std::string& macRoman) {
  QString s = QString::fromStdString(MacRomanToUTF8(macRoman));
  s.replace(QLatin1Char('&'), QLatin1String("&&"));
  return s;
}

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

}  // namespace

struct CQtMenuBarHost::Impl {
  struct Built {
    QPointer<QMenu> menu;
    uint32_t stamp = 0xFFFFFFFF;
    std::vector<QAction*> actions;  // one per item (separators included)
  };
  QPointer<QMainWindow> window;
  QPointer<QMenuBar> bar;
  std::map<int16_t, Built> built;
  std::vector<int16_t> order;  // the ids shown in the bar
  bool syncing = false;
  bool shown = false;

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
    }
    b.menu->setTitle(MenuText(m->GetTitle()));
    b.menu->setEnabled(m->IsEnabled());
    if (b.stamp != m->GetStructureStamp() || int(b.actions.size()) != m->CountItems()) {
      b.menu->clear();
      b.actions.clear();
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
          QObject::connect(a, &QAction::triggered, a, [command] { Chosen(command); });
        }
        b.actions.push_back(a);
      }
      b.stamp = m->GetStructureStamp();
    }
    for (int16_t i = 1; i <= m->CountItems(); ++i) {
      const CMenuItem& item = m->GetItem(i);
      QAction* a = b.actions[size_t(i - 1)];
      if (item.separator) continue;
      a->setText(MenuText(item.text));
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
  fImpl->window = new QMainWindow(nullptr, Qt::Window);
  fImpl->window->setWindowTitle(QGuiApplication::applicationDisplayName());
  fImpl->bar = new QMenuBar(fImpl->window);
  fImpl->bar->setNativeMenuBar(true);
  fImpl->window->setMenuBar(fImpl->bar);
  if (QScreen* s = QGuiApplication::primaryScreen()) {
    QRect g = s->availableGeometry();
    fImpl->window->setGeometry(g.left(), g.top(), std::min(g.width(), 640), 1);
  }
}

CQtMenuBarHost::~CQtMenuBarHost() {
  if (fImpl->window) delete fImpl->window.data();
}

QMenuBar* CQtMenuBarHost::GetMenuBar() const { return fImpl->bar.data(); }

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
  // The bar's window shows once there is a bar (not under the headless test platform).
  if (!fImpl->shown && !menus.empty() && QGuiApplication::platformName() != QLatin1String("offscreen")) {
    fImpl->window->show();
    fImpl->shown = true;
  }
  fImpl->syncing = false;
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

bool CQtMenuBarHost::ChooseItem(const std::string& menuTitle, const std::string& itemText) {
  MenuBarChanged();
  for (QAction* top : fImpl->bar->actions()) {
    QMenu* m = top->menu();
    if (m == nullptr || top->text().replace(QLatin1String("&&"), QLatin1String("&")).toStdString() != menuTitle) continue;
    emit m->aboutToShow();
    for (QAction* a : m->actions()) {
      if (a->isSeparator() || a->text().replace(QLatin1String("&&"), QLatin1String("&")).toStdString() != itemText) continue;
      if (!a->isEnabled()) return false;
      a->trigger();
      return true;
    }
  }
  return false;
}
