/*
 * Moves adornment settings between a record and the controls of a modal dialog, and lets an editor
 * preview them. EditAdornment keeps a copy of the settings, fills the controls through
 * ShowSettings and runs the window; meanwhile HandleEvent reads the controls into a temporary
 * record for the editor. ReadSettings mirrors ShowSettings, so both walk the same two tables of
 * groups and must change together. Cancelling gives the editor the saved copy back; confirming
 * reads the controls once more into the info.
 */
#include "sequence_editor/ScoreAdornmentDialog.h"

#include <array>
#include <memory>

#include "platform/core/Exceptions.h"
#include "platform/framework/Controls.h"
#include "platform/framework/Dialogs.h"
#include "platform/framework/ViewServer.h"
#include "sequence_editor/SequenceEditorInterface.h"
#include "ui/FormatManager.h"
#include "ui/PrimaryWindow.h"
#include "ui/SwitchableClusters.h"

namespace {

// The four groups that mark either identical or different residues.
struct ChoiceGroup {
  IDType id;
  // Both bits of the group, so mask & ~differentBit leaves the identical bit, which needs no field
  // of its own.
  uint16_t mask;
  uint16_t differentBit;
};
constexpr std::array<ChoiceGroup, 4> kChoiceGroups = {{
    {'gra ', kAdornGreyIdentical | kAdornGreyDifferent, kAdornGreyDifferent},
    {'box ', kAdornBoxIdentical | kAdornBoxDifferent, kAdornBoxDifferent},
    {'inv ', kAdornInverseIdentical | kAdornInverseDifferent, kAdornInverseDifferent},
    {'sub ', kAdornSubstituteIdentical | kAdornSubstituteDifferent, kAdornSubstituteDifferent},
}};

// The colour indicators of a group: identical then different.
struct ColourGroup {
  IDType id;
  AdornmentColour identical;
  AdornmentColour different;
};
constexpr std::array<ColourGroup, 3> kColourGroups = {{
    {'gra ', AdornmentColour::kGreyIdentical, AdornmentColour::kGreyDifferent},
    {'box ', AdornmentColour::kBoxIdentical, AdornmentColour::kBoxDifferent},
    {'col ', AdornmentColour::kColourIdentical, AdornmentColour::kColourDifferent},
}};

constexpr IDType kColourGroupID = 'col ';
constexpr IDType kSubstituteGroupID = 'sub ';

// The search starts at root because identifiers repeat: the grey, box and colour groups each hold
// an indicator '=col', so a search from the whole dialog could not tell them apart.
template <class T>
T* ItemIn(TView* root, IDType id) {
  return RequireCast<T>(root->FindSubView(id));
}

}  // namespace

void TScoreAdornmentDialog::ShowSettings(const AdornmentSettings& s) {
  for (const ChoiceGroup& group : kChoiceGroups) {
    auto* cluster = ItemIn<TCheckBoxCluster>(this, group.id);
    Require(cluster != nullptr);
    cluster->SetOn(true, false);
    // A lone different bit selects 'diff'. With no bit set the choice falls to 'same' and the next
    // line turns the cluster off; with both set it also shows 'same', and reading it back keeps
    // the identical bit alone.
    cluster->SelectById((s.flags & group.mask) == group.differentBit ? 'diff' : 'same', false);
    cluster->SetOn((s.flags & group.mask) != 0, false);
  }
  for (const ColourGroup& group : kColourGroups) {
    TView* view = FindSubView(group.id);
    Require(view != nullptr);
    ItemIn<TColorIndicatorView>(view, kIdenticalColourID)->SetColor(s.Colour(group.identical));
    ItemIn<TColorIndicatorView>(view, kDifferentColourID)->SetColor(s.Colour(group.different));
  }
  TView* substitutes = FindSubView(kSubstituteGroupID);
  for (auto [id, character] : {std::pair{kIdenticalSubstituteID, s.identicalSubstitute},
                               std::pair{kDifferentSubstituteID, s.differentSubstitute}}) {
    auto* popup = ItemIn<TPopup>(substitutes, id);
    Require(popup != nullptr);
    // The last item that begins with the character stays chosen.
    for (int16_t item = 1; item <= popup->CountItems(); ++item) {
      const std::string text = popup->GetItemText(item);
      // A character that begins no item leaves the popup on the item it had.
      if (!text.empty() && uint8_t(text[0]) == character) popup->SetCurrentItem(item, false);
    }
  }
  auto* colours = ItemIn<TMultiCheckBoxCluster>(this, kColourGroupID);
  Require(colours != nullptr);
  // Both boxes are set while the cluster is on; the cluster's own state comes last, on when either
  // colour bit is set.
  colours->SetOn(true, false);
  ItemIn<TCheckBox>(colours, 'same')->SetOn((s.flags & kAdornColourIdentical) != 0, false);
  ItemIn<TCheckBox>(colours, 'diff')->SetOn((s.flags & kAdornColourDifferent) != 0, false);
  colours->StoreMemberMask();
  colours->SetOn((s.flags & (kAdornColourIdentical | kAdornColourDifferent)) != 0, false);
  ItemIn<TCheckBox>(this, 'gaps')->SetOn(s.gaps, false);
  ForceRedraw();
}

void TScoreAdornmentDialog::ReadSettings(AdornmentSettings& s) {
  // The flags are rebuilt from nothing: a cluster that is off adds no bit, and a bit that no group
  // here covers does not survive.
  s.flags = 0;
  for (const ChoiceGroup& group : kChoiceGroups) {
    auto* cluster = ItemIn<TCheckBoxCluster>(this, group.id);
    Require(cluster != nullptr);
    if (!cluster->IsOn()) continue;
    s.flags |= cluster->GetSelectedId() == 'diff' ? group.differentBit : uint16_t(group.mask & ~group.differentBit);
  }
  for (const ColourGroup& group : kColourGroups) {
    TView* view = FindSubView(group.id);
    Require(view != nullptr);
    s.Colour(group.identical) = ItemIn<TColorIndicatorView>(view, kIdenticalColourID)->GetColor();
    s.Colour(group.different) = ItemIn<TColorIndicatorView>(view, kDifferentColourID)->GetColor();
  }
  TView* substitutes = FindSubView(kSubstituteGroupID);
  // An empty item text keeps the character s came with, so callers pass a filled record: the
  // preview starts from the defaults, the confirmed settings from the saved ones.
  auto firstCharacter = [&](IDType id, uint8_t fallback) {
    auto* popup = ItemIn<TPopup>(substitutes, id);
    Require(popup != nullptr);
    const std::string text = popup->GetItemText(popup->GetCurrentItem());
    return text.empty() ? fallback : uint8_t(text[0]);
  };
  s.identicalSubstitute = firstCharacter(kIdenticalSubstituteID, s.identicalSubstitute);
  s.differentSubstitute = firstCharacter(kDifferentSubstituteID, s.differentSubstitute);
  auto* colours = ItemIn<TMultiCheckBoxCluster>(this, kColourGroupID);
  Require(colours != nullptr);
  // The boxes count only while their cluster is on. A cluster that is on with neither box checked
  // adds no bits, so those settings show it as off the next time.
  if (colours->IsOn()) {
    if (ItemIn<TCheckBox>(colours, 'same')->IsOn()) s.flags |= kAdornColourIdentical;
    if (ItemIn<TCheckBox>(colours, 'diff')->IsOn()) s.flags |= kAdornColourDifferent;
  }
  s.gaps = ItemIn<TCheckBox>(this, 'gaps')->IsOn();
}

void TScoreAdornmentDialog::HandleEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) {
  // A button hit from any source previews, as does any event from the 'try ' control; source may
  // be null, so it is tested before its identifier is read.
  if (eventNumber == mButtonHit || (source != nullptr && source->GetIdentifier() == kTryAdornmentID)) {
    AdornmentSettings preview;
    SetDefaultAdornmentSettings(preview);
    ReadSettings(preview);
    if (fEditor != nullptr) fEditor->SetAdornment(preview);
  }
  TView::HandleEvent(eventNumber, source, event);
}

bool EditAdornment(TAlignmentInfo& info, MSequenceEditor* editor) {
  const AdornmentSettings saved = info.adornment;
  // The deleter closes the window instead of deleting it, and runs on each way out, including a
  // Require that throws.
  std::unique_ptr<TWindow, void (*)(TWindow*)> window(NewTemplateWindow(kAdornmentDialog, nullptr),
                                                       [](TWindow* w) { w->Close(); });
  auto* primary = RequireCast<TPrimaryWindow>(window.get());
  Require(primary != nullptr);
  auto* dialog = RequireCast<TScoreAdornmentDialog>(window->FindSubView(kAdornmentDialogViewID));
  Require(dialog != nullptr);
  dialog->SetEditor(editor);
  dialog->ShowSettings(saved);
  if (TFormatManager* formats = GetFormatManager())
    if (TWindow* palette = formats->FindMenuView(kColourMenu)) primary->AttachWindow(palette);
  if (PoseModally(window.get()) == kCancelItem) {
    // Undoes the previews.
    if (editor != nullptr) editor->SetAdornment(saved);
    info.adornment = saved;
    return false;
  }
  AdornmentSettings chosen = saved;
  dialog->ReadSettings(chosen);
  info.adornment = chosen;
  if (editor != nullptr) editor->SetAdornment(chosen);
  return true;
}

void RegisterScoreAdornmentClasses() {
  RegisterClass<TScoreAdornmentDialog>("TScoreAdornmentDialog");
  RegisterClusterDialogClasses();  // TMultiCheckBoxCluster, TColorIndicatorView
}
