// The program's own error codes of the analysis framework and the alert that shows them. A code's
// message comes from string list 29010 (item 1 for -24998, 2 for -29998, 3 for -29999, 4 for
// -24999, 5 for -29997, 6 for -29996); its "^3"
// stands for the parameter the caller gives (the failed run's error number, "Analysis", "Input
// Sequence"). The alert is the application's error alert (32100).
#pragma once

#include <cstdint>
#include <string>

#include "platform/core/Types.h"

enum : int32_t {
  kAnalysisFailedError = -24998,  // a run failed; ^3 its error number
  kPlotDataUnreadableError = -24999,  // a plot's points could not be read; ^3 the analysis
  kNoTableChosenError = -29998,   // a table popup left on its last item; ^3 "Analysis"
  kNoInputError = -29999,         // an empty input; ^3 "Input Sequence"
  kSizeOutOfRangeError = -29997,  // a size of the multiple alignment it cannot use; ^3 "Analysis"
  kAnalysisInternalError = -29996,  // the runs could not be made for a fault of the program
};

constexpr ResID kAnalysisErrorStrings = 29010;

// The message of the code with ^3 replaced by the parameter.
Str255 AnalysisErrorMessage(int32_t code, const Str255& parameter);
void ShowAnalysisError(int32_t code, const Str255& parameter);
// The same alert for a failure found while a view draws, posed once the event being handled is
// over (at once when no event is being handled): an alert posed from inside a drawing would come
// up in the drawing's state (drawn into the picture or image the figure is drawn into, its own
// window left blank).
void ShowAnalysisErrorAfterDrawing(int32_t code, const Str255& parameter);

class CException_AC;
// The alert of a failed run: what failed (the failure's own message, list << 16 | item, when it
// carries one, ^3 or ^0 in it standing for the failure's detail; else "The analysis could not be
// completed" with its error number) and why (the error described when it is one the system has
// words for, with the failure's detail, such as the name of a missing file, when the message has
// not already shown it).
void ShowRunFailure(const CException_AC& failure);
