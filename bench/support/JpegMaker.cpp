/*
 * Writes a synthetic RGB JPEG through libjpeg one scanline at a time: the top half is a gradient,
 * the bottom half flat blocks, with optional per-channel noise that makes the file large. Median
 * sorts its own copy of the timings.
 */
#include <cstdio>
#include <jpeglib.h>

#include <algorithm>
#include <random>
#include <stdexcept>
#include <vector>

#include "support/BenchSupport.h"

namespace lw::bench {

void WriteJpeg(const std::string& path, int width, int height, bool noisy, int quality)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        throw std::runtime_error("cannot create " + path);
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr jerr{};
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, f);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<unsigned char> row(static_cast<size_t>(width) * 3);
    // A fixed seed makes the noisy picture the same on every run.
    std::minstd_rand rng(7);
    while (cinfo.next_scanline < cinfo.image_height) {
        const int y = static_cast<int>(cinfo.next_scanline);
        for (int x = 0; x < width; ++x) {
            int r, g, b;
            if (y < height / 2) {  // sky: a slow gradient
                // Worked example: height 4000, y 1000 gives r = 90 + 60000 / 4000 = 105.
                r = 90 + 60 * y / height;
                g = 140 + 60 * y / height;
                b = 220 - 20 * x / width;
            } else {  // walls: flat blocks
                // Blocks are 400 by 300 pixels, and their shade cycles through three values; x
                // 850, y 2100 gives (2 + 7) % 3 = 0.
                const int block = ((x / 400) + (y / 300)) % 3;
                r = 160 + 30 * block;
                g = 140 + 20 * block;
                b = 120 + 10 * block;
            }
            if (noisy) {
                // Noise lies in -48 to 47; the clamps below keep each channel within 0 to 255.
                r += static_cast<int>(rng() % 96) - 48;
                g += static_cast<int>(rng() % 96) - 48;
                b += static_cast<int>(rng() % 96) - 48;
            }
            row[3 * x] = static_cast<unsigned char>(std::clamp(r, 0, 255));
            row[3 * x + 1] = static_cast<unsigned char>(std::clamp(g, 0, 255));
            row[3 * x + 2] = static_cast<unsigned char>(std::clamp(b, 0, 255));
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::fclose(f);
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    // Odd counts take the middle value; even counts average the two middle ones, so {1, 3, 5, 7}
    // gives (3 + 5) / 2 = 4.
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace lw::bench
