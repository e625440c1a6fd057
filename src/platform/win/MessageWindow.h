#pragma once

#include <functional>

#include "platform/win/Win32.h"

namespace qv::platform::win {

// A hidden window of the thread that makes it, so that work from other threads reaches
// that thread through its message loop (Qt's loop runs the same loop). Top-level, not
// message-only, when it must also hear broadcasts such as WM_QUERYENDSESSION.
class CMessageWindow {
public:
    using Handler = std::function<bool(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)>;

    CMessageWindow(const wchar_t* className, bool hearsBroadcasts, Handler handler);
    ~CMessageWindow();
    CMessageWindow(const CMessageWindow&) = delete;
    CMessageWindow& operator=(const CMessageWindow&) = delete;

    HWND Handle() const { return m_hwnd; }

private:
    static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

    Handler m_handler;
    HWND m_hwnd = nullptr;
};

}  // namespace qv::platform::win
