// The program's table of file types and name extensions, and the type and creator a file is
// taken to have when it carries none in its attributes (a file made by another program, or kept
// on a file system without extended attributes).
#pragma once

#include <string>
#include <vector>

#include "platform/core/PathForward.h"
#include "platform/core/Types.h"

struct FileTypeRow {
  OSType type;
  const char* extension;    // without the dot
  const char* description;
};

// The rows in the program's order, without the terminating row ('TEXT' occurs twice; lookups by
// type find the first).
const std::vector<FileTypeRow>& GetFileTypeTable();

// The extension the table gives the type's files, with its dot (".ls0"); empty for a type that has
// no row.
std::string ExtensionOfFileType(OSType type);

// The type of a name's extension (the text after its last dot, compared without case): the
// table's rows first, then the common extensions of text files (sequences in the text formats,
// web pages, tables as text). 0 when the extension says nothing.
OSType FileTypeForName(const std::string& nativeName);

// A name for a file made from a document (its title, a file name) in another form: the name with
// an extension the program knows ("gel.nbk", "notes.txt") replaced by the extension, any other
// name ("E. coli K-12") with the extension added; `fallback` and the extension for an empty name.
std::string NameWithExtension(const std::string& name, const std::string& extension,
                              const std::string& fallback = "untitled");

// The type a file without stored codes is taken to have: by its extension, else 'TEXT' when its
// first bytes look like text, else 0.
OSType GuessFileType(const std::filesystem::path& path);
// The creator it is taken to have: 'Quil' for the program's own kinds of file, else '????'.
OSType GuessCreator(OSType fileType);
