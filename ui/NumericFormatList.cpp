/*
 * Asks the user for numeric formats and stores the named ones. AskNumericFormat fills a dialog
 * from a format, poses it and reads the choices back only when it is confirmed. The list builds on
 * that: AskNewFormat gets a name and a format but adds nothing itself, and AddFormat puts the
 * entry in. ReadRecord and WriteRecord define how an entry lies in the file.
 */
#include "ui/NumericFormatList.h"

#include "app/DialogSession.h"
#include "platform/core/Streams.h"
#include "platform/resources/Resources.h"

namespace {

// Shows the format in the dialog's controls, as the format view does when it is set up.
void ShowNumericFormat(MDialogSession& dialog, const NumericFormat& format) {
  dialog.SelectChoice('styl', NumericStyleChoice(format.style));
  dialog.SelectChoice('sign', NumericAffixChoice(format.affix));
  dialog.SetNumber('numb', format.digits);
  int16_t label = NumericDigitsLabelItem(format.style);
  if (label != 0) dialog.SetText('digs', GetIndString(kFormatPromptsList, label));
  dialog.SetDimmed('digs', label == 0);
  dialog.SetDimmed('numb', false);
  // The sample's own text is a number; it is shown in the chosen format.
  Str255 sampleText = dialog.GetText('samp');
  double sampleValue = 0;
  // The answer isn't needed: a text that isn't a number leaves the value at 0.
  ParseNumberWithFormat(kDefaultNumericFormat, sampleText, sampleValue);
  dialog.SetText('samp', NumericSampleText(format, sampleText, sampleValue));
}

}  // namespace

bool AskNumericFormat(NumericFormat& format) {
  std::unique_ptr<MDialogSession> dialog = MakeDialogSession(kNumericFormatDialogView);
  // No session counts as a cancel; on both paths the format is left untouched.
  if (dialog == nullptr) return false;
  ShowNumericFormat(*dialog, format);
  if (dialog->Pose() == kCancelButtonID) return false;
  format.digits = int16_t(dialog->GetNumber('numb'));
  format.affix = NumericAffixFromChoice(dialog->GetSelectedChoice('sign'));
  // Writes over the style only for a known choice; otherwise the caller's style stays.
  NumericStyleFromChoice(dialog->GetSelectedChoice('styl'), format.style);
  return true;
}

TNumericFormatList::TNumericFormatList(int16_t menuID, MMenuChangeListener* listener)
    : TemplateStoredMenuItemList(menuID, listener, 2) {}

void TNumericFormatList::AddFormat(const Str255& name, const NumericFormat& format) {
  AddItem(NumericFormatListElement{TruncatePString(name), format});
  SetChanged(true);
}

bool TNumericFormatList::AskFormatName(bool noSelectionFormat, Str255& name, NumericFormat& format) {
  bool pick = false;
  if (!AskEntryName(kAskFormatNameView, noSelectionFormat, name, pick)) return false;
  // Without pick, the format the caller passed in is the one to be named. Cancelling either dialog
  // gives false.
  return pick ? AskNumericFormat(format) : true;
}

bool TNumericFormatList::AskNewFormat(bool noSelectionFormat, Str255& name, NumericFormat& format) {
  return AskFormatName(noSelectionFormat, name, format) && ConfirmNewEntryName(*this, name, 7, "Add Unique Numeric");
}

void TNumericFormatList::RemoveFormats() {
  // Taken before the choice, because removing items changes the count.
  int32_t countBefore = GetCount();
  ChooseItemsToRemove(GetIndString(kFormatPromptsList, 8), "Remove Numeric Format");
  NoteRemoval(countBefore);
}

void TNumericFormatList::ReadRecord(CStream_AC& stream, NumericFormatListElement& record, bool oldForm) {
  record.name = oldForm ? ReadOldListName(stream) : stream.ReadPString();
  record.format.style = stream.ReadByte();
  record.format.affix = stream.ReadByte();
  record.format.digits = stream.ReadShort();
  // Completes the 512 bytes of an old record: 256 for the name, 4 for the format, 252 skipped.
  // Stopping short would start the next record in the wrong place.
  if (oldForm) stream.Skip(252);
}

// Must keep the field order of ReadRecord. A name of 5 characters takes 1 + 5 + 4 = 10 bytes.
void TNumericFormatList::WriteRecord(CStream_AC& stream, const NumericFormatListElement& record) const {
  stream.WritePString(record.name);
  stream.WriteByte(record.format.style);
  stream.WriteByte(record.format.affix);
  stream.WriteShort(record.format.digits);
}
