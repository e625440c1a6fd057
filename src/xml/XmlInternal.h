#pragma once

#include <memory>

#include <pugixml.hpp>

#include "xml/XmlDocument.h"

// What the wrapper's own files need to see of a node handle.
struct CXmlNode::Impl {
    std::shared_ptr<pugi::xml_document> doc;
    pugi::xml_node node;
};

struct XmlAccess {
    static CXmlNode Make(const std::shared_ptr<pugi::xml_document>& doc, pugi::xml_node node);
    static pugi::xml_node Node(const CXmlNode& n) { return n.m_impl ? n.m_impl->node : pugi::xml_node(); }
    static std::shared_ptr<pugi::xml_document> Doc(const CXmlNode& n) {
        return n.m_impl ? n.m_impl->doc : nullptr;
    }
};
