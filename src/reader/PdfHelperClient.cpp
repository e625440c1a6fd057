/*
 * Runs the PDF helper process and carries its answers back to the receiver as posted Qt events.
 * Start launches the program that Program finds, along with one answer thread per launch, tagged
 * with a generation count. ReadAnswers turns each frame into an event, stops at the end of the
 * stream or at the first frame it cannot use, and then posts kGone. Destruction first sets
 * m_stopping under the post mutex so later events are dropped, then stops the process and joins
 * the thread.
 */
#include "reader/PdfHelperClient.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "platform/HelperProcess.h"
#include "reader/DocQueries.h"
#include "reader/RenderWorker.h"
#include "util/ThreadHandOff.h"

namespace reader {

namespace {
// Looked for directly beside the executable, then under ../libexec/quorvia/.
const char kProgramName[] = "quorvia-pdf-helper";

// Function-local statics: one override is shared by every client, read and written only under this
// mutex.
std::mutex& ProgramMutex() {
    static std::mutex mutex;
    return mutex;
}
std::string& ProgramOverride() {
    static std::string path;
    return path;
}
}  // namespace

QEvent::Type CHelperEvent::EventType() {
    // Registered on the first call only; every later call returns the same type.
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

CPdfHelperClient::CPdfHelperClient(QObject* receiver) : m_receiver(receiver) {}

CPdfHelperClient::~CPdfHelperClient() {
    {
        // Set before StopHelper joins the answer thread, so that thread's final kGone post is
        // deleted rather than posted.
        std::lock_guard lock(m_postMutex);
        m_stopping = true;
    }
    StopHelper();
}

void CPdfHelperClient::SetProgram(const std::string& path) {
    std::lock_guard lock(ProgramMutex());
    ProgramOverride() = path;
}

std::string CPdfHelperClient::Program() {
    {
        std::lock_guard lock(ProgramMutex());
        if (!ProgramOverride().empty()) return ProgramOverride();
    }
    const QString exeDir = QCoreApplication::applicationDirPath();
    const QString beside = QDir(exeDir).filePath(kProgramName);
    if (QFileInfo(beside).isExecutable()) return beside.toStdString();
    return QDir::cleanPath(exeDir + "/../libexec/quorvia/" + kProgramName).toStdString();
}

void CPdfHelperClient::StopHelper() {
    // The process is freed only after the join, because the answer thread reads through a raw
    // pointer to it.
    if (m_process) m_process->Stop();
    if (m_reader.joinable()) m_reader.join();
    m_process.reset();  // reaps it
}

bool CPdfHelperClient::Start(bool background) {
    // A helper that is known to be gone is replaced: its old answer thread is joined inside
    // StopHelper before the new start.
    if (m_process && !m_gone) return true;
    StopHelper();
    auto process = std::make_unique<CHelperProcess>();
    if (!process->Start(Program(), {}, background)) return false;
    m_process = std::move(process);
    m_gone = false;
    // Incremented before the thread starts, so every event that thread posts carries the value
    // Generation now returns.
    const std::uint64_t generation = ++m_generation;
    m_reader = std::thread([this, generation] { ReadAnswers(generation); });
    return true;
}

bool CPdfHelperClient::Running() const { return m_process && !m_gone; }

int CPdfHelperClient::Pid() const { return Running() ? m_process->Pid() : 0; }

void CPdfHelperClient::Send(const QByteArray& frame) {
    // A helper that died is heard of by the answer thread, which then says kGone.
    if (Running()) m_process->Send(frame.constData(), static_cast<std::size_t>(frame.size()));
}

void CPdfHelperClient::Open(std::uint64_t docId, const std::string& path) {
    Send(helperproto::Open(docId, QString::fromStdString(path)));
}

void CPdfHelperClient::AskOutline(std::uint64_t docId) { Send(helperproto::AskOutline(docId)); }

void CPdfHelperClient::AskPreviews(std::uint64_t docId, const std::vector<helperproto::PreviewJob>& jobs) {
    Send(helperproto::AskPreviews(docId, jobs));
}

void CPdfHelperClient::Post(QEvent* event) {
    // The m_stopping check and postEvent happen under one lock, so neither can interleave with the
    // destructor setting m_stopping.
    std::lock_guard lock(m_postMutex);
    if (m_stopping) {
        delete event;
        return;
    }
    // The receiver is alive: it owns this client, which joins this thread before it goes.
    MarkHandedOver(event);
    QCoreApplication::postEvent(m_receiver, event);
}

void CPdfHelperClient::ReadAnswers(std::uint64_t generation) {
    // Captured once: StopHelper keeps this process alive until the thread has been joined.
    CHelperProcess* process = m_process.get();
    const helperproto::ReadSome read = [process](void* buffer, std::size_t size) {
        return process->Receive(buffer, size);
    };
    helperproto::Frame frame;
    while (helperproto::ReadFrame(read, frame)) {
        std::uint64_t docId = 0;
        bool ok = false;
        switch (frame.type) {
            case helperproto::Type::kOpened: {
                int pages = 0;
                QSizeF firstPage;
                ok = helperproto::ParseOpened(frame.payload, docId, pages, firstPage);
                if (ok)
                    Post(new CHelperEvent(CHelperEvent::What::kOpened, generation, docId, pages, firstPage));
                break;
            }
            case helperproto::Type::kOutlineOf: {
                std::vector<OutlineEntry> entries;
                ok = helperproto::ParseOutlineOf(frame.payload, docId, entries);
                if (ok) Post(new COutlineEvent(docId, std::move(entries)));
                break;
            }
            case helperproto::Type::kPreview: {
                int page = 0;
                QSize size;
                QImage image;
                ok = helperproto::ParsePreview(frame.payload, docId, page, size, image);
                if (ok) {
                    RenderJob job{page, size, RenderKind::kPreview, docId, {}, 0};
                    Post(new CRenderDoneEvent(job, std::move(image), /*fromHelper=*/true));
                }
                break;
            }
            // An unknown frame type leaves ok false, so it also ends reading.
            default:
                break;
        }
        if (!ok) break;  // a helper that says nonsense is as good as gone
    }
    // Set before kGone is posted, so Running is already false when the receiver handles that
    // event.
    m_gone = true;
    // Whatever it was doing is now the view's to do.
    Post(new CHelperEvent(CHelperEvent::What::kGone, generation, 0, 0));
}

}  // namespace reader
