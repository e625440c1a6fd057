/*
 * Implements CXmlNode handles over a pugixml DOM shared through XmlDocState. XmlAccess::Make keeps
 * one live Impl per DOM node through the document's weak handle map, so copies and repeated
 * lookups of a node share it, and Impl's destructor drops the map entry once it expires.
 * SetAttribute and InsertChildElement call Touched so enclosing printed records go stale, and
 * removals go through XmlAccess::Remove, which empties every handle in the removed subtree before
 * the DOM frees it. Navigation on an empty handle gives an empty handle; changes on one throw.
 */
#include "xml/XmlDocument.h"

#include <vector>

#include "xml/XmlInternal.h"

CXmlNode::Impl::~Impl() {
    // An empty node means Remove already erased this node's entry and cleared the pointer.
    if (!doc || !node) return;
    // Only this handle state's own entry goes; a newer one for the same node stays.
    const auto it = doc->handles.find(node.internal_object());
    if (it != doc->handles.end() && it->second.expired()) doc->handles.erase(it);
}

CXmlNode XmlAccess::Make(const std::shared_ptr<XmlDocState>& doc, pugi::xml_node node) {
    CXmlNode n;
    if (!node || !doc) return n;
    // operator[] inserts an empty weak_ptr for a node seen the first time, which lock turns into
    // null and so into a new Impl.
    std::weak_ptr<CXmlNode::Impl>& known = doc->handles[node.internal_object()];
    n.m_impl = known.lock();
    if (!n.m_impl) {
        n.m_impl = std::make_shared<CXmlNode::Impl>();
        n.m_impl->doc = doc;
        n.m_impl->node = node;
        known = n.m_impl;
    }
    return n;
}

void XmlAccess::Remove(XmlDocState& doc, pugi::xml_node parent, pugi::xml_node child) {
    // Depth first through the subtree that goes: each node's handles are emptied.
    std::vector<pugi::xml_node> pending{child};
    while (!pending.empty()) {
        const pugi::xml_node n = pending.back();
        pending.pop_back();
        for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling()) pending.push_back(c);
        doc.printed.erase(n.internal_object());  // a later node may be given this address
        const auto it = doc.handles.find(n.internal_object());
        if (it == doc.handles.end()) continue;
        // Clearing the node inside the shared Impl makes IsValid false for every copy of every
        // handle on it at once.
        if (const auto impl = it->second.lock()) impl->node = pugi::xml_node();
        doc.handles.erase(it);
    }
    // Both steps come after the walk because remove_child frees the subtree; Touched on the parent
    // marks only the enclosing records, the removed ones having been erased above.
    doc.Touched(parent);
    parent.remove_child(child);
}

CXmlNode::CXmlNode() = default;
CXmlNode::~CXmlNode() = default;
CXmlNode::CXmlNode(const CXmlNode&) = default;
CXmlNode& CXmlNode::operator=(const CXmlNode&) = default;

bool CXmlNode::IsValid() const { return m_impl && m_impl->node; }

// The two handles then share one state, so a later removal empties both.
void CXmlNode::Attach(const CXmlNode& node) { m_impl = node.m_impl; }

// Counts every child kind, comments and text included, unlike FindItem, which looks only at
// elements.
int CXmlNode::GetChildCount() const {
    if (!IsValid()) return 0;
    int count = 0;
    for (pugi::xml_node c = m_impl->node.first_child(); c; c = c.next_sibling()) ++count;
    return count;
}

// Past the end the walk runs into an empty node: with 3 children, index 3 steps three times and
// ends empty, giving an empty handle.
CXmlNode CXmlNode::GetChild(int index) const {
    if (!IsValid() || index < 0) return CXmlNode();
    pugi::xml_node c = m_impl->node.first_child();
    for (int i = 0; c && i < index; ++i) c = c.next_sibling();
    return XmlAccess::Make(m_impl->doc, c);
}

CXmlNode CXmlNode::FindChild(const std::string& name) const {
    if (!IsValid() || name.empty()) return CXmlNode();
    return XmlAccess::Make(m_impl->doc, m_impl->node.child(name.c_str()));
}

// An empty handle yields "", but a valid non-element node throws.
std::string CXmlNode::GetAttribute(const std::string& name) const {
    if (!IsValid()) return {};
    if (m_impl->node.type() != pugi::node_element)
        throw XmlError(qv::Result::Fail, "node cannot carry attributes");
    return m_impl->node.attribute(name.c_str()).value();
}

void CXmlNode::SetAttribute(const std::string& name, const std::string& value) {
    if (!IsValid()) throw XmlError(qv::Result::InvalidArg, "SetAttribute on an empty node");
    // A non-element node or an empty name is ignored without an error.
    if (m_impl->node.type() != pugi::node_element || name.empty()) return;
    pugi::xml_attribute a = m_impl->node.attribute(name.c_str());
    // A new attribute goes after the existing ones; an existing one keeps its place and only its
    // value changes.
    if (!a) a = m_impl->node.append_attribute(name.c_str());
    a.set_value(value.c_str());
    m_impl->doc->Touched(m_impl->node);
}

CXmlNode CXmlNode::InsertChildElement(int index, const std::string& name) {
    if (!IsValid()) throw XmlError(qv::Result::InvalidArg, "InsertChildElement on an empty node");
    if (name.empty()) throw XmlError(qv::Result::InvalidArg, "element without a name");
    // An index that is negative or at least the child count gives an empty handle here, so the
    // element is appended at the end.
    const pugi::xml_node at = XmlAccess::Node(GetChild(index));
    pugi::xml_node made = at ? m_impl->node.insert_child_before(pugi::node_element, at)
                             : m_impl->node.append_child(pugi::node_element);
    // The DOM refuses children under some node kinds, and that refusal comes back as an empty
    // handle.
    if (!made) return CXmlNode();
    made.set_name(name.c_str());
    m_impl->doc->Touched(made);
    return XmlAccess::Make(m_impl->doc, made);
}

CXmlNode CXmlNode::RemoveChild(const CXmlNode& child) {
    if (!IsValid() || !child.IsValid()) return CXmlNode();
    pugi::xml_node c = child.m_impl->node;
    if (c.parent() != m_impl->node) throw XmlError(qv::Result::InvalidArg, "not a child of this node");
    // The DOM frees removed nodes, so the caller gets a copy that lives on its own.
    auto holder = std::make_shared<XmlDocState>();
    // The copy must be taken before Remove frees `c`; it lives in its own XmlDocState, so changing
    // it never reaches this document.
    pugi::xml_node copy = holder->doc.append_copy(c);
    XmlAccess::Remove(*m_impl->doc, m_impl->node, c);
    return XmlAccess::Make(holder, copy);
}

CXmlNode CXmlNode::GetFirstChild() const {
    return IsValid() ? XmlAccess::Make(m_impl->doc, m_impl->node.first_child()) : CXmlNode();
}

CXmlNode CXmlNode::GetNextSibling() const {
    return IsValid() ? XmlAccess::Make(m_impl->doc, m_impl->node.next_sibling()) : CXmlNode();
}

std::string CXmlNode::GetName() const {
    // Non-element nodes such as text or comments report an empty name.
    return IsValid() && m_impl->node.type() == pugi::node_element ? m_impl->node.name() : "";
}

bool CXmlNode::IsElement() const { return IsValid() && m_impl->node.type() == pugi::node_element; }
