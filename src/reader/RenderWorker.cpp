#include "reader/RenderWorker.h"

#include <utility>

#include <QCoreApplication>
#include <QPdfDocument>

#include "pdfhelper/PdfWork.h"
#include "util/ThreadHandOff.h"

namespace reader {

QEvent::Type CRenderDoneEvent::EventType() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

QEvent::Type CLoadDoneEvent::EventType() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

CRenderWorker::CRenderWorker(QObject* receiver) : m_receiver(receiver), m_thread([this] { Run(); }) {}

CRenderWorker::~CRenderWorker() {
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
        m_jobs.clear();
        m_loadQueued = false;
    }
    m_wake.notify_all();
    m_thread.join();
}

void CRenderWorker::Load(const std::string& path, std::uint64_t loadId) {
    m_owner.Check();
    {
        std::lock_guard lock(m_mutex);
        m_loadPath = path;
        m_loadId = loadId;
        m_loadQueued = true;
    }
    m_wake.notify_all();
}

void CRenderWorker::CancelLoad() {
    m_owner.Check();
    std::lock_guard lock(m_mutex);
    m_loadId = 0;
    m_loadQueued = false;
}

void CRenderWorker::Dispose(std::shared_ptr<QPdfDocument> doc) {
    m_owner.Check();
    if (!doc) return;
    {
        std::lock_guard lock(m_mutex);
        m_disposals.push_back(std::move(doc));
    }
    m_wake.notify_all();
}

void CRenderWorker::SetJobs(std::shared_ptr<QPdfDocument> doc, std::vector<RenderJob> jobs) {
    m_owner.Check();
    {
        std::lock_guard lock(m_mutex);
        m_doc = std::move(doc);
        m_jobs.assign(jobs.begin(), jobs.end());
        m_awaitingJobs = false;
        if (m_busy) {
            // The view asks again for what it has not received; the one being rendered is
            // on its way and would only be rendered twice.
            const RenderJob& now = m_inFlight;
            std::erase_if(m_jobs, [&](const RenderJob& job) {
                return job.page == now.page && job.size == now.size && job.kind == now.kind &&
                       job.epoch == now.epoch;
            });
        }
    }
    m_wake.notify_all();
}

void CRenderWorker::Call(int slot, std::shared_ptr<QPdfDocument> doc, DocCall call, bool afterPages) {
    m_owner.Check();
    if (!doc || !call) return;
    {
        std::lock_guard lock(m_mutex);
        m_calls[slot] = PendingCall{std::move(doc), std::move(call), afterPages};
    }
    m_wake.notify_all();
}

std::map<int, CRenderWorker::PendingCall>::iterator CRenderWorker::DueCall() {
    const bool pageWaiting = m_doc && !m_jobs.empty() && m_jobs.front().kind == RenderKind::kPage;
    for (auto it = m_calls.begin(); it != m_calls.end(); ++it) {
        if (!it->second.afterPages || !pageWaiting) return it;
    }
    return m_calls.end();
}

bool CRenderWorker::DisposalDue() const {
    // Closing a big book takes PDFium several milliseconds: never before the opening of the
    // next one, the view's first look at it, or a page the view waits for.
    const bool pageWaiting = m_doc && !m_jobs.empty() && m_jobs.front().kind == RenderKind::kPage;
    return !m_disposals.empty() && !m_loadQueued && !m_awaitingJobs && !pageWaiting;
}

void CRenderWorker::Clear() {
    m_owner.Check();
    std::lock_guard lock(m_mutex);
    m_awaitingJobs = false;
    m_jobs.clear();
    m_calls.clear();
    m_doc.reset();
}

int CRenderWorker::Pending() const {
    m_owner.Check();
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_jobs.size()) + (m_busy ? 1 : 0) + m_undelivered;
}

void CRenderWorker::Delivered() {
    m_owner.Check();
    std::lock_guard lock(m_mutex);
    if (m_undelivered > 0) --m_undelivered;
}

bool CRenderWorker::Post(QEvent* event) {
    std::lock_guard lock(m_mutex);
    if (m_stop) {
        delete event;
        return false;
    }
    // The receiver is alive: it owns this worker and joins it before it goes.
    MarkHandedOver(event);
    QCoreApplication::postEvent(m_receiver, event);
    return true;
}

void CRenderWorker::Run() {
    for (;;) {
        RenderJob job;
        std::shared_ptr<QPdfDocument> doc;
        std::string loadPath;
        std::uint64_t loadId = 0;
        PendingCall call;
        std::vector<std::shared_ptr<QPdfDocument>> disposals;
        {
            std::unique_lock lock(m_mutex);
            m_busy = false;
            m_wake.wait(lock, [this] {
                return m_stop || m_loadQueued || DisposalDue() || DueCall() != m_calls.end() ||
                       (!m_jobs.empty() && m_doc);
            });
            if (m_stop) {
                disposals.swap(m_disposals);
                lock.unlock();
                return;  // `disposals` closes what was handed over
            }
            if (DisposalDue()) disposals.swap(m_disposals);
            if (m_loadQueued) {
                // Opening comes first: the user waits for it; closing the old one can wait.
                m_loadQueued = false;
                loadPath = m_loadPath;
                loadId = m_loadId;
            } else if (auto due = DueCall(); due != m_calls.end()) {
                call = std::move(due->second);
                m_calls.erase(due);
            } else if (!m_jobs.empty() && m_doc) {
                job = m_jobs.front();
                m_jobs.pop_front();
                doc = m_doc;
                m_busy = true;
                m_inFlight = job;
            }
        }
        if (loadId != 0) RunLoad(loadPath, loadId);
        if (call.call) {
            if (QEvent* answer = call.call(*call.doc)) Post(answer);
            call = PendingCall();
        }
        disposals.clear();  // closes documents nobody holds any more, off the window's thread
        if (!doc) continue;
        RunJob(job, *doc);
        doc.reset();
    }
}

void CRenderWorker::RunJob(const RenderJob& job, QPdfDocument& doc) {
    // The view lays every page out in the first page's shape; a page of another shape
    // is fitted into that slot.
    QImage paper = pdfwork::RenderPaper(doc, job.page, job.size);
    {
        std::lock_guard lock(m_mutex);
        if (m_stop) return;
        ++m_undelivered;
    }
    // The page goes first; its preview, scaled here, after it.
    QImage forPreview = job.previewSize.isEmpty() ? QImage() : paper;
    if (!Post(new CRenderDoneEvent(job, std::move(paper)))) {
        std::lock_guard lock(m_mutex);
        --m_undelivered;
        return;
    }
    if (forPreview.isNull()) return;
    RenderJob preview{job.page, job.previewSize, RenderKind::kPreview, job.previewEpoch, {}, 0};
    {
        std::lock_guard lock(m_mutex);
        if (m_stop) return;
        ++m_undelivered;
    }
    if (!Post(new CRenderDoneEvent(
            preview, forPreview.scaled(job.previewSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)))) {
        std::lock_guard lock(m_mutex);
        --m_undelivered;
    }
}

void CRenderWorker::RunLoad(const std::string& path, std::uint64_t loadId) {
    auto doc = std::make_shared<QPdfDocument>(nullptr);
    int pageCount = 0;
    QSizeF firstPage;
    if (doc->load(QString::fromStdString(path)) == QPdfDocument::Error::None && doc->pageCount() > 0) {
        pageCount = doc->pageCount();
        firstPage = doc->pagePointSize(0);
        // Its last holder may be on any thread; an object bound to none can go from any.
        doc->moveToThread(nullptr);
    } else {
        doc.reset();
    }
    std::shared_ptr<QPdfDocument> unwanted;
    {
        std::lock_guard lock(m_mutex);
        if (m_stop || loadId != m_loadId) {
            unwanted = std::move(doc);  // closed below, outside the lock
        } else {
            m_awaitingJobs = doc != nullptr;
            auto* done = new CLoadDoneEvent(loadId, std::move(doc), pageCount, firstPage);
            MarkHandedOver(done);
            QCoreApplication::postEvent(m_receiver, done);
        }
    }
}

}  // namespace reader
