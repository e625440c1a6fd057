#pragma once

class CLibrary;

// Has `library` tell the user, once per streak of failed saves, which file could not
// be saved and why. The box comes up after the operation that saved has returned (a
// modal loop in the middle of a record change would let timers re-enter the library);
// ShowPendingSaveFailureNotices shows one still waiting when no event loop runs any more.
void InstallLibrarySaveFailureNotice(CLibrary& library);
void ShowPendingSaveFailureNotices();
