// Pictures: drawing recorded into bytes and replayed at any size.
//
// OpenPicture (or OpenCPicture) starts recording in the current port: from then on every drawing
// call is both drawn and recorded, with the state it used (pen, patterns, colours, text font,
// face, size and mode, clip). ClosePicture ends the recording and answers the picture: a memory
// block holding the picture's bytes, which is what the program stores and puts on the clipboard
// where it keeps a 'PICT'. DrawPicture replays a picture mapped from its frame onto a rectangle;
// replayed unscaled it gives the pixels the recorded drawing gave.
//
// Byte layout (big-endian), version 1:
//   offset 0  OSType  'QPic'
//          4  int16   version (1)
//          6  int16   header length (32): where the first record starts
//          8  Rect    frame (top, left, bottom, right)
//         16  Fixed   horizontal resolution (dots per inch)
//         20  Fixed   vertical resolution
//         24  int32   byte count of the records that follow the header
//         28  int32   reserved, 0
//         32  records: uint16 opcode, uint32 length, then `length` bytes; ends with opcode 0x00FF.
// Records a reader does not know are skipped by their length; a newer version stays readable as
// far as its records are known. Coordinates are those of the recording port's local coordinates
// at the moment the picture was opened. The opcodes are listed in Pictures.cpp.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/gfx/QDTypes.h"
#include "platform/gfx/Regions.h"

constexpr OSType kPictureMagic = 'QPic';
constexpr int16_t kPictureVersion = 1;

// Starts recording a picture whose frame is picFrame (72 dpi). Recording nests: a picture opened
// while another records in the same port is recorded into both.
PicHandle OpenPicture(const Rect* picFrame);
PicHandle OpenCPicture(const OpenCPicParams* params);
// Ends the recording opened last in the current port and answers its picture (also given back
// through the handle OpenPicture answered, which stays valid).
void ClosePicture();
void KillPicture(PicHandle pic);
// Replays the picture, its frame mapped onto dstRect. The port's pen, text, colour, pattern and
// clip state are kept; the picture's clip is cut to the port's clip. A damaged picture draws what
// precedes the damage and then throws badFileFormat. Text sizes read or scaled are kept within
// the sizes text is drawn at, and the work of drawing follows the pixels that can show, so a few
// bytes naming huge shapes, pens or text cost no more than the port they are drawn in.
void DrawPicture(PicHandle pic, const Rect* dstRect);
// Comments of turned text: between 150 (text begin; bytes: justification, flip, int16 angle,
// line, 0) with the angle 270 and 151 (text end), with 154 (the rotation centre) after the begin,
// a text record is drawn turned a quarter turn counter-clockwise from its pen, reading upwards,
// and the pixel copies that stand for it in readers without the comments are skipped. Replaying
// into a port that records a picture keeps the records as they are.
enum : int16_t { kTextBeginComment = 150, kTextEndComment = 151, kTextCenterComment = 154 };
constexpr int16_t kTurnedTextAngle = 270;
// A comment kept in the picture (kind, data).
void PicComment(int16_t kind, int16_t dataSize, Handle dataHandle);
// The picture's frame; empty for something that is not a picture.
Rect* QDGetPictureBounds(PicHandle pic, Rect* frame);
Rect GetPictureFrame(PicHandle pic);
// Resolutions of the picture (72 dpi unless recorded otherwise).
void GetPictureResolution(PicHandle pic, Fixed* hRes, Fixed* vRes);
bool IsPicture(const void* bytes, size_t size);

// Comments met while a picture is replayed are passed to this handler when one is set.
using PictureCommentHandler = std::function<void(int16_t kind, const std::string& data)>;
void SetPictureCommentHandler(PictureCommentHandler handler);

// The state in force when a recorded drawing record is met.
struct CPictureState {
  Point penSize{1, 1};
  int16_t penMode = 8;
  Pattern penPat;
  Pattern bkPat;
  RGBColor fg{0, 0, 0};
  RGBColor bg{0xFFFF, 0xFFFF, 0xFFFF};
  RGBColor hilite{0xB4B4, 0xD5D5, 0xFFFF};
  RGBColor op{0x8000, 0x8000, 0x8000};
  Point patAlign{0, 0};
  int16_t txFont = 0;
  std::string txFontName;  // the family name the font number had when recorded
  int16_t txFace = 0;
  int16_t txSize = 0;
  int16_t txMode = 1;
  Fixed spExtra = 0;
  Fixed chExtra = 0;
  bool hasClip = false;
  MacRegion clip;
  bool hiliteNext = false;  // the record drawn next inverts in highlight mode
  CPictureState();
};

// A copied pixel image inside a picture, unpacked to 32-bit pixels (0xFFRRGGBB) or 1-bit rows.
struct CPictureBits {
  Rect srcRect;
  Rect dstRect;
  int16_t mode = 0;
  bool hasMask = false;
  MacRegion mask;
  int16_t depth = 32;  // 1 or 32
  int16_t width = 0, height = 0;  // of the stored image (that of srcRect)
  std::vector<uint32_t> pixels;   // depth 32: width * height pixels
  std::vector<uint8_t> bits;      // depth 1: height rows of (width + 7) / 8 bytes
};

// Receives the records of a picture in order (coordinates as recorded). Printing and image
// export replay pictures through their own visitor.
class MPictureVisitor {
 public:
  virtual ~MPictureVisitor();
  virtual void Begin(const Rect& /*frame*/, Fixed /*hRes*/, Fixed /*vRes*/) {}
  virtual void DrawLine(const CPictureState& /*s*/, Point /*from*/, Point /*to*/) {}
  virtual void DrawText(const CPictureState& /*s*/, Point /*pen*/, const std::string& /*macRomanBytes*/) {}
  virtual void DrawShape(const CPictureState& /*s*/, GrafVerb /*verb*/, PicShape /*shape*/, const Rect& /*r*/,
                         int16_t /*a*/, int16_t /*b*/, const Pattern* /*fill*/) {}
  virtual void DrawPoly(const CPictureState& /*s*/, GrafVerb /*verb*/, const std::vector<Point>& /*points*/,
                        const Pattern* /*fill*/) {}
  virtual void DrawRgn(const CPictureState& /*s*/, GrafVerb /*verb*/, const MacRegion& /*rgn*/,
                       const Pattern* /*fill*/) {}
  virtual void DrawBits(const CPictureState& /*s*/, const CPictureBits& /*bits*/) {}
  virtual void Comment(int16_t /*kind*/, const std::string& /*data*/) {}
  virtual void End() {}
};

// Reads a picture's records and passes them to the visitor. Throws badFileFormat for bytes that
// are not a picture or whose records run past the end or hold impossible values.
void ReadPicture(const uint8_t* bytes, size_t size, MPictureVisitor& visitor);
// Reads the picture's records through without drawing them: throws as ReadPicture does for a
// picture that drawing would find damaged, so that a reader of stored pictures can refuse one when
// it is read rather than at each drawing.
void CheckPicture(PicHandle pic);
// The comments of a picture, in order.
std::vector<std::pair<int16_t, std::string>> GetPictureComments(PicHandle pic);
