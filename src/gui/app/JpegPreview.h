#pragma once

#include <QImage>
#include <QSize>
#include <string>

namespace lw::gui {

// Decodes a JPEG file for a preview of the given size in device pixels. libjpeg-turbo's DCT
// scaling picks the smallest scale (1/8 to 1/1) that still covers the size, so a large photo
// is never decoded at full size. A file that cannot be decoded gives a null image, and so
// does a picture beyond the decoder's bounds (kMaxPreviewPixels, kMaxPreviewMemory): a few
// kilobytes can claim a size whose decoding would take gigabytes.
// Why there is no preview: the file does not decode, or the picture is beyond those bounds.
enum class PreviewFault { None, Undecodable, TooLarge };
QImage DecodePreview(const std::string& path, QSize target, PreviewFault* fault = nullptr);

// Larger than the largest camera pictures (about 150 megapixels).
constexpr long long kMaxPreviewPixels = 250'000'000;
// What libjpeg may allocate for one preview; a progressive picture keeps all its coefficients
// (2 bytes a sample), so 24 megapixels need about 72 MB.
constexpr long kMaxPreviewMemory = 512L * 1024 * 1024;

// The scale numerator (over 8) that DecodePreview uses for a picture of a size.
int PreviewScale(QSize picture, QSize target);

}  // namespace lw::gui
