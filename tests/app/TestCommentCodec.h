// A stand-in for the styled-text engine's comment codec, for suites that read and write
// comments without the engine: its data is a marker and the plain text, and data without the
// marker is refused, so that plain text stored where engine data belongs is caught.
#pragma once

#include <string>

#include "app/GeneralInfo.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Handles.h"

namespace quillon::test {

class CTestCommentCodec : public MStyledCommentCodec {
 public:
  static constexpr const char* kMarker = "STYL";
  CTestCommentCodec() { SetStyledCommentCodec(this); }
  ~CTestCommentCodec() override { SetStyledCommentCodec(nullptr); }
  CTestCommentCodec(const CTestCommentCodec&) = delete;
  CTestCommentCodec& operator=(const CTestCommentCodec&) = delete;

  Handle MakeStyledData(const std::string& text, const CommentStyle&) override {
    return StringToHandle(kMarker + text);
  }
  std::string PlainText(Handle data) override {
    const std::string bytes = HandleToString(data);
    if (bytes.compare(0, 4, kMarker) != 0) ThrowCException(badFileFormat);
    return bytes.substr(4);
  }
};

// The comment of an information object as plain text.
inline std::string CommentTextOf(const TGeneralInfo& info) {
  CHandleOwner text(info.GetCommentText());
  return HandleToString(text.Get());
}

// Sets the comment from plain text.
inline void SetCommentTextOf(TGeneralInfo& info, const std::string& text) {
  info.SetCommentText(text.data(), int32_t(text.size()));
}

}  // namespace quillon::test
