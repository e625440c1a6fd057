#pragma once

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "util/ResultCodes.h"

struct XmlDocState;

// A DOM failure the wrapper cannot turn into a result; carries a code in the qv::HResult form.
class XmlError : public std::runtime_error {
public:
    XmlError(qv::HResult code, const std::string& what) : std::runtime_error(what), m_code(code) {}
    qv::HResult code() const { return m_code; }

private:
    qv::HResult m_code;
};

class CXmlNode;

// Owns one parsed document and remembers where it was loaded from, so that Save("")
// rewrites that file in place.
class CXmlDocument {
public:
    CXmlDocument();
    virtual ~CXmlDocument();
    CXmlDocument(const CXmlDocument&) = delete;
    CXmlDocument& operator=(const CXmlDocument&) = delete;

    // 1 when the file was parsed, 0 when it is missing or not well formed (the
    // document then has no root and no save location).
    int Load(const std::string& path);
    // Parses text held in memory; no save location.
    int LoadText(const std::string& text);
    // The document element; an empty node when there is none.
    CXmlNode GetRoot() const;
    // Writes the whole document (temporary file, flush, rename). An empty path means
    // the file it was loaded from. 1 saved, 0 not; never throws. A failed save leaves
    // the document as it was, so a later save writes every change.
    [[nodiscard]] int Save(const std::string& path);
    // Told the outcome of every Save of this document, whoever called it (the keyed-list
    // helpers save without returning the result): the file and qv::Result::Ok or the failure.
    using SaveObserver = std::function<void(const std::string& path, qv::HResult result)>;
    void SetSaveObserver(SaveObserver observer) { m_saveObserver = std::move(observer); }

    // The document as Save would write it.
    std::string ToText() const;
    // The same into `out`, whose room is kept: a text of megabytes printed into fresh
    // memory costs a page fault for every 4 KiB of it.
    void ToText(std::string& out) const;
    // Prints up to `items` items of the root's lists that ToText has not printed yet, so
    // that the first save after a load does not print them all at once. False once every
    // item has been printed (changes later are reprinted by the save that follows them).
    bool PrintAhead(int items);
    // Why the last Load failed ("" after a success).
    const std::string& GetLoadError() const { return m_loadError; }
    const std::string& GetSourcePath() const { return m_source; }

private:
    std::shared_ptr<XmlDocState> m_doc;
    std::string m_source;
    std::string m_loadError;
    SaveObserver m_saveObserver;
    int m_encoding = 0;
    mutable std::size_t m_lastTextSize = 0;
};

// A handle on one node. It shares ownership of the document the node lives in, so a
// node stays usable as long as any handle refers to it.
class CXmlNode {
public:
    CXmlNode();
    virtual ~CXmlNode();
    CXmlNode(const CXmlNode&);
    CXmlNode& operator=(const CXmlNode&);

    bool IsValid() const;
    void Attach(const CXmlNode& node);

    // Child nodes of every kind, in document order.
    int GetChildCount() const;
    CXmlNode GetChild(int index) const;
    // The first child element named `name`; empty when there is none. Never throws.
    CXmlNode FindChild(const std::string& name) const;

    // "" when absent or on an empty handle; XmlError on a node that is not an element.
    std::string GetAttribute(const std::string& name) const;
    // Sets or replaces; XmlError on an empty handle; nothing on a node without attributes.
    void SetAttribute(const std::string& name, const std::string& value);
    // Inserts a new element before the child at `index`, or appends when there is none
    // there. XmlError on an empty handle.
    CXmlNode InsertChildElement(int index, const std::string& name);
    // Detaches `child` and hands it back as a node of its own. Every other handle on the
    // removed node, or on a node inside it, is empty from then on.
    CXmlNode RemoveChild(const CXmlNode& child);

    // Sibling walk, for callers that go through long lists once.
    CXmlNode GetFirstChild() const;
    CXmlNode GetNextSibling() const;

    // The element's tag name ("" for other nodes).
    std::string GetName() const;
    bool IsElement() const;

private:
    struct Impl;
    friend class CXmlDocument;
    friend struct XmlAccess;
    friend struct XmlDocState;
    std::shared_ptr<Impl> m_impl;
};

// Keyed lists: an element under the root whose child elements are told apart by one
// attribute. Keys compare exactly; the first match in document order wins.

// Leaves `out` unchanged when nothing matches.
void GetListItemAttribute(const CXmlDocument& doc, const std::string& listName, const std::string& keyAttr,
                          const std::string& keyValue, const std::string& attrName, std::string& out);
// Sets the attribute on the first match; without a match appends `newItemName` (when
// given) with the key and the attribute. True when an item was set or made. Saves when
// `save` is non-zero and it was; the outcome of that save reaches the document's save
// observer.
bool SetListItemAttribute(CXmlDocument& doc, const std::string& listName, const std::string& keyAttr,
                          const std::string& keyValue, const std::string& attrName, const std::string& value,
                          int save, const char* newItemName);
// The first item of the list whose key matches; empty when none.
CXmlNode FindListItem(const CXmlDocument& doc, const std::string& listName, const std::string& keyAttr,
                      const std::string& keyValue);
// 1 when the first match was removed, 0 when nothing matched. A save's outcome reaches
// the document's save observer.
int RemoveListItem(CXmlDocument& doc, const std::string& listName, const std::string& keyAttr,
                   const std::string& keyValue, int save);

// One item of a list as ForEachListItem hands it over: read in place, valid only during
// the call.
class CXmlItemView {
public:
    // "" when absent.
    std::string Get(const char* name) const;
    // Whether the attribute is there and not empty, without copying it.
    bool Has(const char* name) const;
    // The attribute's value without a copy, valid during the call ("" when absent).
    std::string_view View(const char* name) const;

private:
    friend void ForEachListItem(const CXmlDocument&, const std::string&,
                                const std::function<bool(const CXmlItemView&)>&);
    explicit CXmlItemView(const void* node) : m_node(node) {}
    const void* m_node;
};
// Every element item of the list, in document order, without a handle on each, until `fn`
// returns false: for reading long lists (ten thousand books) at once.
void ForEachListItem(const CXmlDocument& doc, const std::string& listName,
                     const std::function<bool(const CXmlItemView&)>& fn);
