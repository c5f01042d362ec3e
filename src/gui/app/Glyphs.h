#pragma once

#include <QIcon>

namespace lw::gui {

// The program's pictures, drawn at every size Qt asks for so they stay crisp at any scale.
QIcon FrenchFlag();
QIcon EnglishFlag();
QIcon HidePicture();  // closed padlock
QIcon ShowPicture();  // open eye
QIcon ProgramIcon();  // a lantern

}  // namespace lw::gui
