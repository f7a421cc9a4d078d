// Reading the one DNA sequence of a file of the construct-drawing program (types 'WLMc' for
// constructs and 'WLMs' for sequences): residues, name, comment, first position number and the
// circular flag. Only what is needed is interpreted; every other part is skipped by its length,
// and every length and count is checked against what is left of the file before it is used.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/core/Handles.h"
#include "platform/core/Types.h"

class TFile;
class FileStream;

struct ConstructFileReader {
  ConstructFileReader();
  ~ConstructFileReader();
  ConstructFileReader(const ConstructFileReader&) = delete;
  ConstructFileReader& operator=(const ConstructFileReader&) = delete;

  TFile* file = nullptr;  // not owned
  std::unique_ptr<FileStream> stream;
  uint16_t entryFlags = 0;
  int32_t firstNumberDefault = 1;
  int64_t residuesStart = 0;
  int64_t residuesEnd = 0;
  int64_t commentStart = 0;
  int64_t commentEnd = 0;
  Str255 name;
  int32_t firstNumber = 1;
  int16_t nucleotideType = 0;
  uint8_t circular = 0;
  bool openedHere = false;
};

// Message items of string list 11007 about construct files.
enum : int16_t {
  kConstructTooOldItem = 34,
  kConstructDamagedItem = 38,
  kConstructTooNewItem = 64,
};

// Opens the file's data for reading; a file-system error is thrown.
void OpenConstructFile(ConstructFileReader& reader, TFile* file);
// Reads the file's layout; kind receives 1. A version below 13 or from 20 on, and a file whose
// lengths or counts do not fit it, show their message and fail silently.
bool ReadConstructEntry(ConstructFileReader& reader, int32_t& kind);
bool GetConstructResidues(ConstructFileReader& reader, Handle residues);
bool GetConstructName(ConstructFileReader& reader, Str255& name);
bool GetConstructComment(ConstructFileReader& reader, Handle comment);  // at most 32767 bytes
bool GetConstructFirstNumber(ConstructFileReader& reader, int32_t& number);
bool GetConstructNucleotideType(ConstructFileReader& reader, int16_t& type);  // never set
bool GetConstructCircular(ConstructFileReader& reader, uint8_t& circular);
void CloseConstructFile(ConstructFileReader& reader);
