#pragma once

// Dialog ids of the reader's two windows; their tables are registered on first use.
inline constexpr int IDD_READWINDOW = 106;
inline constexpr int IDD_SETINTERVAL = 138;

// Private messages the reader answers.
inline constexpr unsigned kMsgIntervalConfirmed = 0x403;  // qv::Msg::User + 3, from the interval popup
inline constexpr unsigned kMsgReaderWheel =
    0x404;  // qv::Msg::User + 4, wParam the wheel delta (signed 16 bits)

// Registers templates 106 and 138 (once); returns its argument so that it can run
// inside a base-class initialiser.
int RegisterReaderTemplates(int id);
