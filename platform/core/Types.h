// Basic value types shared by every module: four-character codes, error numbers, fixed-point
// numbers and the small geometry records (16-bit points and rectangles, 32-bit view points and
// rectangles, RGB colours) in which stored data is laid out.
#pragma once

#include <cstdint>
#include <string>

using OSType = uint32_t;        // four-character code, 'Quil' style literals give the same value
using ResType = uint32_t;
using OSErr = int16_t;
using OSStatus = int32_t;
using Fixed = int32_t;          // 16.16 fixed point
using Fract = int32_t;          // 2.30 fixed point
using ResID = int16_t;
using CommandNumber = int32_t;
using ChangeID_AC = int32_t;
using EventNumber = int32_t;
using IDType = uint32_t;        // four-character view identifier
using ClassID_AC = uint32_t;    // stream class identifier

// A length-prefixed text of at most 255 bytes is kept in a std::string holding Mac OS Roman bytes.
using Str255 = std::string;
constexpr size_t kMaxPString = 255;

// Error numbers used across the program (the classic system's numbering).
enum : int32_t {
  noErr = 0,
  userCanceledErr = -128,
  paramErr = -50,
  memFullErr = -108,
  eofErr = -39,
  fnfErr = -43,
  dupFNErr = -48,
  fBsyErr = -47,
  opWrErr = -49,
  ioErr = -36,
  dskFulErr = -34,
  // A file would grow past the largest size the system lets it have (EFBIG: a file-size limit).
  fsDataTooBigErr = -1310,
  permErr = -54,
  wrPermErr = -61,
  dirNFErr = -120,
  nsvErr = -35,
  bdNamErr = -37,
  fnOpnErr = -38,
  posErr = -40,
  tmfoErr = -42,
  wPrErr = -44,
  fLckdErr = -45,
  vLckdErr = -46,
  badMovErr = -122,
  resNotFound = -192,
  resFNotFound = -193,
  mapReadErr = -199,
  addResFailed = -194,
  rmvResFailed = -196,
  resAttrErr = -198,
  memWZErr = -111,
  nilHandleErr = -109,
  errAEDescNotFound = -1701,
  badFileFormat = -208,
  // No program of the desktop could open an address (no browser, no PDF viewer).
  kLSApplicationNotFoundErr = -10814,
  // Why fetching an address failed (platform/framework/LaunchServices.h): the connection failed
  // (refused, no network), the server's name could not be looked up, no answer came in time, the
  // server answered with an error, the server's certificate failed the checks, the server ended
  // the connection before its answer was whole.
  kURLNetworkErr = -3200,
  kURLHostNotFoundErr = -3201,
  kURLTimedOutErr = -3202,
  kURLServerErr = -3203,
  kURLSecurityErr = -3204,
  kURLConnectionEndedErr = -3205,
  // The program's own: something this version of the program does not have (a kind of
  // document, a view class, an adorner) was asked for by name or number.
  kindNotAvailableErr = -30100,
};

// Access permissions of open files and resource files (fsCurPerm: the most the file allows).
enum FilePermission : int8_t { fsCurPerm = 0, fsRdPerm = 1, fsWrPerm = 2, fsRdWrPerm = 3 };

// The silent failure: the event loop shows nothing for it.
constexpr int32_t kSilentMessage = 0x00820000;

constexpr OSType MakeOSType(char a, char b, char c, char d) {
  return (uint32_t(uint8_t(a)) << 24) | (uint32_t(uint8_t(b)) << 16) | (uint32_t(uint8_t(c)) << 8) |
         uint32_t(uint8_t(d));
}
std::string OSTypeToString(OSType t);      // the four characters, as bytes
OSType StringToOSType(const std::string&);  // first four bytes, blank padded

struct Point {
  int16_t v = 0;
  int16_t h = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

struct Rect {
  int16_t top = 0;
  int16_t left = 0;
  int16_t bottom = 0;
  int16_t right = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
  int16_t Width() const { return int16_t(right - left); }
  int16_t Height() const { return int16_t(bottom - top); }
  bool IsEmpty() const { return bottom <= top || right <= left; }
};

// 32-bit coordinates of the view system.
using VCoordinate = int32_t;
struct VPoint {
  VCoordinate v = 0;
  VCoordinate h = 0;
  friend bool operator==(const VPoint&, const VPoint&) = default;
};
struct VRect {
  VCoordinate top = 0;
  VCoordinate left = 0;
  VCoordinate bottom = 0;
  VCoordinate right = 0;
  friend bool operator==(const VRect&, const VRect&) = default;
  VCoordinate Width() const { return right - left; }
  VCoordinate Height() const { return bottom - top; }
  bool IsEmpty() const { return bottom <= top || right <= left; }
};

struct RGBColor {
  uint16_t red = 0;
  uint16_t green = 0;
  uint16_t blue = 0;
  friend bool operator==(const RGBColor&, const RGBColor&) = default;
};

// Clamp helpers for the 16-bit stored coordinates.
constexpr int16_t ClampToShort(int64_t v) {
  return v < INT16_MIN ? INT16_MIN : v > INT16_MAX ? INT16_MAX : int16_t(v);
}
