#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QSizeF>
#include <QString>

#include "pdfhelper/PdfWork.h"

// What the reader and its PDF helper process say to each other over the helper's
// standard input and output: frames of a type, a length and a payload, numbers in
// little-endian order. Every request and answer names the document (the reader's id of
// it); the helper holds one document at a time and drops what names another.
namespace helperproto {

enum class Type : std::uint32_t {
    // Reader to helper.
    kOpen = 1,      // docId, path: close the document held, open this one
    kOutline = 2,   // docId: read the outline
    kPreviews = 3,  // docId, then (page, width, height)...: render these, in this order,
                    // instead of those asked for before
    // Helper to reader.
    kOpened = 101,     // docId, page count (0: it could not be opened), the first page's
                       // width and height in 1/1000 points
    kOutlineOf = 102,  // docId, then (page, level, title)..., within the outline limits of PdfWork.h
    kPreview = 103,    // docId, page, width, height, RGB32 pixels (none: it did not render)
};

// A payload longer than this is a broken stream (a 4096 px square page is 64 MiB).
constexpr std::uint32_t kMaxPayload = 80u << 20;

struct Frame {
    Type type{};
    QByteArray payload;
};

struct PreviewJob {
    int page = 0;  // 0-based
    QSize size;
};

class CWriter {
public:
    explicit CWriter(Type type);
    CWriter& U64(std::uint64_t v);
    CWriter& I32(std::int32_t v);
    CWriter& Text(const QString& s);
    CWriter& Bytes(const char* data, std::size_t size);
    // The frame, its header filled in.
    const QByteArray& Done();

private:
    QByteArray m_data;
};

// Reads a payload in order; every read past its end fails (and leaves `ok` false).
class CReader {
public:
    explicit CReader(const QByteArray& payload) : m_data(payload) {}
    std::uint64_t U64();
    std::int32_t I32();
    QString Text();
    QByteArray Bytes(std::size_t size);
    bool Ok() const { return m_ok; }
    bool AtEnd() const { return m_pos == static_cast<std::size_t>(m_data.size()); }

private:
    bool Take(void* out, std::size_t size);
    const QByteArray& m_data;
    std::size_t m_pos = 0;
    bool m_ok = true;
};

// Reads up to `size` bytes into `buffer`, blocking; 0 at the end of the stream.
using ReadSome = std::function<std::size_t(void* buffer, std::size_t size)>;
// One whole frame; false at the end of the stream or when it is broken.
bool ReadFrame(const ReadSome& read, Frame& frame);

// Frames with their payloads.
QByteArray Open(std::uint64_t docId, const QString& path);
QByteArray AskOutline(std::uint64_t docId);
QByteArray AskPreviews(std::uint64_t docId, const std::vector<PreviewJob>& jobs);
QByteArray Opened(std::uint64_t docId, int pageCount, QSizeF firstPage = {});
QByteArray OutlineOf(std::uint64_t docId, const std::vector<pdfwork::OutlineEntry>& entries);
QByteArray Preview(std::uint64_t docId, int page, QSize size, const QImage& image);

// Payload readers: false for a payload that does not parse.
bool ParseOpen(const QByteArray& payload, std::uint64_t& docId, QString& path);
bool ParseDocId(const QByteArray& payload, std::uint64_t& docId);
bool ParsePreviews(const QByteArray& payload, std::uint64_t& docId, std::vector<PreviewJob>& jobs);
bool ParseOpened(const QByteArray& payload, std::uint64_t& docId, int& pageCount, QSizeF& firstPage);
bool ParseOutlineOf(const QByteArray& payload, std::uint64_t& docId,
                    std::vector<pdfwork::OutlineEntry>& entries);
// `image` null when the helper could not render the page.
bool ParsePreview(const QByteArray& payload, std::uint64_t& docId, int& page, QSize& size, QImage& image);

}  // namespace helperproto
