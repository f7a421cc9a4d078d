// Writes the recalculation badges of analysis figures (resources/figures/badges/badge-N.qpic, the
// 'PICT' resources 10111 to 10114): a dot in a dark ring, 12 x 12, green for inputs as they were,
// grey by default, orange and red for inputs that changed or are missing. Run by hand when they
// change: quillon-badges <folder>.
#include <cstdio>
#include <cmath>
#include <string>
#include "platform/framework/ImageExport.h"
#include "platform/core/Handles.h"
int main(int argc, char** argv) {
  const uint32_t colors[4] = {0x2E9E3E, 0x9A9A9A, 0xE8A317, 0xD02A1E};
  for (int k = 0; k < 4; ++k) {
    CPixelImage img;
    img.width = 12;
    img.height = 12;
    img.pixels.assign(144, 0xFFFFFFFFu);
    for (int y = 0; y < 12; ++y)
      for (int x = 0; x < 12; ++x) {
        const double d = std::hypot(x - 5.5, y - 5.5);
        if (d <= 5.6) img.pixels[y * 12 + x] = 0xFF000000u | (d > 4.5 ? 0x202020u : colors[k]);
      }
    PicHandle p = PictureFromImage(img);
    std::string path = std::string(argv[1]) + "/badge-" + std::to_string(k) + ".qpic";
    FILE* f = fopen(path.c_str(), "wb");
    fwrite(*p, 1, GetHandleSize(p), f);
    fclose(f);
  }
}
