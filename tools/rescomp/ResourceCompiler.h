// The resource compiler: turns readable resource sources into a resource file.
//
// Source language (UTF-8 text; strings become Mac OS Roman):
//
//   # a comment, to the end of the line
//   include "strings.qrs"                      another source, relative to this one
//   define kFolderCount 7                      a named integer
//   resource 'STR#' 27000 "optional name" {    one resource: type, id, optional name
//       <fields>
//   }
//
// Fields, written in order into the resource's bytes (numbers big-endian):
//   int8 / uint8 / int16 / uint16 / int32 / uint32 <integer>   decimal, -decimal, 0xhex, 'ABCD', a define
//   bool true|false          one byte
//   ostype 'ABCD'            four characters
//   fixed <number>           16.16 fixed point;  float32 / float64 <number>
//   pstring "text"           length byte and bytes (at most 255)
//   fixedpstring N "text"    length byte and N bytes (the text shorter than N, zero padded)
//   cstring "text"           bytes and a zero byte;   chars "text"   bytes only
//   hex "00 1f a0"           raw bytes
//   point v h / rect top left bottom right / rgb red green blue   16-bit values
//   pad N / align N          zero bytes
//   stringlist { "a" "b" … } int16 count, then each as pstring (the 'STR#' body)
//   list16 { item { … } … } / list32 { … }   count, then each item's fields
//   file "path"              the bytes of a file, relative to this source
//   bytemap zero|identity { "chars" <integer> … "from" "to" … }
//                            a 256-byte table indexed by character code: all zero or each its own
//                            code, then each listed character set to the value, or each character
//                            of "from" mapped to the one at the same place in "to"
//
// String escapes: \n \r \t \\ \" and \xHH (that byte, taken as Mac OS Roman as it is).
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/resources/ResourceFile.h"

class ResourceCompileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Compiles one source (and the files it includes) into the image; throws ResourceCompileError
// with "file:line: message" on any error, including a type and id given twice.
// When dependencies is given, every file read (the source, its includes, file fields) is added.
void CompileResourceSource(const std::filesystem::path& source, ResourceFileImage& image,
                           std::vector<std::filesystem::path>* dependencies = nullptr);
void CompileResourceText(const std::string& text, const std::filesystem::path& baseDir,
                         const std::string& sourceName, ResourceFileImage& image);
