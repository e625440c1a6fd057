#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include <QObject>
#include <QSize>

#include "reader/PdfCtrl.h"

class COpeningPictures;

namespace reader {
class CPdfHelperClient;
class CHelperEvent;
class CRenderDoneEvent;
}  // namespace reader

// Makes the opening picture of shelf books before they are first opened: their first
// spread as the view shows it in its first layout, rendered by a PDF helper process of its
// own at a low priority, one book at a time, and kept in the opening pictures as a
// picture of a spread left is. PDFium takes long to read a big book; with this picture
// its first opening looks like every later one. The helper ends once nothing is left to make.
class CPicturesAhead : public QObject {
public:
    struct Hooks {
        // The view's size in pixels and its screen's pixel ratio, as it is now.
        std::function<QSize()> viewSize;
        std::function<qreal()> ratio;
        // False when the book needs none (it has a place kept, or it is open).
        std::function<bool(const std::string& bookId, const std::string& file)> wanted;
    };
    CPicturesAhead(COpeningPictures& pictures, Hooks hooks, QObject* parent = nullptr);
    ~CPicturesAhead() override;

    // Queues a book (a PDF file; anything else is passed over).
    void Add(const std::string& bookId, const std::string& file);
    bool Busy() const { return m_busy || !m_queue.empty(); }

protected:
    bool event(QEvent* event) override;

private:
    struct Job {
        std::string bookId, file;
        qint64 size = -1, modified = 0;  // the file as it was when it was read
    };
    void Next();
    void OnHelperEvent(const reader::CHelperEvent& event);
    void OnRendered(const reader::CRenderDoneEvent& done);
    // The file as it is now: size and time of its last change.
    static bool Stamp(const std::string& file, qint64& size, qint64& modified);

    COpeningPictures& m_pictures;
    Hooks m_hooks;
    std::deque<Job> m_queue;
    Job m_job;
    bool m_busy = false;
    std::uint64_t m_jobId = 0;  // names the helper's document, new for every book
    QSize m_view;
    qreal m_ratio = 1;
    CPdfCtrl::FirstSpread m_spread;
    std::unique_ptr<reader::CPdfHelperClient> m_helper;
};
