#pragma once

#include <QByteArray>

#include <optional>

// Writes out, in a document's own text, the references to entities declared inside it whose
// value holds elements ("<!ENTITY shape '<rect .../>'>" used as "&shape;"). Qt's XML reader
// refuses such a value once an element or attribute in it carries a namespace prefix
// (xlink:href), as it reads the value apart from the declarations around it; written out in
// place, the elements are read where they stand. Entities outside the document are never
// read, and expansions are bounded in depth, and in size over the whole document (plain-text
// entities the XML reader expands included), so that a few declarations used many times
// cannot grow into gigabytes.
class PWSVGEntityExpander {
public:
    static constexpr int kMaxDepth = 8;
    static constexpr qsizetype kMaxAddedBytes = 4 * 1024 * 1024;

    // `data` with those references written out, `data` itself where there is nothing to write
    // out (no such declaration, or an encoding not of ASCII's kind); nothing when an expansion
    // refers to itself or nests deeper than kMaxDepth, or when all the document's references
    // to its own entities together add more than kMaxAddedBytes.
    static std::optional<QByteArray> expand(const QByteArray& data);
};
