// A clipboard view that promises a picture flavour and counts how often it was made.
#pragma once

#include <functional>
#include <string>
#include <utility>

#include "platform/framework/Clipboard.h"
#include "platform/framework/View.h"

namespace quillon::test {

class TPromisingClipView : public TView {
 public:
  TPromisingClipView(int& made, std::function<std::string()> picture, std::string text = {})
      : fMade(made), fPicture(std::move(picture)), fText(std::move(text)) {}
  void PutOnScrap() override {
    PromiseScrapFlavor('PICT', [this] {
      ++fMade;
      return fPicture();
    });
    if (!fText.empty()) PutScrapFlavor('TEXT', 0, fText);
  }

 private:
  int& fMade;
  std::function<std::string()> fPicture;
  std::string fText;
};

}  // namespace quillon::test
