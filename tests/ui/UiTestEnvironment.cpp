// The classes the interface suite's views are made of, registered once before any test runs, so
// that every test finds them whatever ran before it (or alone). Registering is all this does:
// the window system and the resource files are each test's own business.
#include <gtest/gtest.h>

#include "app/ItemListView.h"
#include "app/PanelScrollers.h"
#include "platform/framework/ViewServer.h"
#include "ui/CommandKeyBehaviors.h"
#include "ui/FormatViewClasses.h"
#include "ui/HierarchicalPopup.h"
#include "ui/MenuView.h"
#include "ui/PrimaryWindow.h"
#include "ui/RequiredTextFields.h"

namespace {

class InterfaceClasses : public ::testing::Environment {
 public:
  void SetUp() override {
    RegisterFrameworkViewClasses();  // with the HIToolbox-style windows and controls
    RegisterCommandKeyBehaviors();
    RegisterItemListViewClasses();
    RegisterPanelScrollerClasses();
    RegisterFormatViewClasses();
    RegisterHierarchicalPopupClasses();
    RegisterMenuWindowClasses();
    RegisterPrimaryWindowClasses();
    RegisterDialogControlClasses();  // the number fields of the format and frame dialogs
  }
};

[[maybe_unused]] ::testing::Environment* const gClasses =
    ::testing::AddGlobalTestEnvironment(new InterfaceClasses);

}  // namespace
