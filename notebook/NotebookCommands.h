// The notebook's commands on its figures, besides the undoable Arrange commands
// (notebook/ArrangeCommands.h): Get Info and own windows of the selected figures, references
// (aliases) to them, the text standoff dialog, tool extensions, bookmarks, appendixes and the
// recalculation of results views. References are made, and bookmarks added and removed, through
// undoable commands; appendixes, which move figures out of the notebook, end what could be undone
// instead.
//
// "The figures" of a command are the figure being edited in place when there is one, else the
// selected figures; "the sole figure" is the figure being edited, else the only selected figure.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/Types.h"

class TChildItemList;
class TChildView;
class TNotebookView;

constexpr ResID kAliasNameDialog = 10306;
constexpr ResID kStandoffDialog = 10311;
constexpr ResID kRecalcListDialog = 10310;
constexpr ResID kStopMessageAlert = 1003;
constexpr int16_t kOriginalNotFoundItem = 30;
constexpr int16_t kNothingToRecalculateItem = 51;
constexpr int16_t kNaturalSizeQuestionItem = 24;

// The figures of a command, and the sole figure (null when none).
std::vector<TChildView*> CommandFigures(TNotebookView* view);
TChildView* SoleFigure(TNotebookView* view);

// Get Info of each figure; fails with -20007 when some or all could not show theirs.
void ShowInfoOfSelection(TNotebookView* view);
// Each figure in a window of its own; fails with -20007 when some or all could not.
void OpenSelectionInWindows(TNotebookView* view);
// A reference below each figure, named as the user says (a cancelled name ends it).
void MakeAliasesOfSelection(TNotebookView* view);
bool AskAliasName(const Str255& figureName, Str255& name);
// The original of the sole figure (a reference or a placeholder) shown; alert 1003 when it
// cannot be found.
void ShowOriginalOfSole(TNotebookView* view);
// Dialog 10311: standoff.v vertical, standoff.h horizontal. False when cancelled.
bool RunStandoffDialog(VPoint& standoff);

// Tool extensions: the sole figure copied as a new tool (10301); the removal dialog (10302).
void AddToolExtension(TNotebookView* view);
void RemoveToolExtensions();

// Bookmarks added (10401: a name asked for the sole figure) and removed (10402), each an undoable
// command; going to bookmark n.
void AddBookmark(TNotebookView* view);
void RemoveBookmarks(TNotebookView* view);
void GoToBookmark(TNotebookView* view, int32_t n);
// Menu 104 shows the notebook's bookmarks, the sole figure's checked.
void UpdateBookmarksMenu(TNotebookView* view);

// Appendixes (10701, 10702, 10703) and showing appendix n.
void MoveToAppendixes(TNotebookView* view);
void RemoveAppendixes(TNotebookView* view);
void ReturnAppendix(TNotebookView* view);
void ShowAppendix(TNotebookView* view, int32_t n);
void UpdateAppendixesMenu(TNotebookView* view);

// Recalculation of results views: all (every figure whose results are out of date) or the
// figures of the command whose inputs changed.
bool AnyFigureNeedsRecalc(TNotebookView* view, bool all);
// A list that refers to the figures (it owns none), in name order.
std::unique_ptr<TChildItemList> CollectRecalcFigures(TNotebookView* view, bool all);
bool ConfirmRecalcList(TChildItemList& list);
void RecalculateListed(TChildItemList& list);
// Whether figures were recalculated (not when there were none, or the list was cancelled).
bool RecalculateFigures(TNotebookView* view, bool all);
void OpenInputDocuments(TNotebookView* view);
// The figures of the command that can recalculate.
std::vector<TChildView*> RecalculableFigures(TNotebookView* view);
