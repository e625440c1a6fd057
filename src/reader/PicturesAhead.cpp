#include "reader/PicturesAhead.h"

#include <algorithm>

#include <QDateTime>
#include <QFileInfo>

#include "reader/OpeningPictures.h"
#include "reader/PdfHelperClient.h"
#include "reader/RenderWorker.h"
#include "util/ThreadHandOff.h"

using reader::CHelperEvent;
using reader::CRenderDoneEvent;

CPicturesAhead::CPicturesAhead(COpeningPictures& pictures, Hooks hooks, QObject* parent)
    : QObject(parent), m_pictures(pictures), m_hooks(std::move(hooks)) {}

CPicturesAhead::~CPicturesAhead() = default;

bool CPicturesAhead::Stamp(const std::string& file, qint64& size, qint64& modified) {
    const QFileInfo info(QString::fromStdString(file));
    if (!info.isFile()) return false;
    size = info.size();
    modified = info.lastModified().toMSecsSinceEpoch();
    return true;
}

void CPicturesAhead::Add(const std::string& bookId, const std::string& file) {
    if (bookId.empty() || !QString::fromStdString(file).endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        return;
    const auto same = [&](const Job& job) { return job.bookId == bookId && job.file == file; };
    if ((m_busy && same(m_job)) || std::any_of(m_queue.begin(), m_queue.end(), same)) return;
    m_queue.push_back({bookId, file});
    if (!m_busy) Next();
}

void CPicturesAhead::Next() {
    m_busy = false;
    while (!m_queue.empty()) {
        Job job = std::move(m_queue.front());
        m_queue.pop_front();
        if (!Stamp(job.file, job.size, job.modified) || !m_hooks.wanted(job.bookId, job.file) ||
            !m_pictures.Find(job.bookId, job.file).isNull()) {
            continue;
        }
        if (!m_helper) m_helper = std::make_unique<reader::CPdfHelperClient>(this);
        if (!m_helper->Start(/*background=*/true)) {
            // No helper, no pictures: the books open as they would without them.
            m_queue.clear();
            break;
        }
        m_job = std::move(job);
        m_busy = true;
        m_helper->Open(++m_jobId, m_job.file);
        return;
    }
    m_helper.reset();  // nothing left to make: the process ends
}

bool CPicturesAhead::event(QEvent* event) {
    MarkTakenOver(event);  // posted by the helper's answer thread
    if (event->type() == CHelperEvent::EventType()) {
        OnHelperEvent(*static_cast<CHelperEvent*>(event));
        return true;
    }
    if (event->type() == CRenderDoneEvent::EventType()) {
        OnRendered(*static_cast<CRenderDoneEvent*>(event));
        return true;
    }
    return QObject::event(event);
}

void CPicturesAhead::OnHelperEvent(const CHelperEvent& event) {
    if (!m_busy || !m_helper || event.generation != m_helper->Generation()) return;
    if (event.what == CHelperEvent::What::kGone) {
        Next();  // that book goes without; the next one starts a new helper
        return;
    }
    if (event.docId != m_jobId) return;
    if (event.pageCount <= 0) {
        Next();
        return;
    }
    // The size the view has when the picture is made; a view of another size shows it
    // fitted, as it does the picture of a spread left.
    m_view = m_hooks.viewSize();
    m_ratio = m_hooks.ratio();
    if (m_view.width() <= 0 || m_view.height() <= 0) {
        Next();
        return;
    }
    m_spread = CPdfCtrl::FirstSpreadOf(m_view, m_ratio, event.firstPage, event.pageCount);
    m_helper->AskPreviews(m_jobId, {{0, m_spread.renderSize}});
}

void CPicturesAhead::OnRendered(const CRenderDoneEvent& done) {
    if (!m_busy || done.epoch != m_jobId || done.page != 0) return;
    qint64 size = -1, modified = 0;
    // A book changed while it was read, opened meanwhile or given a picture of its own
    // since gets none from here.
    if (!done.image.isNull() && Stamp(m_job.file, size, modified) && size == m_job.size &&
        modified == m_job.modified && m_hooks.wanted(m_job.bookId, m_job.file) &&
        m_pictures.Find(m_job.bookId, m_job.file).isNull()) {
        m_pictures.Store(m_job.bookId, m_job.file,
                         CPdfCtrl::FirstSpreadPicture(m_view, m_ratio, m_spread, done.image));
    }
    Next();
}
