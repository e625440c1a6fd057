// The view's use of the PDF helper process: when it starts, what it is given, and the
// worker taking over whatever it cannot do.
#include "reader/PdfCtrl.h"
#include "reader/PdfHelperClient.h"

void CPdfCtrl::SetHelperEnabled(bool enabled) {
    m_helperEnabled = enabled;
    if (!enabled && m_helperState != HelperState::kFailed) {
        HelperFailed();
    } else if (enabled && m_helperState == HelperState::kFailed) {
        m_helperState = HelperState::kIdle;
        ScheduleRenders();
    }
}

int CPdfCtrl::HelperPid() const { return m_helper->Pid(); }

void CPdfCtrl::StartHelper() {
    if (!m_doc || m_helperState != HelperState::kIdle) return;
    if (!m_helper->Start()) {
        HelperFailed();
        return;
    }
    m_helperGeneration = m_helper->Generation();
    m_helperState = HelperState::kOpening;
    // What is asked for before it has opened the book waits there behind the opening.
    m_helper->Open(m_docId, m_path);
    ScheduleRenders();
}

void CPdfCtrl::HelperFailed() {
    m_helperState = HelperState::kFailed;
    m_helperWanted.clear();
    m_helperOutstanding = 0;
    if (!m_doc) return;
    // The previews it was asked for are rendered here instead; an outline it was reading
    // may be what ended it, and is not read again.
    if (m_outlineAsked && !m_outlineKnown) OutlineNotRead();
    ScheduleRenders();
}

void CPdfCtrl::OnHelperEvent(const reader::CHelperEvent& event) {
    if (event.generation != m_helperGeneration) return;  // a helper ended before
    if (m_helperState != HelperState::kOpening && m_helperState != HelperState::kReady) return;
    if (event.what == reader::CHelperEvent::What::kGone) {
        HelperFailed();
        return;
    }
    if (event.docId != m_docId) return;
    // A file it cannot open, or that is no longer the one the view shows (replaced
    // since), is the worker's to serve.
    if (event.pageCount != m_pageCount) {
        HelperFailed();
        return;
    }
    m_helperState = HelperState::kReady;
}
