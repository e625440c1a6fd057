#include "xml/XmlDocument.h"

#include <filesystem>
#include <sstream>

#include "util/AsciiCase.h"
#include "util/FileSystem.h"
#include "util/Utf8Path.h"
#include "xml/XmlInternal.h"

namespace {

constexpr unsigned kParseOptions = pugi::parse_default | pugi::parse_declaration | pugi::parse_comments;

class StringWriter : public pugi::xml_writer {
public:
    explicit StringWriter(std::string& out) : m_out(out) {}
    void write(const void* data, size_t size) override { m_out.append(static_cast<const char*>(data), size); }

private:
    std::string& m_out;
};

// The file is always written as UTF-8, so a declaration naming another encoding is
// corrected rather than left lying about the bytes that follow it.
void DeclareUtf8(pugi::xml_document& doc) {
    for (pugi::xml_node n = doc.first_child(); n; n = n.next_sibling()) {
        if (n.type() != pugi::node_declaration) continue;
        pugi::xml_attribute enc = n.attribute("encoding");
        if (enc && !EqualsIgnoringAsciiCase(enc.value(), "UTF-8")) enc.set_value("UTF-8");
        return;
    }
}

}  // namespace

CXmlDocument::CXmlDocument() : m_doc(std::make_shared<XmlDocState>()) {}

CXmlDocument::~CXmlDocument() = default;

int CXmlDocument::Load(const std::string& path) {
    // A fresh document each time: handles into the previous one stay valid.
    auto doc = std::make_shared<XmlDocState>();
    const pugi::xml_parse_result r = doc->doc.load_file(path.c_str(), kParseOptions, pugi::encoding_auto);
    if (!r || !doc->doc.document_element()) {
        m_doc = std::make_shared<XmlDocState>();
        m_source.clear();
        std::ostringstream why;
        why << (r ? "no root element" : r.description());
        if (r.status != pugi::status_file_not_found && r.status != pugi::status_io_error)
            why << " at offset " << r.offset;
        m_loadError = why.str();
        return 0;
    }
    DeclareUtf8(doc->doc);
    m_doc = std::move(doc);
    m_source = path;
    m_loadError.clear();
    return 1;
}

int CXmlDocument::LoadText(const std::string& text) {
    auto doc = std::make_shared<XmlDocState>();
    const pugi::xml_parse_result r =
        doc->doc.load_buffer(text.data(), text.size(), kParseOptions, pugi::encoding_auto);
    m_source.clear();
    if (!r || !doc->doc.document_element()) {
        m_doc = std::make_shared<XmlDocState>();
        m_loadError = r ? "no root element" : r.description();
        return 0;
    }
    DeclareUtf8(doc->doc);
    m_doc = std::move(doc);
    m_loadError.clear();
    return 1;
}

CXmlNode CXmlDocument::GetRoot() const {
    if (!m_doc) return CXmlNode();
    return XmlAccess::Make(m_doc, m_doc->doc.document_element());
}

std::string CXmlDocument::ToText() const {
    std::string out;
    if (!m_doc) return out;
    // Room for the last text and a little more: growing a text of megabytes step by step
    // copies it over and over.
    out.reserve(m_lastTextSize + m_lastTextSize / 8 + 4096);
    StringWriter writer(out);
    m_doc->doc.save(writer, "\t", pugi::format_default, pugi::encoding_utf8);
    m_lastTextSize = out.size();
    return out;
}

int CXmlDocument::Save(const std::string& path) {
    qv::HResult hr = qv::Result::Fail;
    std::string target;
    try {
        target = path.empty() ? m_source : path;
        if (m_doc && !target.empty()) {
            // The rewritten file keeps the permissions the user gave the old one.
            std::error_code ec;
            const auto st = std::filesystem::status(Utf8Path(target), ec);
            const unsigned mode = !ec && std::filesystem::exists(st)
                                      ? static_cast<unsigned>(st.permissions() & std::filesystem::perms::all)
                                      : 0644;
            hr = WriteFileAtomic(target, ToText(), mode);
        }
    } catch (...) {
        hr = qv::Result::OutOfMemory;  // only memory can run out on the way
    }
    if (m_saveObserver) m_saveObserver(target, hr);
    return qv::Succeeded(hr) ? 1 : 0;
}
