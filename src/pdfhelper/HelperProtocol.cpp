/*
 * Builds and parses the frames passed between the reader and its PDF helper. CWriter starts each
 * frame with an 8-byte header and appends little-endian fields; Done then writes the payload
 * length into the header. CReader walks a payload field by field and latches m_ok false on the
 * first short read, after which every read gives zero or empty. ReadFrame pulls one whole frame
 * from a blocking source. Each message has a builder and a Parse function that checks field ranges
 * and, where the layout is fixed, that nothing is left over.
 */
#include "pdfhelper/HelperProtocol.h"

#include <cmath>
#include <cstring>

#include <QtEndian>

namespace helperproto {

namespace {
constexpr std::size_t kHeader = 8;
}  // namespace

CWriter::CWriter(Type type) {
    m_data.resize(kHeader);
    // The type fills bytes 0 to 3; bytes 4 to 7 stay zero until Done writes the length there.
    qToLittleEndian(static_cast<std::uint32_t>(type), m_data.data());
}

CWriter& CWriter::U64(std::uint64_t v) {
    char b[8];
    qToLittleEndian(v, b);
    m_data.append(b, 8);
    return *this;
}

CWriter& CWriter::I32(std::int32_t v) {
    char b[4];
    qToLittleEndian(v, b);
    m_data.append(b, 4);
    return *this;
}

CWriter& CWriter::Text(const QString& s) {
    const QByteArray utf8 = s.toUtf8();
    I32(static_cast<std::int32_t>(utf8.size()));
    m_data.append(utf8);
    return *this;
}

CWriter& CWriter::Bytes(const char* data, std::size_t size) {
    m_data.append(data, static_cast<qsizetype>(size));
    return *this;
}

const QByteArray& CWriter::Done() {
    // The length excludes the header, so a frame holding only a docId has length 8.
    qToLittleEndian(static_cast<std::uint32_t>(m_data.size() - kHeader), m_data.data() + 4);
    return m_data;
}

bool CReader::Take(void* out, std::size_t size) {
    // m_pos never passes the size, because each success advances it by at most what remains, so
    // this difference cannot wrap.
    if (!m_ok || size > static_cast<std::size_t>(m_data.size()) - m_pos) {
        m_ok = false;
        return false;
    }
    std::memcpy(out, m_data.constData() + m_pos, size);
    m_pos += size;
    return true;
}

std::uint64_t CReader::U64() {
    char b[8];
    return Take(b, 8) ? qFromLittleEndian<std::uint64_t>(b) : 0;
}

std::int32_t CReader::I32() {
    char b[4];
    return Take(b, 4) ? qFromLittleEndian<std::int32_t>(b) : 0;
}

QString CReader::Text() {
    const std::int32_t size = I32();
    // A negative length fails the reader, so Bytes is asked for nothing and gives back an empty
    // array.
    if (size < 0) m_ok = false;
    return QString::fromUtf8(Bytes(m_ok ? static_cast<std::size_t>(size) : 0));
}

QByteArray CReader::Bytes(std::size_t size) {
    if (!m_ok || size > static_cast<std::size_t>(m_data.size()) - m_pos) {
        m_ok = false;
        return {};
    }
    QByteArray out = m_data.mid(static_cast<qsizetype>(m_pos), static_cast<qsizetype>(size));
    m_pos += size;
    return out;
}

bool ReadFrame(const ReadSome& read, Frame& frame) {
    auto exactly = [&](char* out, std::size_t size) {
        while (size > 0) {
            const std::size_t n = read(out, size);
            // A stream that ends partway through a frame is reported just like a clean end.
            if (n == 0) return false;
            out += n;
            size -= n;
        }
        return true;
    };
    char header[kHeader];
    if (!exactly(header, kHeader)) return false;
    const auto length = qFromLittleEndian<std::uint32_t>(header + 4);
    // Checked before the resize, so a corrupt length cannot make the payload allocate up to 4 GiB.
    if (length > kMaxPayload) return false;
    frame.type = static_cast<Type>(qFromLittleEndian<std::uint32_t>(header));
    frame.payload.resize(static_cast<qsizetype>(length));
    return exactly(frame.payload.data(), length);
}

QByteArray Open(std::uint64_t docId, const QString& path) {
    return CWriter(Type::kOpen).U64(docId).Text(path).Done();
}

QByteArray AskOutline(std::uint64_t docId) { return CWriter(Type::kOutline).U64(docId).Done(); }

QByteArray AskPreviews(std::uint64_t docId, const std::vector<PreviewJob>& jobs) {
    CWriter w(Type::kPreviews);
    w.U64(docId);
    // Each job adds 12 bytes after the 8-byte docId, and ParsePreviews reads these triples until
    // the payload ends.
    for (const PreviewJob& job : jobs) w.I32(job.page).I32(job.size.width()).I32(job.size.height());
    return w.Done();
}

QByteArray Opened(std::uint64_t docId, int pageCount, QSizeF firstPage) {
    return CWriter(Type::kOpened)
        .U64(docId)
        .I32(pageCount)
        .I32(static_cast<std::int32_t>(std::lround(firstPage.width() * 1000)))
        .I32(static_cast<std::int32_t>(std::lround(firstPage.height() * 1000)))
        .Done();
}

QByteArray OutlineOf(std::uint64_t docId, const std::vector<pdfwork::OutlineEntry>& entries) {
    CWriter w(Type::kOutlineOf);
    w.U64(docId);
    for (const auto& e : entries) w.I32(e.page).I32(e.level).Text(e.title);
    return w.Done();
}

QByteArray Preview(std::uint64_t docId, int page, QSize size, const QImage& image) {
    CWriter w(Type::kPreview);
    w.U64(docId).I32(page).I32(size.width()).I32(size.height());
    // Pixels are sent only for an image of exactly the announced size and format, one row of
    // width*4 bytes at a time. Otherwise the frame ends after the height, which ParsePreview reads
    // as a page that did not render.
    if (!image.isNull() && image.size() == size && image.format() == QImage::Format_RGB32) {
        for (int y = 0; y < size.height(); ++y)
            w.Bytes(reinterpret_cast<const char*>(image.constScanLine(y)),
                    static_cast<std::size_t>(size.width()) * 4);
    }
    return w.Done();
}

bool ParseOpen(const QByteArray& payload, std::uint64_t& docId, QString& path) {
    CReader r(payload);
    docId = r.U64();
    path = r.Text();
    return r.Ok() && r.AtEnd();
}

bool ParseDocId(const QByteArray& payload, std::uint64_t& docId) {
    CReader r(payload);
    docId = r.U64();
    return r.Ok() && r.AtEnd();
}

bool ParsePreviews(const QByteArray& payload, std::uint64_t& docId, std::vector<PreviewJob>& jobs) {
    CReader r(payload);
    docId = r.U64();
    jobs.clear();
    while (r.Ok() && !r.AtEnd()) {
        PreviewJob job;
        job.page = r.I32();
        const int w = r.I32();
        const int h = r.I32();
        job.size = QSize(w, h);
        // An empty list is valid and clears the jobs. The 4096 limit matches ParsePreview's,
        // keeping one preview under 64 MiB.
        if (w <= 0 || h <= 0 || w > 4096 || h > 4096 || job.page < 0) return false;
        jobs.push_back(job);
    }
    return r.Ok();
}

bool ParseOpened(const QByteArray& payload, std::uint64_t& docId, int& pageCount, QSizeF& firstPage) {
    CReader r(payload);
    docId = r.U64();
    pageCount = r.I32();
    const std::int32_t w = r.I32();
    const std::int32_t h = r.I32();
    firstPage = w > 0 && h > 0 ? QSizeF(w / 1000.0, h / 1000.0) : QSizeF();
    return r.Ok() && r.AtEnd() && pageCount >= 0;
}

bool ParseOutlineOf(const QByteArray& payload, std::uint64_t& docId,
                    std::vector<pdfwork::OutlineEntry>& entries) {
    CReader r(payload);
    docId = r.U64();
    entries.clear();
    while (r.Ok() && !r.AtEnd()) {
        // The helper keeps to the outline's limits: more than they allow is no outline of ours.
        if (entries.size() == pdfwork::kMaxOutlineEntries) return false;
        pdfwork::OutlineEntry e;
        e.page = r.I32();
        e.level = r.I32();
        e.title = r.Text();
        // The same level and title limits ReadOutline keeps; the page is not range-checked here.
        if (e.level < 0 || e.level >= pdfwork::kMaxOutlineDepth ||
            static_cast<std::size_t>(e.title.toUtf8().size()) > pdfwork::kMaxOutlineTitleBytes)
            return false;
        entries.push_back(std::move(e));
    }
    return r.Ok();
}

bool ParsePreview(const QByteArray& payload, std::uint64_t& docId, int& page, QSize& size, QImage& image) {
    CReader r(payload);
    docId = r.U64();
    page = r.I32();
    const int w = r.I32();
    const int h = r.I32();
    // Sizes are checked before the byte count is derived: at most 4096*4096*4, computed in size_t.
    if (!r.Ok() || page < 0 || w <= 0 || h <= 0 || w > 4096 || h > 4096) return false;
    size = QSize(w, h);
    image = QImage();
    if (r.AtEnd()) return true;  // it did not render
    const std::size_t bytes = static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4;
    const QByteArray pixels = r.Bytes(bytes);
    // The pixels must fill exactly the rest of the payload; a short or a longer one fails.
    if (!r.Ok() || !r.AtEnd()) return false;
    image = QImage(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        std::memcpy(image.scanLine(y), pixels.constData() + static_cast<std::size_t>(y) * w * 4,
                    static_cast<std::size_t>(w) * 4);
    return true;
}

}  // namespace helperproto
