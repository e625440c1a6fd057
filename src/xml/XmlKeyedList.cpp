/*
 * Reads, writes, finds, removes and walks the items of a keyed list: the element children of a
 * named child of the document root, each picked by the value of one key attribute. Every entry
 * point first looks up the list through the root's FindChild, then FindItem scans its element
 * children in order and takes the first match. Changes go through CXmlNode handles or
 * XmlAccess::Remove, so shared handle state and the printed-text staleness stay in step. A nonzero
 * `save` saves the document afterwards, and CXmlItemView reads attributes straight off a node
 * pointer without building a handle.
 */
#include <cstring>

#include "xml/XmlDocument.h"
#include "xml/XmlInternal.h"

namespace {

// Only elements are items: a comment or stray text in a hand-edited list is passed
// over instead of stopping the program.
pugi::xml_node FindItem(pugi::xml_node list, const std::string& keyAttr, const std::string& keyValue) {
    // The first match wins, so a later item with the same key value is never reached by any
    // function here.
    for (pugi::xml_node item = list.first_child(); item; item = item.next_sibling()) {
        if (item.type() != pugi::node_element) continue;
        // An absent key reads as "", as GetAttribute gives it.
        const char* v = item.attribute(keyAttr.c_str()).value();
        // With keyValue "" this matches the first element lacking the key attribute; with "ab"
        // against "abc" the lengths 2 and 3 differ and the item is skipped.
        if (std::strlen(v) == keyValue.size() && keyValue.compare(v) == 0) return item;
    }
    return {};
}

}  // namespace

// `out` is left as it was when the list or the item is missing; a found item without `attrName`
// sets it to "".
void GetListItemAttribute(const CXmlDocument& doc, const std::string& listName, const std::string& keyAttr,
                          const std::string& keyValue, const std::string& attrName, std::string& out) {
    const pugi::xml_node list = XmlAccess::Node(doc.GetRoot().FindChild(listName));
    if (!list) return;
    if (const pugi::xml_node item = FindItem(list, keyAttr, keyValue))
        out = item.attribute(attrName.c_str()).value();
}

// Returns false only when no item matches and no newItemName is given, including when the list
// itself is missing; with a newItemName a missing list throws instead.
bool SetListItemAttribute(CXmlDocument& doc, const std::string& listName, const std::string& keyAttr,
                          const std::string& keyValue, const std::string& attrName, const std::string& value,
                          int save, const char* newItemName) {
    CXmlNode list = doc.GetRoot().FindChild(listName);
    if (const pugi::xml_node item = FindItem(XmlAccess::Node(list), keyAttr, keyValue)) {
        // Make hands back the handle state shared with other handles on this item, and
        // SetAttribute marks the item's printed text stale.
        XmlAccess::Make(XmlAccess::Doc(list), item).SetAttribute(attrName, value);
    } else {
        if (!newItemName) return false;
        if (!list.IsValid()) throw XmlError(qv::Result::Fail, "list element '" + listName + "' is missing");
        // Index equal to the child count makes GetChild return an empty handle, so the new item is
        // appended after every child.
        CXmlNode made = list.InsertChildElement(list.GetChildCount(), newItemName);
        made.SetAttribute(keyAttr, keyValue);
        made.SetAttribute(attrName, value);
    }
    // The result reaches the document's save observer; this helper gives none.
    if (save) static_cast<void>(doc.Save(""));
    return true;
}

CXmlNode FindListItem(const CXmlDocument& doc, const std::string& listName, const std::string& keyAttr,
                      const std::string& keyValue) {
    const CXmlNode list = doc.GetRoot().FindChild(listName);
    if (!list.IsValid()) return CXmlNode();
    return XmlAccess::Make(XmlAccess::Doc(list), FindItem(XmlAccess::Node(list), keyAttr, keyValue));
}

// Returns 1 when an item was removed and 0 when the list or a matching item is missing; only the
// first match goes.
int RemoveListItem(CXmlDocument& doc, const std::string& listName, const std::string& keyAttr,
                   const std::string& keyValue, int save) {
    const CXmlNode listNode = doc.GetRoot().FindChild(listName);
    const pugi::xml_node list = XmlAccess::Node(listNode);
    const pugi::xml_node item = list ? FindItem(list, keyAttr, keyValue) : pugi::xml_node();
    if (!item) return 0;
    // Doc cannot be null here: a found item implies the list handle was valid.
    XmlAccess::Remove(*XmlAccess::Doc(listNode), list, item);
    if (save) static_cast<void>(doc.Save(""));  // reported to the document's save observer
    return 1;
}

std::string CXmlItemView::Get(const char* name) const {
    return pugi::xml_node(static_cast<pugi::xml_node_struct*>(const_cast<void*>(m_node)))
        .attribute(name)
        .value();
}

std::string_view CXmlItemView::View(const char* name) const {
    // The view points at the DOM's own attribute text, so it lasts only while that attribute is
    // neither changed nor removed.
    return pugi::xml_node(static_cast<pugi::xml_node_struct*>(const_cast<void*>(m_node))).attribute(name).value();
}

// An attribute present with an empty value counts as absent.
bool CXmlItemView::Has(const char* name) const { return !View(name).empty(); }

void ForEachListItem(const CXmlDocument& doc, const std::string& listName,
                     const std::function<bool(const CXmlItemView&)>& fn) {
    const pugi::xml_node list = XmlAccess::Node(doc.GetRoot().FindChild(listName));
    // With no such list the empty node has no first child and `fn` is never called; returning
    // false from `fn` stops the walk.
    for (pugi::xml_node item = list.first_child(); item; item = item.next_sibling())
        if (item.type() == pugi::node_element && !fn(CXmlItemView(item.internal_object()))) return;
}
