/*
 * Decodes a JPEG file into a QImage just large enough for a preview, using libjpeg's scaled
 * decoding and rejecting pictures whose header claims more pixels or memory than the set bounds.
 * The decoder's errors are turned into C++ exceptions so that every failure unwinds through the
 * scope guards that close the file and destroy the decoder. The result reports why no image came
 * back: the file would not decode, or the picture is too large.
 */
#include "gui/app/JpegPreview.h"

#include <cstdio>
// jpeglib.h needs FILE and size_t declared first.
#include <jerror.h>
#include <jpeglib.h>

#include <memory>
#include <stdexcept>

namespace lw::gui {
namespace {

// libjpeg's error exit must not return; the exception unwinds back to DecodePreview, which
// owns every resource through RAII.
struct DecodeError : std::runtime_error {
    DecodeError(const char* text, int code)
        : std::runtime_error(text)
        , code(code)
    {
    }
    int code; // libjpeg's message code
};

// Replaces libjpeg's default error exit, which would end the process; the formatted message and
// its code travel in the exception.
[[noreturn]] void ThrowOnError(j_common_ptr info)
{
    char text[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, text);
    throw DecodeError(text, info->err->msg_code);
}

// Warnings are dropped so a slightly damaged file still gives a preview without printing to the
// console.
void IgnoreWarning(j_common_ptr) {}

struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};

// Sets the error handlers before jpeg_create_decompress, so an error during creation already
// throws instead of ending the process.
struct Decompressor {
    jpeg_decompress_struct info {};
    jpeg_error_mgr errors {};
    Decompressor()
    {
        info.err = jpeg_std_error(&errors);
        errors.error_exit = ThrowOnError;
        errors.output_message = IgnoreWarning;
        jpeg_create_decompress(&info);
        // Beyond it the decoder stops with an error instead of allocating (no backing store).
        info.mem->max_memory_to_use = kMaxPreviewMemory;
    }
    ~Decompressor() { jpeg_destroy_decompress(&info); }
};

// Rounds up the way libjpeg sizes a scaled side: 4000 at 2/8 is 1000, and 4001 at 1/8 is 501.
int ScaledSide(int side, int num) { return (side * num + 7) / 8; }

}  // namespace

// Picks the smallest numerator whose scaled width and height both reach the target. A 4000 by 3000
// picture for a 600 by 400 target: 1/8 gives 500 by 375, too small; 2/8 gives 1000 by 750, so 2 is
// returned.
int PreviewScale(QSize picture, QSize target)
{
    for (int num = 1; num < 8; ++num)
        if (ScaledSide(picture.width(), num) >= target.width() && ScaledSide(picture.height(), num) >= target.height())
            return num;
    // When no smaller scale covers the target, the picture is decoded at full size.
    return 8;
}

QImage DecodePreview(const std::string& path, QSize target, PreviewFault* fault)
{
    // A null fault pointer is served by a local, so the code below can always write through why.
    PreviewFault unused;
    PreviewFault& why = fault ? *fault : unused;
    // Starts as Undecodable so every early exit, including a file that cannot be opened, reports
    // that unless a later step says otherwise.
    why = PreviewFault::Undecodable;
    std::unique_ptr<FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file)
        return {};
    try {
        Decompressor d;
        jpeg_stdio_src(&d.info, file.get());
        jpeg_read_header(&d.info, TRUE);
        // Checked after reading only the header and before any pixel memory is allocated; the
        // product is computed in long long so two large 32-bit sides cannot overflow.
        if (static_cast<long long>(d.info.image_width) * d.info.image_height > kMaxPreviewPixels) {
            why = PreviewFault::TooLarge;
            return {};
        }
        const bool cmyk = d.info.jpeg_color_space == JCS_CMYK || d.info.jpeg_color_space == JCS_YCCK;
        // Both output spaces give 4 bytes a pixel, matching the RGBX image's row layout, so each
        // decoded row is written straight into the image; CMYK rows are converted afterwards.
        d.info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBX;
        d.info.scale_num = PreviewScale(QSize(int(d.info.image_width), int(d.info.image_height)), target);
        d.info.scale_denom = 8;
        d.info.dct_method = JDCT_ISLOW;
        jpeg_start_decompress(&d.info);
        QImage image(int(d.info.output_width), int(d.info.output_height), QImage::Format_RGBX8888);
        // An image too large to allocate comes back null and is reported as too large.
        if (image.isNull()) {
            why = PreviewFault::TooLarge;
            return {};
        }
        // Reads one row at a time straight into the image; output_scanline advances with each
        // call, which ends the loop.
        while (d.info.output_scanline < d.info.output_height) {
            JSAMPROW row = image.scanLine(int(d.info.output_scanline));
            jpeg_read_scanlines(&d.info, &row, 1);
        }
        if (cmyk) {
            // Adobe writes CMYK inverted; one pass turns it into RGB in place.
            const bool inverted = d.info.saw_Adobe_marker;
            for (int y = 0; y < image.height(); ++y) {
                uchar* p = image.scanLine(y);
                for (int x = 0; x < image.width(); ++x, p += 4) {
                    // Uninverted values are flipped first so both kinds reach the same formula:
                    // with inverted c at 255 and k at 128, red becomes 128; the fourth byte is set
                    // to 255 as the unused X channel.
                    int c = p[0], m = p[1], ye = p[2], k = p[3];
                    if (!inverted) {
                        c = 255 - c; m = 255 - m; ye = 255 - ye; k = 255 - k;
                    }
                    p[0] = uchar(c * k / 255);
                    p[1] = uchar(m * k / 255);
                    p[2] = uchar(ye * k / 255);
                    p[3] = 255;
                }
            }
        }
        // Finishing the decompression lets libjpeg read to the end of the data, so an error there
        // still reaches the catch.
        jpeg_finish_decompress(&d.info);
        // Success is recorded only after finishing without error, so a partly decoded image is
        // never returned.
        why = PreviewFault::None;
        return image;
    } catch (const DecodeError& e) {
        // The memory bound stops the decoder where it would need a backing store.
        if (e.code == JERR_NO_BACKING_STORE || e.code == JERR_OUT_OF_MEMORY || e.code == JERR_IMAGE_TOO_BIG)
            why = PreviewFault::TooLarge;
        // Any other decoder error leaves the fault at Undecodable. The decoder is destroyed as the
        // try block unwinds, and the file closes on return.
        return {};
    }
}

}  // namespace lw::gui
