#pragma once

#include <QColor>

// The program's palette and the shared control styles.
namespace kx {
inline const QColor kAccent{0x3E, 0xB4, 0xE5};     // label text, combo accent
inline const QColor kLightBack{0xDF, 0xF5, 0xFB};  // even rows, light fills
inline const QColor kHoverBack{0xAC, 0xDD, 0xF2};  // edit border, hover fills
inline const QColor kEditBorder{0xAC, 0xDD, 0xF2};
inline const QColor kFrame{0xB4, 0xDC, 0xFF};      // frames
inline const QColor kLabelBack{0xF0, 0xF9, 0xFF};  // shared label and check back
inline const QColor kCheckText{0x25, 0x57, 0x84};
inline const QColor kWindowBack{0xF0, 0xF9, 0xFF};
}  // namespace kx
