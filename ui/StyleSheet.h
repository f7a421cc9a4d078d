// Style sheets: one format value per style key, a four-character code naming the part of a view
// the format belongs to. The general text format of a view sits under four blanks.
//
// Stored form (big-endian): int32 count, then per entry the int32 key and the format value in its
// stream form. Owners write a sheet in place (it has no class record of its own).
#pragma once

#include <cstdint>

#include "platform/core/Arrays.h"
#include "platform/core/Object.h"
#include "ui/FormatString.h"

constexpr OSType kGeneralStyleKey = 0x20202020;  // four blanks

struct StyleMap {
  OSType key = kGeneralStyleKey;
  TFormatString format;
};

class TStyleSheet : public TemplateAutoList_AC<StyleMap>, public MStreamable_AC {
 public:
  TStyleSheet() = default;
  TStyleSheet(const TStyleSheet& other);
  ~TStyleSheet() override;
  TStyleSheet* Clone() const { return new TStyleSheet(*this); }

  // Appends an entry with a copy of the format (keys need not be unique).
  void AddStyle(OSType key, const TFormatString& format);
  // The first entry with the key copied into format; false, format untouched, when none.
  bool GetStyle(OSType key, TFormatString& format) const;
  // Deletes the first entry with the key.
  void RemoveStyle(OSType key);

  void ReadFrom(CStream_AC& stream) override;
  void WriteTo(CStream_AC& stream) const override;
  void AddMemorySize(int32_t& total, bool includeSelf) const;

  // Reads the sheet of the 'Styl' file of that name. A name that cannot be a style-sheet name
  // fails with bdNamErr and a missing file with fnfErr (nothing is made); a refused version
  // stamp is reported (alert 1002) and the read ends silently.
  void ReadFromFile(const Str255& name);
  // What such a file holds, from a stream: the stamp (a refused one is reported with the sheet's
  // name and ends silently), then the sheet.
  void ReadFromFileStream(CStream_AC& stream, const Str255& name);
  // Reads the sheet of 'AStl' resource id; a missing resource fails with resNotFound.
  void ReadFromResource(ResID id);

 private:
  ArrayIndex_AC FindKey(OSType key) const;
};
