/*
 * Converts four-character codes to and from text, first character in the highest byte; short text
 * is padded with blanks.
 */
#include "Types.h"

std::string OSTypeToString(OSType t) {
  std::string s(4, ' ');
  s[0] = char(t >> 24);
  s[1] = char(t >> 16);
  s[2] = char(t >> 8);
  s[3] = char(t);
  return s;
}

OSType StringToOSType(const std::string& s) {
  char c[4] = {' ', ' ', ' ', ' '};
  for (size_t i = 0; i < 4 && i < s.size(); ++i) c[i] = s[i];
  return MakeOSType(c[0], c[1], c[2], c[3]);
}
