/*
 * Carries the parameters shared by network requests between the panel, the stored record and a
 * run. UpdateView gives the panel a pointer back to the parameters, and from then on the panel's
 * events reach HandleControlEvent, which does nothing here and is a hook for subclasses. WriteTo
 * and ReadFrom must keep the same fields in the same order. BindRun ties the parameters to an
 * analysis and returns the input streams.
 */
#include "analyses/comparison/InternetArgs.h"

#include "analysis/Analysis.h"
#include "analysis/InputArgs.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Object.h"
#include "platform/core/Streams.h"

void TInternetArgsView::HandleEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) {
  // The pointer is null until UpdateView has run, so events that come before it skip the
  // parameters.
  if (fInternetArgs != nullptr) fInternetArgs->HandleControlEvent(this, eventNumber, source, event);
  // The base panel's table popups and summary box do not apply to network requests.
  TEventHandler::HandleEvent(eventNumber, source, event);
}

TInternetArgs::TInternetArgs(const TInternetArgs& other, TEventHandler* handler)
    : TAnalysisArgs(other, handler), fServiceNumber(other.fServiceNumber), fSpareWord(other.fSpareWord),
      fReservedFlagA(other.fReservedFlagA), fReservedFlagB(other.fReservedFlagB), fRequestNumber(other.fRequestNumber) {
  for (int i = 0; i < 4; ++i) fReservedCode[i] = other.fReservedCode[i];
}

void TInternetArgs::UpdateView() {
  TAnalysisArgs::UpdateView();
  RequireCast<TInternetArgsView>(GetView())->SetInternetArgs(this);
}

void TInternetArgs::UpdateFromView() {
  TAnalysisArgs::UpdateFromView();
  (void)RequireCast<TInternetArgsView>(GetView());
}

void TInternetArgs::WriteTo(CStream_AC& stream) const {
  TAnalysisArgs::WriteTo(stream);
  // The service number lies least significant byte first, whatever the stream's filters.
  const auto number = uint32_t(fServiceNumber);
  // Service number 2 is written as 02 00 00 00, where a big-endian long would be 00 00 00 02.
  const uint8_t bytes[4] = {uint8_t(number), uint8_t(number >> 8), uint8_t(number >> 16), uint8_t(number >> 24)};
  for (const uint8_t b : bytes) stream.WriteByte(b);
  for (const uint8_t b : fReservedCode) stream.WriteByte(b);
  stream.WriteByte(fReservedFlagA);
  stream.WriteByte(fReservedFlagB);
  stream.WriteLong(fRequestNumber);
}

void TInternetArgs::ReadFrom(CStream_AC& stream) {
  TAnalysisArgs::ReadFrom(stream);
  uint32_t number = 0;
  // Each byte is widened to unsigned before the shift, so a top byte of 0x80 or more cannot
  // overflow a signed int.
  for (int i = 0; i < 4; ++i) number |= uint32_t(stream.ReadByte()) << (8 * i);
  fServiceNumber = int32_t(number);
  for (uint8_t& b : fReservedCode) b = stream.ReadByte();
  fReservedFlagA = stream.ReadByte();
  fReservedFlagB = stream.ReadByte();
  fRequestNumber = stream.ReadLong();
}

TSequenceStreamList* TInternetArgs::BindRun(TAnalysis* analysis) {
  if (analysis == nullptr || analysis->GetInputArgs() == nullptr || analysis->GetInputArgs()->GetSpecifiers() == nullptr)
    RequireThrow();
  // The run data must be set before the streams are asked for; the check after it stops a run that
  // got none.
  SetRunData(analysis, GetOutputDocument(), GetRunResults(), analysis->GetInputArgs()->GetSpecifiers());
  if (GetInputStreams() == nullptr) RequireThrow();
  return GetInputStreams();
}

void TInternetArgs::HandleControlEvent(TInternetArgsView*, EventNumber, TEventHandler*, TEvent*) {}

std::string TInternetArgs::BuildRequestText(TSequenceStreamList*) { return {}; }

void RegisterInternetArgsClasses() { RegisterClass<TInternetArgsView>("TInternetArgsView"); }
