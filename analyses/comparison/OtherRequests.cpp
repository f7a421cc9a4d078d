/*
 * Moves the settings of the FASTA, GRAIL, SIGNALP and BLOCKS requests between fields, panel and
 * stream, and builds each request as one string from those fields and the sequence streams. The
 * panel and record methods call their base first and then handle their own fields, so a record is
 * the base part followed by the derived part. Sequence lists count from 1, and a null list is
 * taken as empty. Building reads the streams onward from their present position, so a caller that
 * builds twice must set them back in between.
 */
#include "analyses/comparison/OtherRequests.h"

#include <algorithm>

#include "platform/core/Exceptions.h"
#include "platform/core/Object.h"
#include "platform/core/Streams.h"
#include "platform/framework/Controls.h"
#include "platform/framework/EditText.h"
#include "platform/resources/Resources.h"

namespace {

constexpr int32_t kLineLength = 80;

// Cuts the line to 255 characters before adding the carriage return, so one call adds 256 at most.
void AppendLine(std::string& text, const std::string& line) {
  text += line.substr(0, 255);
  text += '\r';
}

template <typename T>
T* PanelItem(TAnalysisArgs& args, IDType id) {
  return RequireCast<T>(args.PanelSubView(id));
}

}  // namespace

// 170 residues give lines of 80, 80 and 10, while 160 give just two, since the loop ends as soon
// as nothing is left. The test stands at the end so that the body runs once even without residues.
void AppendResidueLines(TSequenceStream& stream, std::string& text) {
  int32_t left = std::max(stream.GetLength() - stream.GetPosition(), 0);
  std::string line;
  do {
    const int32_t n = std::min(left, kLineLength);
    line.assign(size_t(n), '\0');
    if (n > 0) stream.Read(line.data(), n);
    text += line;
    text += '\r';
    left -= n;
  } while (left > 0);
}

// ---- FASTA ----

void TFASTAArgs::UpdateView() {
  TInternetArgs::UpdateView();
  PanelItem<TPopup>(*this, 'quer')->SetCurrentItem(fLibraryItem, false);
  PanelItem<TNumberText>(*this, 'numb')->SetValue(fAlignments, false);
  PanelItem<TCheckBox>(*this, 'alig')->SetOn(fAlignmentsFlag, false);
}

void TFASTAArgs::UpdateFromView() {
  TInternetArgs::UpdateFromView();
  fLibraryItem = PanelItem<TPopup>(*this, 'quer')->GetCurrentItem();
  fAlignmentsFlag = PanelItem<TCheckBox>(*this, 'alig')->IsOn();
  fAlignments = PanelItem<TNumberText>(*this, 'numb')->GetValue();
}

void TFASTAArgs::MakeView(bool makePanel) {
  TInternetArgs::MakeView(makePanel);
  if (!makePanel) return;
  // A control the panel lacks is passed over here, while UpdateView and UpdateFromView go through
  // RequireCast for theirs.
  if (auto* box = dynamic_cast<TCheckBox*>(PanelSubView('alig')))
    for (const IDType id : {IDType('stat'), IDType('numb')})
      if (TView* dependent = PanelSubView(id)) box->AddDependent(dependent);
}

void TFASTAArgs::WriteTo(CStream_AC& stream) const {
  TInternetArgs::WriteTo(stream);
  stream.WriteShort(fLibraryItem);
  stream.WriteByte(fAlignmentsFlag ? 1 : 0);
  stream.WriteLong(fAlignments);
}

// Must keep the order and widths of WriteTo: a short, a byte and a long after the base record.
void TFASTAArgs::ReadFrom(CStream_AC& stream) {
  TInternetArgs::ReadFrom(stream);
  fLibraryItem = stream.ReadShort();
  fAlignmentsFlag = stream.ReadByte() != 0;
  fAlignments = stream.ReadLong();
}

std::string TFASTAArgs::BuildRequestText(TSequenceStreamList* streams) {
  std::string text;
  // The prefix takes 6 of the 255 characters AppendLine keeps, which leaves 249 for the title; a
  // name that long leaves no room for the request number.
  AppendLine(text, "TITLE " + (GetName() + " (#" + std::to_string(GetRequestNumber()) + ")").substr(0, 255));
  AppendLine(text, "LIB " + GetIndString(GetLibraryListID(), fLibraryItem));
  if (fAlignmentsFlag) AppendLine(text, "ALIGN " + std::to_string(fAlignments));
  AppendLine(text, "SEQ");
  if (streams != nullptr && streams->GetCount() >= 1) AppendResidueLines(*streams->At(1), text);
  else text += '\r';
  AppendLine(text, "END");
  AppendLine(text, "");
  return text;
}

// ---- GRAIL and SIGNALP ----

void TOptionRequestArgs::UpdateView() {
  TInternetArgs::UpdateView();
  PanelItem<TPopup>(*this, 'quer')->SetCurrentItem(fOptionItem, false);
  // Only mode 3 shows as checked. Any other mode shows as off and becomes 1 when the panel is read
  // back.
  PanelItem<TCheckBox>(*this, 'comb')->SetOn(fBatchMode == 3, false);
}

void TOptionRequestArgs::UpdateFromView() {
  TInternetArgs::UpdateFromView();
  fOptionItem = PanelItem<TPopup>(*this, 'quer')->GetCurrentItem();
  fBatchMode = PanelItem<TCheckBox>(*this, 'comb')->IsOn() ? 3 : 1;
}

void TOptionRequestArgs::WriteTo(CStream_AC& stream) const {
  TInternetArgs::WriteTo(stream);
  stream.WriteShort(fOptionItem);
}

void TOptionRequestArgs::ReadFrom(CStream_AC& stream) {
  TInternetArgs::ReadFrom(stream);
  fOptionItem = stream.ReadShort();
}

std::string TNucleicGRAILArgs::BuildRequestText(TSequenceStreamList* streams) {
  std::string text;
  const int32_t count = streams != nullptr ? streams->GetCount() : 0;
  // The number announced here must equal the entries the loop writes, so both use the same count.
  AppendLine(text, "SEQUENCES " + std::to_string(count) + " " + GetIndString(GetOptionListID(), fOptionItem));
  for (int32_t i = 1; i <= count; ++i) {
    AppendLine(text, ">" + streams->At(i)->GetName());
    AppendResidueLines(*streams->At(i), text);
  }
  AppendLine(text, "");
  return text;
}

std::string TAminoSIGNALPArgs::BuildRequestText(TSequenceStreamList* streams) {
  std::string text;
  const int32_t count = streams != nullptr ? streams->GetCount() : 0;
  for (int32_t i = 1; i <= count; ++i) {
    AppendLine(text, ">" + streams->At(i)->GetName() + " " + GetIndString(GetOptionListID(), fOptionItem));
    AppendResidueLines(*streams->At(i), text);
  }
  AppendLine(text, "");
  return text;
}

// ---- BLOCKS ----

std::string TBLOCKSArgs::BuildRequestText(TSequenceStreamList* streams) {
  std::string text;
  if (streams != nullptr && streams->GetCount() >= 1) {
    AppendLine(text, ">" + streams->At(1)->GetName());
    AppendResidueLines(*streams->At(1), text);
  }
  AppendLine(text, "");
  return text;
}

// Lists only the classes that can be created, not their shared bases. The numbers tie stored
// objects to their classes, so each must stay with its class.
void RegisterOtherRequestClasses() {
  RegisterClass<TNucleicFASTAArgs>("TNucleicFASTAArgs", kNucleicFASTAArgsClassID);
  RegisterClass<TAminoFASTAArgs>("TAminoFASTAArgs", kAminoFASTAArgsClassID);
  RegisterClass<TNucleicGRAILArgs>("TNucleicGRAILArgs", kNucleicGRAILArgsClassID);
  RegisterClass<TAminoSIGNALPArgs>("TAminoSIGNALPArgs", kAminoSIGNALPArgsClassID);
  RegisterClass<TNucleicBLOCKSArgs>("TNucleicBLOCKSArgs", kNucleicBLOCKSArgsClassID);
  RegisterClass<TAminoBLOCKSArgs>("TAminoBLOCKSArgs", kAminoBLOCKSArgsClassID);
}
