// The window in which the user picks a saved codon table (view resource 32004): the popup 'tpop'
// lists the stored codon frequency tables, 'okbt' takes the one shown, 'cncl' takes none.
#pragma once

#include <vector>

#include "platform/core/Types.h"

constexpr ResID kSavedTableChooserView = 32004;

// Shows the window modally with the items in the popup (a "-" item is a separator the user cannot
// choose) and the preselected item (1-based) shown; answers whether 'okbt' ended it, with the item
// shown then in chosen. The window is closed and freed in every case.
bool ChooseSavedTableInWindow(const std::vector<Str255>& items, int preselected, int& chosen);

// Makes the window above the one ChooseSavedCodonTable shows (start-up calls it once).
void InstallSavedTableChooserWindow();
