/*
 * Loads an XML file through the MSXML 6 DOM and copies its root element, recursively, into a tree
 * of XmlElement values that owns plain strings. Com and Bstr release the COM pointers and BSTRs at
 * the end of each scope, so the tree keeps no ties to COM. The loading is synchronous, and a
 * failure comes back as text. The lookups then work on the copied tree alone.
 */
#include "tests/support/Xml.h"

#include <windows.h>

#include <msxml2.h>

namespace
{
// MSXML 6, which Windows and Wine both register.
const CLSID kDomDocument60 = {
    0x88d96a05, 0xf192, 0x11d4, {0xa6, 0x5f, 0x00, 0x40, 0x96, 0x32, 0x51, 0xe5}};

// Holds one COM reference and releases it on destruction. operator& hands out the raw slot for
// out-parameters without releasing what is already in it, so use it only on an empty holder.
template <class T> struct Com
{
    T* p = nullptr;
    ~Com()
    {
        if (p)
            p->Release();
    }
    T** operator&() { return &p; }
    T* operator->() const { return p; }
};

struct Bstr
{
    BSTR p = nullptr;
    ~Bstr() { ::SysFreeString(p); }
    // The length comes from SysStringLen, so embedded nulls are kept, and a null BSTR reads as
    // empty.
    std::wstring Text() const { return p ? std::wstring(p, ::SysStringLen(p)) : L""; }
};

void Convert(IXMLDOMNode* node, XmlElement& element)
{
    Bstr name;
    // baseName drops the prefix: an element written x:item gets the name "item".
    node->get_baseName(&name.p);
    element.name = name.Text();
    Com<IXMLDOMNamedNodeMap> attributes;
    if (node->get_attributes(&attributes.p) == S_OK && attributes.p)
    {
        for (;;)
        {
            Com<IXMLDOMNode> attribute;
            if (attributes->nextNode(&attribute.p) != S_OK || !attribute.p)
                break;
            Bstr attributeName;
            Bstr value;
            // Attributes are keyed by nodeName, which keeps any prefix.
            attribute->get_nodeName(&attributeName.p);
            attribute->get_text(&value.p);
            element.attributes[attributeName.Text()] = value.Text();
        }
    }
    Com<IXMLDOMNodeList> children;
    node->get_childNodes(&children.p);
    long count = 0;
    children->get_length(&count);
    for (long i = 0; i < count; ++i)
    {
        Com<IXMLDOMNode> child;
        children->get_item(i, &child.p);
        DOMNodeType type = NODE_INVALID;
        child->get_nodeType(&type);
        // Only element children recurse. Text and CDATA are joined in document order, so
        // <a>x<b/>y</a> gets "xy", and comments and processing instructions are skipped.
        if (type == NODE_ELEMENT)
        {
            element.children.emplace_back();
            Convert(child.p, element.children.back());
        }
        else if (type == NODE_TEXT || type == NODE_CDATA_SECTION)
        {
            Bstr text;
            child->get_text(&text.p);
            element.text += text.Text();
        }
    }
}
} // namespace

std::wstring XmlElement::Attribute(const wchar_t* attribute) const
{
    const auto found = attributes.find(attribute);
    // A missing attribute reads the same as an empty one.
    return found == attributes.end() ? L"" : found->second;
}

std::vector<const XmlElement*> XmlElement::Children(const wchar_t* childName) const
{
    std::vector<const XmlElement*> found;
    for (const XmlElement& child : children)
        if (child.name == childName)
            found.push_back(&child);
    return found;
}

const XmlElement* XmlElement::Child(const wchar_t* childName) const
{
    const std::vector<const XmlElement*> found = Children(childName);
    // The first match in document order.
    return found.empty() ? nullptr : found.front();
}

bool ReadXml(const std::wstring& path, XmlElement& root, std::wstring& error)
{
    ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    Com<IXMLDOMDocument> document;
    if (FAILED(::CoCreateInstance(kDomDocument60, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_IXMLDOMDocument, reinterpret_cast<void**>(&document.p))))
    {
        error = L"MSXML cannot be created";
        return false;
    }
    // Synchronous loading makes load return only after the whole file is parsed, so the loaded
    // flag is final.
    document->put_async(VARIANT_FALSE);
    VARIANT file;
    ::VariantInit(&file);
    file.vt = VT_BSTR;
    // The path goes in as a BSTR inside a VARIANT, and VariantClear frees it after the load.
    file.bstrVal = ::SysAllocString(path.c_str());
    VARIANT_BOOL loaded = VARIANT_FALSE;
    document->load(file, &loaded);
    ::VariantClear(&file);
    if (loaded != VARIANT_TRUE)
    {
        Com<IXMLDOMParseError> parseError;
        document->get_parseError(&parseError.p);
        Bstr reason;
        long line = 0;
        parseError->get_reason(&reason.p);
        parseError->get_line(&line);
        error = L"line " + std::to_wstring(line) + L": " + reason.Text();
        return false;
    }
    Com<IXMLDOMElement> element;
    document->get_documentElement(&element.p);
    Convert(element.p, root);
    return true;
}
