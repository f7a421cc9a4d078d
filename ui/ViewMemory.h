// Memory estimates of view trees, for the sizes the Get-Info panels show.
//
// A view counts what it keeps besides itself: an adorner list (a header and one entry per
// adorner, plus a record for each adorner it owns: the framework's adorners are shared, so none
// is owned), a record for each behaviour and one for a drawing environment (a theme environment
// among its adorners).
#pragma once

#include <cstdint>

class TAdorner;
class TView;

constexpr int32_t kAdornerListSize = 28;
constexpr int32_t kAdornerEntrySize = 8;
constexpr int32_t kOwnedAdornerSize = 12;
constexpr int32_t kBehaviorSize = 32;
constexpr int32_t kDrawingEnvironmentSize = 72;

// 0, plus 28 + entries x 8 with an adorner list, plus 32 per behaviour, plus 72 with a drawing
// environment.
int32_t EstimateViewSize(const TView* view);
// The view's estimate and that of every view below it.
int32_t EstimateViewTreeSize(const TView* view);
// Whether the adorner is one of the theme's drawing environments.
bool IsDrawingEnvironment(const TAdorner* adorner);
