// Translating sequences through a saved codon table: the translate commands of a sequence
// document turn its marked DNA sequences into a new peptide document (or its marked peptide
// sequences into a new DNA document by back-translation), one new sequence per reference, each
// named by the translation strings and described by a comment that names the input and the table.
#pragma once

#include <cstdint>
#include <string>

class TCodonMapper;
class TSequenceReferenceList;

// Asks for a saved codon frequency table (nothing happens when none is chosen), makes a new
// sequence document of the other kind and adds, per reference in order, its translation (kind 1)
// or back-translation (kind 2) of the reference's effective range. A range the user will not
// shorten at a stop ends the command silently; any failure closes the new document when it has
// received no sequence and passes on. A missing list is a broken contract.
void TranslateWithSavedTable(int32_t kind, TSequenceReferenceList* references);

// The translation of residue letters (upper case, U as T) in their first frame: one amino-acid
// letter per whole codon, the table's amino acid of each codon, 'X' for what is no codon.
std::string TranslateCodons(const TCodonMapper& mapper, const std::string& residues);
// The back-translation of amino-acid letters: per residue the three letters of the codon the
// table picks for it (a choice weighted by the table's frequencies), "NNN" where none codes for it.
std::string BackTranslateResidues(const TCodonMapper& mapper, const std::string& residues);
