/*
 * Reads a container's page layout, display preferences, ruler and text display flags as one value,
 * and applies such a value by changing only the parts that differ. The command keeps the value
 * found at its making and the new one, and performing and undoing both go through the same setter.
 * The text flags live in the container's styled document, the rest in the container.
 */
#include "notebook/ContainerSettings.h"

#include "notebook/ParentView.h"
#include "notebook/ProseEngine.h"
#include "platform/core/Exceptions.h"
#include "platform/framework/Document.h"
#include "ui/ChildView.h"

// The mask must cover exactly these two flags: a further bit would let the settings overwrite an
// unrelated attribute, and a missing one would be neither read nor set.
static_assert(kContainerTextDisplayBits == (kProseShowInvisibles | kProseHideHidden));

ContainerSettings GetContainerSettings(const TParentView& container) {
  ContainerSettings settings;
  settings.layout = container.GetPageLayout();
  settings.display = container.GetDisplayPrefs();
  settings.rulerShown = container.IsRulerShown();
  // Without a document the text flags keep their default value.
  if (StyledDoc doc = container.GetDoc()) settings.textDisplay = GetProseAttributes(doc) & kContainerTextDisplayBits;
  return settings;
}

void SetContainerSettings(TParentView& container, const ContainerSettings& settings) {
  const ContainerSettings now = GetContainerSettings(container);
  if (settings.layout != now.layout) {
    // The paper and its printable part follow the print settings, which may have changed since
    // the layout was chosen (Page Setup is no command of the history): the layout set keeps them
    // as they are now, so that an undo takes back the layout and not the paper.
    PageLayout layout = settings.layout;
    // The layout is applied only if it accepts both the present paper size and the present insets;
    // otherwise the container keeps its layout while the other settings are still handled.
    if (SetPaperSize(layout, now.layout.paperHeight, now.layout.paperWidth) &&
        SetPrinterInsets(layout, now.layout.insets))
      container.SetPageLayout(layout);
  }
  if (settings.display != now.display) container.SetDisplayPrefs(settings.display, true);
  if (settings.rulerShown != now.rulerShown) container.ShowRuler(settings.rulerShown, true);
  StyledDoc doc = container.GetDoc();
  // The text flags come last, so this return skips nothing else.
  if (doc == nullptr || settings.textDisplay == now.textDisplay) return;
  // Only the bits under the mask are replaced; the document's other attributes pass through
  // unchanged.
  const uint32_t attributes = (GetProseAttributes(doc) & ~kContainerTextDisplayBits) | settings.textDisplay;
  SetProseAttributes(doc, attributes);
  container.ForceRedraw();
  // The exclusive or leaves the flags that differ: going from both flags to kProseShowInvisibles
  // alone gives kProseHideHidden. Each child receives the full attributes along with this mask of
  // what changed.
  const uint32_t changed = settings.textDisplay ^ now.textDisplay;
  for (TChildView* child : container.GetChildren()) child->SetTextFlags(attributes, changed);
}

// The old settings are read here, so the command must be made before anything is changed.
TContainerSettingsCommand::TContainerSettingsCommand(CommandNumber number, TParentView* container,
                                                     const ContainerSettings& settings)
    : TCommand(number, container->GetDocument() != nullptr ? static_cast<TEventHandler*>(container->GetDocument()) : container,
               true, true, container->GetDocument()),
      fContainer(container),
      fOld(GetContainerSettings(*container)),
      fNew(settings) {}

bool TContainerSettingsCommand::RefersToView(const TView* view) const { return view == fContainer; }

void TContainerSettingsCommand::Perform() { SetContainerSettings(*fContainer, fNew); }

void TContainerSettingsCommand::Undo() { SetContainerSettings(*fContainer, fOld); }

void ChangeContainerSettings(TParentView& container, CommandNumber number, const ContainerSettings& settings) {
  // Settings equal to the present ones post no command, so a choice without effect adds no undo
  // step.
  if (settings == GetContainerSettings(container)) return;
  container.PostCommand(new TContainerSettingsCommand(number, &container, settings));
}
