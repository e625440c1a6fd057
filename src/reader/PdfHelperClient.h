#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <QEvent>
#include <QSizeF>

#include "pdfhelper/HelperProtocol.h"

class CHelperProcess;
class QObject;

namespace reader {

// The helper opened a document (`pageCount` > 0), could not (0), or is gone.
class CHelperEvent : public QEvent {
public:
    enum class What { kOpened, kGone };
    static QEvent::Type EventType();
    CHelperEvent(What what, std::uint64_t generation, std::uint64_t docId, int pageCount,
                 QSizeF firstPage = {})
        : QEvent(EventType()),
          what(what),
          generation(generation),
          docId(docId),
          pageCount(pageCount),
          firstPage(firstPage) {}
    const What what;
    const std::uint64_t generation;  // of the helper process that said it
    const std::uint64_t docId;
    const int pageCount;
    const QSizeF firstPage;  // in points; empty when unknown
};

// The view's side of the PDF helper process (quorvia-pdf-helper): a second PDFium, with
// its own lock, that reads the outline and renders previews while the view's own worker
// renders pages. Requests go out at once; a thread of ours reads the answers and posts
// them to the receiver: a COutlineEvent, a CRenderDoneEvent of kind kPreview (epoch =
// the document's id) or a CHelperEvent. When the helper cannot be started or dies, the
// receiver hears kGone and does the work itself, as it would without a helper.
class CPdfHelperClient {
public:
    explicit CPdfHelperClient(QObject* receiver);
    ~CPdfHelperClient();
    CPdfHelperClient(const CPdfHelperClient&) = delete;
    CPdfHelperClient& operator=(const CPdfHelperClient&) = delete;

    // The helper program: the one set here (tests), else quorvia-pdf-helper beside the
    // executable, else in ../libexec/quorvia/ of it (the installed layout).
    static void SetProgram(const std::string& path);
    static std::string Program();

    // Starts a helper unless one is running: false when it cannot be started. A
    // background one runs at a low priority.
    bool Start(bool background = false);
    bool Running() const;
    // Counts the helpers started: an event of an older one is stale.
    std::uint64_t Generation() const { return m_generation; }
    // The running helper's process id (0 when none), for tests that end it.
    int Pid() const;

    void Open(std::uint64_t docId, const std::string& path);
    void AskOutline(std::uint64_t docId);
    void AskPreviews(std::uint64_t docId, const std::vector<helperproto::PreviewJob>& jobs);

private:
    void Send(const QByteArray& frame);
    void ReadAnswers(std::uint64_t generation);
    void Post(QEvent* event);
    void StopHelper();

    QObject* m_receiver;
    std::unique_ptr<CHelperProcess> m_process;
    std::thread m_reader;
    std::atomic<bool> m_gone{false};
    std::uint64_t m_generation = 0;
    std::mutex m_postMutex;
    bool m_stopping = false;
};

}  // namespace reader
