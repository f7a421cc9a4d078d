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
//   view <Class> 'id  ' { … }  a 'View' resource: version 0x0300 and the view record
//                            (platform/framework/ViewResource.h), see below
//
// View records. The class is a word or a string (made by name through the class registry); the
// identifier a four-character code. Inside the braces, in any order:
//   location v h / size v h      location in the superview (windows: on the screen, 0 0 centres
//                                the window) and size (windows: of the content); or
//   frame top left bottom right
//   determiners H V              size determiners: superview relsuperview page fillpages variable
//                                fixed (fixed fixed when absent)
//   hidden  disabled  wantstarget  dismisses     flags (views are shown and enabled by default)
//   user <integer>               the user value
//   view <Class> 'id  ' { … }    a subview (drawn after, i.e. in front of, the earlier ones)
//   behavior <Class> 'id  ' { <named fields> }   a behaviour attached to the view
//   field 'key ' <integer> | "text" | { "text" … }   any field by its key
// Named fields (key, value): title "…" ('titl'), text "…" ('text'), kind document|dialog|modal|
// floating|plain ('wknd'), firsttarget 'id  ' ('targ'), closebox, resizable, value, minimum,
// maximum, event, default, cancel, menu, items { "…" … }, font <number>|system|application|
// geneva|monaco|times|helvetica|courier ('font') or font "Family name" ('fnam'), fontsize, face,
// justify left|center|right, maxchars, multiline, picture, icon, rowheight, columnwidth, rows,
// columns, single, environment "TTheme…Environment", adorners { "TBorderFrameAdorner" … },
// modal. Integer fields also take true and false. Example:
//   resource 'View' 1202 {
//     view TWindow 'WIND' { size 140 360  title "Drag and Drop"  kind modal
//       environment "TThemeDialogEnvironment"
//       behavior TDialogBehavior 'dlgb' { default 'ok  '  cancel 'cncl' }
//       view TCheckBox 'txdd' { location 16 20  size 20 300  title "In text views" }
//       view TButton 'ok  ' { location 100 270  size 28 76  title "OK"  dismisses }
//       view TButton 'cncl' { location 100 186  size 28 76  title "Cancel"  dismisses } } }
//
// String escapes: \n \r \t \\ \" and \xHH (that byte, taken as Mac OS Roman as it is).
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/PathForward.h"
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
