#pragma once

#include <QString>

namespace pf {

// The folders the user named when handing files to the program: a path typed on the command
// line starts from the working folder, and each leading ".." names the folder above. A
// file read from such a folder's tree may take what it links to (the pictures of an SVG
// file) from anywhere in that tree, as the user could see it all from where they stood; files
// reached any other way keep to their own folder's tree. Safe to use from any thread.
class UserNamedFolders {
public:
    // Notes the folder a path given by the user names: for a relative path, the working
    // folder raised once for each leading ".." (after "a/.." pairs cancel out); an absolute
    // path names the working folder where the file lies in its tree, else only the folder
    // holding the file.
    static void addFolderOfTypedPath(const QString& typedPath);
    // The widest noted folder whose tree holds `folder` (both taken with links resolved), or
    // `folder` itself, canonical, where none does.
    static QString treeHolding(const QString& folder);
    // Forgets every noted folder (for tests).
    static void clear();
    // The folder `typedPath` names, relative to `workingFolder`, as addFolderOfTypedPath takes it.
    static QString folderOfTypedPath(const QString& typedPath, const QString& workingFolder);
};

} // namespace pf
