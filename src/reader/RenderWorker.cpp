#include "reader/RenderWorker.h"

#include <utility>

#include <QCoreApplication>
#include <QPainter>
#include <QPdfDocument>

namespace reader {

QEvent::Type CRenderDoneEvent::EventType() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

CRenderWorker::CRenderWorker(QObject* receiver) : m_receiver(receiver), m_thread([this] { Run(); }) {}

CRenderWorker::~CRenderWorker() {
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
        m_jobs.clear();
    }
    m_wake.notify_all();
    m_thread.join();
}

void CRenderWorker::SetJobs(std::shared_ptr<QPdfDocument> doc, std::uint64_t epoch,
                            std::vector<RenderJob> jobs) {
    {
        std::lock_guard lock(m_mutex);
        m_doc = std::move(doc);
        m_epoch = epoch;
        m_jobs.assign(jobs.begin(), jobs.end());
    }
    m_wake.notify_all();
}

void CRenderWorker::Clear() {
    std::lock_guard lock(m_mutex);
    m_jobs.clear();
    m_doc.reset();
}

int CRenderWorker::Pending() const {
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_jobs.size()) + (m_busy ? 1 : 0);
}

void CRenderWorker::Run() {
    for (;;) {
        RenderJob job;
        std::shared_ptr<QPdfDocument> doc;
        std::uint64_t epoch = 0;
        {
            std::unique_lock lock(m_mutex);
            m_busy = false;
            m_wake.wait(lock, [this] { return m_stop || (!m_jobs.empty() && m_doc); });
            if (m_stop) return;
            job = m_jobs.front();
            m_jobs.pop_front();
            doc = m_doc;
            epoch = m_epoch;
            m_busy = true;
        }
        // The view lays every page out in the first page's shape; a page of another
        // shape is fitted into that slot, centred, keeping its own proportions.
        const QSizeF points = doc->pagePointSize(job.page);
        QSize fitted = job.size;
        if (points.width() > 0 && points.height() > 0) {
            fitted = points.scaled(QSizeF(job.size), Qt::KeepAspectRatio).toSize().expandedTo(QSize(1, 1));
        }
        QImage rendered = doc->render(job.page, fitted);
        QImage paper;
        if (!rendered.isNull()) {
            // PDFium leaves the paper transparent; flatten onto white once here so
            // that painting is a plain opaque copy.
            paper = QImage(job.size, QImage::Format_RGB32);
            paper.fill(Qt::white);
            QPainter p(&paper);
            p.drawImage((job.size.width() - fitted.width()) / 2, (job.size.height() - fitted.height()) / 2,
                        rendered);
        }
        doc.reset();
        {
            std::lock_guard lock(m_mutex);
            if (m_stop) return;
            // The receiver is alive: it owns this worker and joins it before it goes.
            QCoreApplication::postEvent(m_receiver,
                                        new CRenderDoneEvent(epoch, job.page, job.size, std::move(paper)));
        }
    }
}

}  // namespace reader
