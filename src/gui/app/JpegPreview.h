#pragma once

#include <QImage>
#include <QSize>
#include <string>

namespace lw::gui {

// Decodes a JPEG file for a preview of the given size in device pixels. libjpeg-turbo's DCT
// scaling picks the smallest scale (1/8 to 1/1) that still covers the size, so a large photo
// is never decoded at full size. A file that cannot be decoded gives a null image.
QImage DecodePreview(const std::string& path, QSize target);

// The scale numerator (over 8) that DecodePreview uses for a picture of a size.
int PreviewScale(QSize picture, QSize target);

}  // namespace lw::gui
