#pragma once

#include <QString>
#include <QStringList>

namespace pf {

// What people call the kinds of files the program reads and writes ("SVG images"), by file
// extension, so that open and save panels name the kinds in their filters instead of listing
// bare extensions.
class FileKinds {
public:
    // Names the kind of the files with these extensions (without dots, any letter case).
    static void setKindName(const QStringList& extensions, const QString& name);
    // The name set for `extension`; else the desktop's name for its MIME type; else
    // "<EXTENSION> files".
    static QString kindName(const QString& extension);

    // The filters of a panel that takes `extensions`: all of them at once when they are of
    // several kinds, then one per kind in the order the kinds first appear, each with its
    // patterns ("SVG images (*.svg *.svgz)"), and every file last when others are allowed
    // (or nothing is named).
    static QStringList nameFilters(const QStringList& extensions, bool allowsOtherFiles);

private:
    FileKinds() = delete;
};

} // namespace pf
