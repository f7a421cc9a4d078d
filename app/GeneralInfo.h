// The Get-Info model: what an Info window shows of a figure, sequence or table (its name, a
// description of its kind, creation and modification dates, memory and disk sizes) and the
// styled comment the user writes. It is stored with the object it describes and subclassed per
// kind of object.
//
// Stream (big-endian, no version gate): name as int32 length (-1 none) and the length-prefixed
// string's bytes; uint32 creation and modification dates; uint8 sizes-out-of-date flag; when it
// is 0, int32 memory and disk sizes; comment as int32 length (-1 none) and the styled-text
// engine's bytes; the Info window's frame as 4 x int32.
//
// The comment is the styled-text engine's data. The engine lies above this layer: the program's
// start-up fills MStyledCommentCodec (making engine data from plain text in a style, and the
// plain text of engine data) with InstallStyledCommentCodec. The Info windows are those of
// app/InfoView.h, installed by RegisterInfoViewClasses.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/core/Dependencies.h"
#include "platform/core/Handles.h"
#include "platform/core/Types.h"

class CStream_AC;
class TInfoView;

// Change told to the described object when an Info window applied the user's edits.
constexpr ChangeID_AC kInfoEditsApplied = 1001;
// The view resource of the Info window.
constexpr ResID kInfoWindowView = 1021;

// The style of a new comment: the font named "geneva", plain, 9 points, black.
struct CommentStyle {
  int16_t font = 0;
  int16_t face = 0;
  int16_t size = 9;
  RGBColor color;
};

class MStyledCommentCodec {
 public:
  virtual ~MStyledCommentCodec();
  // Engine data for the text (Mac OS Roman) in one style.
  virtual Handle MakeStyledData(const std::string& text, const CommentStyle& style) = 0;
  // The plain text of engine data.
  virtual std::string PlainText(Handle styledData) = 0;
};
void SetStyledCommentCodec(MStyledCommentCodec* codec);  // not owned
MStyledCommentCodec* GetStyledCommentCodec();
// Installs a codec made of two functions: the program's start-up code gives the text engine's
// (engine data holding the text in one style, and the plain text of engine data), which this
// layer may not call itself. Empty functions remove it.
using StyledCommentEncoder = std::function<Handle(const std::string& text, const CommentStyle& style)>;
using StyledCommentDecoder = std::function<std::string(Handle styledData)>;
void InstallStyledCommentCodec(StyledCommentEncoder encode, StyledCommentDecoder decode);

class TGeneralInfo : public MDependable_AC {
 public:
  TGeneralInfo(MDependable_AC* owner = nullptr, const Str255& name = {});
  // Frame, dates, name and comment copied; no Info window or owner; a new modification date.
  TGeneralInfo(const TGeneralInfo& other);
  TGeneralInfo& operator=(const TGeneralInfo&) = delete;
  ~TGeneralInfo() override;

  virtual TGeneralInfo* Clone() const { return new TGeneralInfo(*this); }
  virtual void AddMemorySize(int32_t& total) const;
  virtual void ReadFrom(CStream_AC& stream);
  virtual void WriteTo(CStream_AC& stream) const;
  virtual void SetOwner(MDependable_AC* owner);
  MDependable_AC* GetOwner() const { return fOwner; }
  virtual Str255 GetName() const;
  // The handle resized to the comment's size and filled with it (size 0 without a comment).
  virtual void GetCommentData(Handle into) const;
  // An empty name removes it.
  virtual void SetName(const Str255& name);
  // An empty handle removes the comment; otherwise the comment becomes a copy of its bytes.
  virtual void SetCommentData(Handle data);
  virtual CommentStyle GetDefaultCommentStyle() const;
  // The comment becomes the plain text in the default style; a null or empty handle removes it.
  virtual void SetCommentFromText(Handle text);
  // A new handle (the caller's) with the comment's plain text; empty without a comment.
  virtual Handle GetCommentText() const;
  virtual void SetCommentText(const char* characters, int32_t count);
  virtual void GetDates(uint32_t& creation, uint32_t& modification) const;
  // Computes the sizes first when they are out of date.
  virtual void GetSizes(int32_t& memory, int32_t& disk);
  virtual Str255 GetDescription() const { return {}; }
  // Touch, then the open Info window shows everything again.
  virtual void TouchAndRefresh(bool sizes, bool date);
  // Touch (subclasses then tell their document of the change).
  virtual void MarkChanged(bool sizes, bool date) { Touch(sizes, date); }
  virtual void ComputeSizes() {}
  // sizes: the sizes are out of date; date: the modification date becomes now.
  virtual void Touch(bool sizes, bool date);

  // ---- The Info window ----
  // The Info window of the model from its view resource (not yet open), its Info view bound to
  // the model: view 1021 here; kinds of objects with panes of their own override it.
  virtual TInfoView* MakeInfoView();
  // Opens the window (or brings it forward) through the window maker.
  virtual void OpenInfoWindow();
  virtual void CloseInfoWindow();
  bool IsInfoWindowOpen() const { return fInfoView != nullptr; }
  TInfoView* GetInfoView() const { return fInfoView; }
  // The view forgets the model or binds to it.
  void SetInfoView(TInfoView* view) { fInfoView = view; }

  const int32_t* GetWindowFrame() const { return fFrame; }
  void SetWindowFrame(int32_t top, int32_t left, int32_t bottom, int32_t right);
  bool SizesOutOfDate() const { return fSizesOutOfDate; }
  bool HasComment() const { return fComment.Get() != nullptr; }
  Handle GetComment() const { return fComment.Get(); }

 protected:
  int32_t fMemorySize = 0;
  int32_t fDiskSize = 0;

 private:
  TInfoView* fInfoView = nullptr;
  int32_t fFrame[4] = {0, 0, 0, 0};
  CHandleOwner fName;
  CHandleOwner fComment;
  MDependable_AC* fOwner = nullptr;
  uint32_t fCreated = 0;
  uint32_t fModified = 0;
  bool fSizesOutOfDate = true;
};

// The Info window side, filled by the window layer: opening the window of a model (its view
// binds itself with SetInfoView), bringing it forward, closing it, showing the model again.
class MInfoWindows {
 public:
  virtual ~MInfoWindows();
  virtual void Open(TGeneralInfo& info) = 0;
  virtual void BringForward(TInfoView* view) = 0;
  virtual void Close(TInfoView* view) = 0;
  virtual void ShowAll(TInfoView* view) = 0;
};
void SetInfoWindows(MInfoWindows* windows);  // not owned
