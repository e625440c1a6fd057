#pragma once

#include <string>

#include "util/ResultCodes.h"

// The program's only log: one short line on stderr for every write that failed, so a
// full disk or a read-only folder never passes unseen. Only a path and the reason are
// written, never the data, so no secret can reach it.
void LogWriteFailure(const std::string& path, const std::string& reason);
// The reason taken from a result code (the system's text for a system error).
void LogWriteFailure(const std::string& path, qv::HResult hr);

// A note that the program dropped or refused something on purpose (a link that came while
// its dialog was busy, a page opening the browser by itself). The text may come from a
// site: control characters are written as "?", so it cannot rewrite the terminal.
void LogNote(const std::string& text);

// The system's text for a result made by HResultFromSystemError; a generic text otherwise.
std::string SystemErrorText(qv::HResult hr);
