#include "xml/XmlDocument.h"

#include <cstring>
#include <filesystem>
#include <sstream>
#include <utility>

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

constexpr const char* kIndent = "\t";

void Print(pugi::xml_node n, unsigned depth, std::string& out) {
    StringWriter writer(out);
    n.print(writer, kIndent, pugi::format_default, pugi::encoding_utf8, depth);
}

bool IsText(pugi::xml_node n) { return n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata; }

// Whether the element prints as its start tag, its children one per line, and its end
// tag: then its text is its children's texts between the two tags. Text inside changes
// the layout, so such an element is printed whole.
bool PrintsChildrenOnLines(pugi::xml_node n) {
    if (n.type() != pugi::node_element || !n.first_child() || *n.value()) return false;
    for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling())
        if (IsText(c)) return false;
    return true;
}

// The element's text before its first child and after its last, at `depth`: an empty
// copy of it with one stand-in child, printed and cut around that child.
std::pair<std::string, std::string> Frame(pugi::xml_node n, unsigned depth) {
    pugi::xml_document shell;
    pugi::xml_node copy = shell.append_child(n.name());
    for (pugi::xml_attribute a : n.attributes()) copy.append_copy(a);
    copy.append_child("x");
    std::string text;
    Print(copy, depth, text);
    constexpr const char* kChild = "<x />\n";
    const std::size_t at = text.find(kChild);  // a tag holds no unescaped '<'
    const std::size_t line = at - (depth + 1) * std::strlen(kIndent);
    return {text.substr(0, line), text.substr(at + std::strlen(kChild))};
}

// Appends the text of `n` at `depth`. The root (`levels` 2) is printed around its lists
// (`levels` 1), and each list around the kept texts of its items, printed once and again
// only when changed. A list's own text is not kept: rebuilding megabytes of it after each
// change costs more than looking up its items' texts.
void AppendText(XmlDocState& state, pugi::xml_node n, unsigned depth, int levels, std::string& out) {
    if (levels == 0 || !PrintsChildrenOnLines(n)) {
        Print(n, depth, out);
        return;
    }
    const auto [head, tail] = Frame(n, depth);
    out += head;
    for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling()) {
        if (levels > 1) {
            AppendText(state, c, depth + 1, levels - 1, out);
            continue;
        }
        const auto [it, made] = state.printed.try_emplace(c.internal_object());
        XmlDocState::Printed& printed = it->second;
        if (made || printed.stale) {
            printed.text.clear();
            Print(c, depth + 1, printed.text);
            printed.stale = false;
        }
        out += printed.text;
    }
    out += tail;
}

// As pugixml's save: a document without a declaration before its root gets one.
bool HasDeclaration(const pugi::xml_document& doc) {
    for (pugi::xml_node n = doc.first_child(); n; n = n.next_sibling()) {
        if (n.type() == pugi::node_declaration) return true;
        if (n.type() == pugi::node_element) return false;
    }
    return false;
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
    ToText(out);
    return out;
}

void CXmlDocument::ToText(std::string& out) const {
    out.clear();
    if (!m_doc) return;
    // Room for the last text and a little more: growing a text of megabytes step by step
    // copies it over and over. Room `out` already has is used as it is.
    if (out.capacity() < m_lastTextSize + 4096) out.reserve(m_lastTextSize + m_lastTextSize / 8 + 4096);
    const pugi::xml_document& doc = m_doc->doc;
    bool plain = true;
    for (pugi::xml_node n = doc.first_child(); n && plain; n = n.next_sibling()) plain = !IsText(n);
    if (!plain) {
        StringWriter writer(out);
        doc.save(writer, kIndent, pugi::format_default, pugi::encoding_utf8);
    } else {
        // What save writes, with the root's lists and their items reprinted only when changed.
        if (!HasDeclaration(doc)) out += "<?xml version=\"1.0\"?>\n";
        for (pugi::xml_node n = doc.first_child(); n; n = n.next_sibling())
            AppendText(*m_doc, n, 0, n.type() == pugi::node_element ? 2 : 0, out);
    }
    m_lastTextSize = out.size();
}

bool CXmlDocument::PrintAhead(int items) {
    if (!m_doc || m_doc->printedAhead) return false;
    const pugi::xml_node root = m_doc->doc.document_element();
    if (!PrintsChildrenOnLines(root)) {
        m_doc->printedAhead = true;  // ToText prints such a root whole
        return false;
    }
    if (m_doc->printed.empty()) {
        // Sized once: growing the table past thousands of records rehashes them all.
        std::size_t count = 0;
        for (pugi::xml_node list = root.first_child(); list; list = list.next_sibling())
            for (pugi::xml_node item = list.first_child(); item; item = item.next_sibling()) ++count;
        m_doc->printed.reserve(count + count / 8);
    }
    // The items sit two levels down: ToText takes them from here.
    for (pugi::xml_node list = root.first_child(); list; list = list.next_sibling()) {
        if (!PrintsChildrenOnLines(list)) continue;
        for (pugi::xml_node item = list.first_child(); item; item = item.next_sibling()) {
            if (m_doc->printed.count(item.internal_object())) continue;
            if (items-- <= 0) return true;
            std::string text;
            Print(item, 2, text);
            m_doc->printed.emplace(item.internal_object(), XmlDocState::Printed{std::move(text), false});
        }
    }
    m_doc->printedAhead = true;
    return false;
}

int CXmlDocument::Save(const std::string& path) {
    qv::HResult hr = qv::Result::Fail;
    std::string target;
    try {
        target = path.empty() ? m_source : path;
        if (m_doc && !target.empty()) {
            // A rewrite keeps the mode the user gave the file; a new one (the library, reading
            // places) is the owner's alone.
            hr = WriteFileAtomic(target, ToText(), ModeForRewrite(target, qv::platform::kPrivateFileMode));
        }
    } catch (...) {
        hr = qv::Result::OutOfMemory;  // only memory can run out on the way
    }
    if (m_saveObserver) m_saveObserver(target, hr);
    return qv::Succeeded(hr) ? 1 : 0;
}
