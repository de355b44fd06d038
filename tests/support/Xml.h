// An XML file read by Windows' own parser (MSXML) into a plain tree, for tests that check a
// document's structure.
#pragma once

#include <map>
#include <string>
#include <vector>

struct XmlElement
{
    std::wstring name; // without its namespace prefix
    std::map<std::wstring, std::wstring> attributes;
    std::vector<XmlElement> children;
    std::wstring text; // the text directly inside it

    // The attribute's value, empty when it has none.
    std::wstring Attribute(const wchar_t* attribute) const;
    // The children of that name, and the first of them (nullptr when none).
    std::vector<const XmlElement*> Children(const wchar_t* childName) const;
    const XmlElement* Child(const wchar_t* childName) const;
};

// The document's root element; false and the parser's reason when the file is no well-formed XML.
bool ReadXml(const std::wstring& path, XmlElement& root, std::wstring& error);
