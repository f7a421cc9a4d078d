/*
 * Turns error codes and failed runs into the text of the application's error alert. A plain code
 * is mapped to a string list item, has its marker filled in and is shown either at once or through
 * a posted command. A failed run instead builds two texts, what failed and why, and falls back on
 * the code's message when the failure brings none of its own.
 */
#include "analysis/AnalysisErrors.h"

#include <cctype>

#include "platform/core/Exceptions.h"
#include "platform/core/TextUtils.h"
#include "platform/framework/Application.h"
#include "platform/framework/Command.h"
#include "platform/framework/Dispatcher.h"
#include "platform/resources/Alerts.h"
#include "platform/resources/Resources.h"

namespace {

int16_t ItemOfCode(int32_t code) {
  switch (code) {
    case kAnalysisFailedError: return 1;
    case kNoTableChosenError: return 2;
    case kNoInputError: return 3;
    case kPlotDataUnreadableError: return 4;
    case kSizeOutOfRangeError: return 5;
    case kAnalysisInternalError: return 6;
    // Unknown codes get 0, which is no item's number since string lists count from 1; the caller
    // then relies on its built-in sentence.
    default: return 0;
  }
}

}  // namespace

Str255 AnalysisErrorMessage(int32_t code, const Str255& parameter) {
  Str255 text = GetIndString(kAnalysisErrorStrings, ItemOfCode(code));
  // The fallback carries the marker too, so the loop below fills it: code -24998 with parameter
  // "-43" ends in "(error -24998: -43)."
  if (text.empty()) text = "The analysis could not be completed (error " + std::to_string(code) + ": ^3).";
  // The search resumes behind the inserted text, so a parameter that itself contains "^3" cannot
  // make the loop run forever.
  for (size_t at = text.find("^3"); at != Str255::npos; at = text.find("^3", at + parameter.size()))
    text.replace(at, 2, parameter);
  return text.substr(0, kMaxPString);
}

void ShowAnalysisError(int32_t code, const Str255& parameter) {
  ParamText(AnalysisErrorMessage(code, parameter), "", "", parameter);
  Alert(kErrorAlertID);
}

namespace {

class TAnalysisErrorReport : public TCommand {
 public:
  // The parameter is kept as a copy, because the command runs after the caller's string may be
  // gone.
  TAnalysisErrorReport(int32_t code, const Str255& parameter) : fCode(code), fParameter(parameter) {}
  void Perform() override { ShowAnalysisError(fCode, fParameter); }

 private:
  int32_t fCode;
  Str255 fParameter;
};

}  // namespace

void ShowAnalysisErrorAfterDrawing(int32_t code, const Str255& parameter) {
  if (TDispatcher* dispatcher = TDispatcher::Get()) dispatcher->PostCommand(new TAnalysisErrorReport(code, parameter));
  else ShowAnalysisError(code, parameter);
}

void ShowRunFailure(const CException_AC& failure) {
  // Converted before any use, so that the replacement and its lengths work on the same encoding as
  // the resource strings.
  const Str255 detail = UTF8ToMacRoman(failure.GetDetail());
  Str255 what;
  bool detailShown = false;
  if (failure.GetMessage() != 0) {
    // The high half is the list and the low half the item: 1901199363 is list 29010, item 3.
    what = GetIndString(ResID(failure.GetMessage() >> 16), int16_t(failure.GetMessage() & 0xFFFF));
    // The analysis messages take the detail as ^3; the document store's, naming the document the
    // run wrote into, as ^0.
    for (const char* marker : {"^3", "^0"})
      for (size_t at = what.find(marker); at != Str255::npos; at = what.find(marker, at + detail.size())) {
        what.replace(at, 2, detail);
        detailShown = true;
      }
  }
  if (what.empty()) what = AnalysisErrorMessage(kAnalysisFailedError, std::to_string(failure.GetError()));
  // The program's own codes have no words beyond their message ("Error -29999." tells nothing).
  Str255 why = DescribeKnownError(failure.GetError());
  // A detail already placed in the message is not repeated. Otherwise it follows the description
  // in parentheses, or stands alone when there is no description.
  if (!detail.empty() && !detailShown) why = why.empty() ? detail : why + " (" + detail + ")";
  if (!why.empty()) {
    // The test above makes the first character exist. The cast keeps characters above 127 from
    // reaching toupper as negative values, which it does not accept.
    why[0] = char(std::toupper(uint8_t(why[0])));
    if (why.back() != '.') why += '.';
  }
  // The two texts are cut separately, after all insertions, so each fits a Pascal string.
  ParamText(what.substr(0, kMaxPString), why.substr(0, kMaxPString), "", "");
  Alert(kErrorAlertID);
}
