// The reader's PDF helper: a process with its own PDFium, and so its own lock, that does
// the reader's slow background work (reading the outline, rendering previews and
// thumbnails) on its own copy of the book, so the view's renders never wait behind it.
// It speaks the frames of HelperProtocol.h on its standard input and output and ends
// as soon as its input ends (the reader closed it, or died).
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QPdfDocument>

#include "pdfhelper/HelperProtocol.h"
#include "pdfhelper/OutlineWatch.h"
#include "pdfhelper/PdfWork.h"

namespace {

using helperproto::Type;

struct Wanted {
    std::mutex mutex;
    std::condition_variable wake;
    bool openQueued = false;
    std::uint64_t openId = 0;
    QString openPath;
    std::uint64_t docId = 0;  // the document held, or the one being opened
    bool outline = false;
    std::deque<helperproto::PreviewJob> previews;
};

void Send(const QByteArray& frame) {
    if (std::fwrite(frame.constData(), 1, static_cast<std::size_t>(frame.size()), stdout) !=
            static_cast<std::size_t>(frame.size()) ||
        std::fflush(stdout) != 0) {
        std::_Exit(0);  // the reader is gone
    }
}

// Runs on its own thread: takes every request as it comes, so the reader never waits to
// write, and ends the process the moment the input ends, even amid a long PDFium call.
void ReadRequests(Wanted& wanted) {
    helperproto::Frame frame;
    const helperproto::ReadSome read = [](void* buffer, std::size_t size) {
        return std::fread(buffer, 1, size, stdin);
    };
    while (helperproto::ReadFrame(read, frame)) {
        std::uint64_t docId = 0;
        std::lock_guard lock(wanted.mutex);
        switch (frame.type) {
            case Type::kOpen: {
                QString path;
                if (!helperproto::ParseOpen(frame.payload, docId, path)) std::_Exit(2);
                wanted.openQueued = true;
                wanted.openId = wanted.docId = docId;
                wanted.openPath = path;
                wanted.outline = false;
                wanted.previews.clear();
                break;
            }
            case Type::kOutline:
                if (!helperproto::ParseDocId(frame.payload, docId)) std::_Exit(2);
                if (docId == wanted.docId) wanted.outline = true;
                break;
            case Type::kPreviews: {
                std::vector<helperproto::PreviewJob> jobs;
                if (!helperproto::ParsePreviews(frame.payload, docId, jobs)) std::_Exit(2);
                if (docId == wanted.docId) wanted.previews.assign(jobs.begin(), jobs.end());
                break;
            }
            default:
                std::_Exit(2);  // not our reader
        }
        wanted.wake.notify_all();
    }
    std::_Exit(0);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // The bookmark model warns once for every entry it cannot place, and a crafted outline
    // has millions of them.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.pdf.bookmarks.warning=false"));
    Wanted wanted;
    COutlineWatch watch;
    std::thread(ReadRequests, std::ref(wanted)).detach();  // it ends the process
    std::unique_ptr<QPdfDocument> doc;
    std::uint64_t docId = 0;
    int pages = 0;
    for (;;) {
        QString openPath;
        bool open = false, outline = false;
        helperproto::PreviewJob preview;
        {
            std::unique_lock lock(wanted.mutex);
            wanted.wake.wait(lock,
                             [&] { return wanted.openQueued || wanted.outline || !wanted.previews.empty(); });
            if (wanted.openQueued) {
                wanted.openQueued = false;
                open = true;
                openPath = wanted.openPath;
                docId = wanted.openId;
            } else if (wanted.outline) {
                // Asked for when the contents are shown: the reader is waiting for it.
                wanted.outline = false;
                outline = true;
            } else {
                preview = wanted.previews.front();
                wanted.previews.pop_front();
            }
        }
        if (open) {
            doc.reset();
            auto next = std::make_unique<QPdfDocument>(nullptr);
            pages = 0;
            QSizeF firstPage;
            // An empty path only lets go of the book held.
            if (!openPath.isEmpty() && next->load(openPath) == QPdfDocument::Error::None &&
                next->pageCount() > 0) {
                pages = next->pageCount();
                firstPage = next->pagePointSize(0);
                doc = std::move(next);
            }
            Send(helperproto::Opened(docId, pages, firstPage));
            if (!doc) {
                std::lock_guard lock(wanted.mutex);
                if (wanted.docId == docId) {
                    wanted.outline = false;
                    wanted.previews.clear();
                }
            }
        } else if (outline) {
            if (doc) {
                watch.Arm();
                const std::vector<pdfwork::OutlineEntry> entries = pdfwork::ReadOutline(*doc);
                watch.Disarm();
                Send(helperproto::OutlineOf(docId, entries));
            }
        } else if (doc && preview.page < pages) {
            Send(helperproto::Preview(docId, preview.page, preview.size,
                                      pdfwork::RenderPaper(*doc, preview.page, preview.size)));
        }
    }
}
