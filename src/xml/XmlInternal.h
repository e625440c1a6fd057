#pragma once

#include <memory>
#include <string>
#include <unordered_map>

#include <pugixml.hpp>

#include "xml/XmlDocument.h"

// One parsed document and the handle state of each of its nodes that a handle refers to,
// so that every handle on a node shares one state and a removal reaches them all.
struct XmlDocState {
    pugi::xml_document doc;
    std::unordered_map<pugi::xml_node_struct*, std::weak_ptr<CXmlNode::Impl>> handles;
    // The printed text of the root's grandchildren (a library's records) as the last ToText
    // left them: a change reprints only its own record instead of the whole file. Every
    // change goes through Touched or Removed.
    struct Printed {
        std::string text;
        bool stale = false;  // something inside changed: reprinted into the same room
    };
    std::unordered_map<pugi::xml_node_struct*, Printed> printed;
    bool printedAhead = false;  // every item has been printed once

    // `node` or something inside it changed: its text and every enclosing one are stale.
    void Touched(pugi::xml_node node) {
        if (printed.empty()) return;
        for (; node; node = node.parent())
            if (const auto it = printed.find(node.internal_object()); it != printed.end()) it->second.stale = true;
    }
};

// What the wrapper's own files need to see of a node handle.
struct CXmlNode::Impl {
    std::shared_ptr<XmlDocState> doc;
    pugi::xml_node node;  // empty once the node has been removed from its document
    ~Impl();
};

struct XmlAccess {
    // The handle on `node` of `doc`: the state other handles on it share, or a new one.
    static CXmlNode Make(const std::shared_ptr<XmlDocState>& doc, pugi::xml_node node);
    static pugi::xml_node Node(const CXmlNode& n) { return n.m_impl ? n.m_impl->node : pugi::xml_node(); }
    static std::shared_ptr<XmlDocState> Doc(const CXmlNode& n) { return n.m_impl ? n.m_impl->doc : nullptr; }
    // Removes `child` from `parent`; every handle on it or on anything inside it becomes
    // empty (the DOM frees the nodes, so they must not be reached any more).
    static void Remove(XmlDocState& doc, pugi::xml_node parent, pugi::xml_node child);
};
