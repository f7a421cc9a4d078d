/*
 * Makes view documents store their formats in a TDocumentFormatArray, which the accessor casts
 * back to.
 */
#include "ui/DocumentFormatTable.h"

#include "platform/core/Exceptions.h"

void InstallDocumentFormatTable() {
  SetFormatTableMaker([] { return std::make_unique<TDocumentFormatArray>(); });
}

TFormatArray& GetDocumentFormatArray(TViewDocument& document) {
  return *RequireCast<TDocumentFormatArray>(&document.GetFormatArray());
}
