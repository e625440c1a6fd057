#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <QEvent>
#include <QImage>
#include <QSize>

class QObject;
class QPdfDocument;

namespace reader {

struct RenderJob {
    int page = 0;
    QSize size;  // device pixels
};

// Delivered to the receiver on its own thread for every finished job.
class CRenderDoneEvent : public QEvent {
public:
    static QEvent::Type EventType();
    CRenderDoneEvent(std::uint64_t epoch, int page, QSize size, QImage image)
        : QEvent(EventType()), epoch(epoch), page(page), size(size), image(std::move(image)) {}
    const std::uint64_t epoch;
    const int page;
    const QSize size;
    const QImage image;  // null when rendering failed
};

// The one thread that renders pages. PDFium serialises every call behind one global
// lock, so more threads would only queue up behind it. The owner replaces the whole
// queue whenever what is on screen changes, most wanted page first; jobs of an older
// epoch (another document or zoom) are dropped. The destructor stops and joins.
class CRenderWorker {
public:
    explicit CRenderWorker(QObject* receiver);
    ~CRenderWorker();
    CRenderWorker(const CRenderWorker&) = delete;
    CRenderWorker& operator=(const CRenderWorker&) = delete;

    // Replaces the queue. `doc` is kept alive by the worker while it renders from it.
    void SetJobs(std::shared_ptr<QPdfDocument> doc, std::uint64_t epoch, std::vector<RenderJob> jobs);
    void Clear();
    // Jobs waiting, the one being rendered and results not yet handled.
    int Pending() const;
    // The receiver calls this for every CRenderDoneEvent it handles.
    void Delivered();

private:
    void Run();

    QObject* m_receiver;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<RenderJob> m_jobs;
    std::shared_ptr<QPdfDocument> m_doc;
    std::uint64_t m_epoch = 0;
    bool m_busy = false;
    int m_undelivered = 0;
    bool m_stop = false;
    std::thread m_thread;
};

}  // namespace reader
