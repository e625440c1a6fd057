/*
 * Creates a hidden window whose messages go to a stored handler. The constructor passes this
 * through CreateWindowExW, so the static procedure can keep it in the window's user data from
 * WM_NCCREATE on. The destructor clears that pointer before destroying the window, so messages
 * sent during destruction skip the object.
 */
#include "platform/win/MessageWindow.h"

namespace qv::platform::win {

CMessageWindow::CMessageWindow(const wchar_t* className, bool hearsBroadcasts, Handler handler)
    : m_handler(std::move(handler)) {
    const HINSTANCE module = ::GetModuleHandleW(nullptr);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = &CMessageWindow::Proc;
    wc.hInstance = module;
    wc.lpszClassName = className;
    // A second window of the class finds it registered already: that is fine.
    ::RegisterClassExW(&wc);
    m_hwnd = ::CreateWindowExW(0, className, L"", WS_POPUP, 0, 0, 0, 0,
                               hearsBroadcasts ? nullptr : HWND_MESSAGE, nullptr, module, this);
}

CMessageWindow::~CMessageWindow() {
    if (m_hwnd) {
        ::SetWindowLongPtrW(m_hwnd, GWLP_USERDATA, 0);
        ::DestroyWindow(m_hwnd);
    }
}

LRESULT CALLBACK CMessageWindow::Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<CMessageWindow*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    LRESULT result = 0;
    // With no handler, or a handler that returns false, the message goes to default processing.
    if (self && self->m_handler && self->m_handler(msg, wParam, lParam, result)) return result;
    return ::DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace qv::platform::win
