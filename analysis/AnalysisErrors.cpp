#include "analysis/AnalysisErrors.h"

#include "platform/framework/Application.h"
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
    default: return 0;
  }
}

}  // namespace

Str255 AnalysisErrorMessage(int32_t code, const Str255& parameter) {
  Str255 text = GetIndString(kAnalysisErrorStrings, ItemOfCode(code));
  if (text.empty()) text = "The analysis could not be completed (error " + std::to_string(code) + ": ^3).";
  for (size_t at = text.find("^3"); at != Str255::npos; at = text.find("^3", at + parameter.size()))
    text.replace(at, 2, parameter);
  return text.substr(0, kMaxPString);
}

void ShowAnalysisError(int32_t code, const Str255& parameter) {
  ParamText(AnalysisErrorMessage(code, parameter), "", "", parameter);
  Alert(kErrorAlertID);
}

void ShowRunFailure(int32_t error, int32_t message, const std::string& detail) {
  Str255 text = message != 0 ? GetIndString(ResID(message >> 16), int16_t(message & 0xFFFF)) : Str255();
  if (text.empty()) {
    ShowAnalysisError(kAnalysisFailedError, std::to_string(error));
    return;
  }
  for (size_t at = text.find("^3"); at != Str255::npos; at = text.find("^3", at + detail.size()))
    text.replace(at, 2, detail);
  ParamText(text.substr(0, kMaxPString), "", "", detail);
  Alert(kErrorAlertID);
}
