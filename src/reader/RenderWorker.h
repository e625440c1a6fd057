#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <QEvent>
#include <QImage>
#include <QSize>
#include <QSizeF>

#include "util/ThreadAffinity.h"

class QObject;
class QPdfDocument;

namespace reader {

// A page at the view's size, or a small picture of it (the preview shown while the page
// itself is not rendered yet, and the thumbnail).
enum class RenderKind { kPage, kPreview };

struct RenderJob {
    int page = 0;
    QSize size;  // device pixels
    RenderKind kind = RenderKind::kPage;
    std::uint64_t epoch = 0;  // handed back with the result: the owner drops outdated ones
    // For a page: also hand back, right after it, a copy scaled down to this size as a
    // preview of `previewEpoch` (a page costs PDFium about as much at any size, scaling
    // its image costs little).
    QSize previewSize;
    std::uint64_t previewEpoch = 0;
};

// Delivered to the receiver on its own thread for every finished job.
class CRenderDoneEvent : public QEvent {
public:
    static QEvent::Type EventType();
    CRenderDoneEvent(const RenderJob& job, QImage image, bool fromHelper = false)
        : QEvent(EventType()),
          epoch(job.epoch),
          page(job.page),
          size(job.size),
          kind(job.kind),
          fromHelper(fromHelper),
          image(std::move(image)) {}
    const std::uint64_t epoch;
    const int page;
    const QSize size;
    const RenderKind kind;
    const bool fromHelper;  // rendered by the PDF helper process, not by the worker
    const QImage image;     // null when rendering failed
};

// Delivered to the receiver on its own thread when a document asked for with Load has
// been opened, or could not be (`doc` null).
class CLoadDoneEvent : public QEvent {
public:
    static QEvent::Type EventType();
    CLoadDoneEvent(std::uint64_t loadId, std::shared_ptr<QPdfDocument> doc, int pageCount, QSizeF firstPage)
        : QEvent(EventType()),
          loadId(loadId),
          doc(std::move(doc)),
          pageCount(pageCount),
          firstPage(firstPage) {}
    const std::uint64_t loadId;
    std::shared_ptr<QPdfDocument> doc;
    const int pageCount;
    const QSizeF firstPage;  // points; empty when PDFium gave none
};

// The one thread that opens, renders and closes documents. PDFium serialises every call
// behind one global lock, so more threads would only queue up behind it, and a window
// that called it could wait for a whole page render: the window's thread never opens or
// closes a document itself. The owner replaces the whole render queue whenever what is
// on screen changes, most wanted page first; jobs of an older epoch (another document or
// zoom) are dropped. A load comes before anything else, then calls (short questions
// such as a text selection), then renders. The destructor stops and joins.
class CRenderWorker {
public:
    explicit CRenderWorker(QObject* receiver);
    ~CRenderWorker();
    CRenderWorker(const CRenderWorker&) = delete;
    CRenderWorker& operator=(const CRenderWorker&) = delete;

    // Opens `path`; the outcome arrives as a CLoadDoneEvent carrying `loadId`. A load not
    // started yet is replaced by the next one.
    void Load(const std::string& path, std::uint64_t loadId);
    // The load asked for last is no longer wanted: its document is closed here if it
    // still arrives.
    void CancelLoad();
    // Closes the document on this thread once nobody else holds it, when no opening or
    // page render waits.
    void Dispose(std::shared_ptr<QPdfDocument> doc);

    // Replaces the queue, less the job being rendered now if it is asked for again. `doc`
    // is kept alive by the worker while it renders from it.
    void SetJobs(std::shared_ptr<QPdfDocument> doc, std::vector<RenderJob> jobs);
    // Runs `call` with `doc` on the worker and posts the event it returns (if any) to the
    // receiver: before the next render, or, when `afterPages`, once no page is waiting
    // (before previews). A call not started yet is replaced by the next one of the same
    // `slot`, so a fast series (a selection dragged) costs only its last.
    using DocCall = std::function<QEvent*(QPdfDocument& doc)>;
    void Call(int slot, std::shared_ptr<QPdfDocument> doc, DocCall call, bool afterPages = false);
    void Clear();
    // Jobs waiting, the one being rendered and results not yet handled.
    int Pending() const;
    // The receiver calls this for every CRenderDoneEvent it handles.
    void Delivered();

private:
    struct PendingCall {
        std::shared_ptr<QPdfDocument> doc;
        DocCall call;
        bool afterPages = false;
    };
    // The next call due now (m_mutex held); end() when none.
    std::map<int, PendingCall>::iterator DueCall();
    bool DisposalDue() const;
    void Run();
    void RunLoad(const std::string& path, std::uint64_t loadId);
    void RunJob(const RenderJob& job, QPdfDocument& doc);
    // Posts `event` unless the worker is stopping; true when posted.
    bool Post(QEvent* event);

    CThreadAffinity m_owner{"CRenderWorker"};  // its owner calls it from the thread that made it
    QObject* m_receiver;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<RenderJob> m_jobs;
    std::shared_ptr<QPdfDocument> m_doc;
    std::map<int, PendingCall> m_calls;
    std::string m_loadPath;
    std::uint64_t m_loadId = 0;  // the load wanted; 0 = none
    bool m_loadQueued = false;
    std::vector<std::shared_ptr<QPdfDocument>> m_disposals;
    bool m_awaitingJobs = false;  // a document was opened and the view has not asked for pages yet
    bool m_busy = false;
    RenderJob m_inFlight;  // while m_busy
    int m_undelivered = 0;
    bool m_stop = false;
    std::thread m_thread;
};

}  // namespace reader
