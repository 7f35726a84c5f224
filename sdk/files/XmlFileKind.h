#pragma once

namespace lucor {

// How a kind of XML file starts: its root element with its version, and the
// error for a document that starts otherwise.
struct XmlFileKind
{
    const char* root;
    const char* versionAttribute;
    const char* version;
    const char* foreignError;
};

} // namespace lucor
