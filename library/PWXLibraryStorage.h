#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace pf {
class Bundle;
}

// The folder of one collection on disk, "<name>.symlibrary": its category file
// "<name>.categories" (a binary property list) and one "<item>.libitem" package per item.
// A collection shipped with the program (a factory collection) keeps its folder untouched:
// its category file is read and written as a working copy in the user's collection folder.
//
// Getters compute paths and read; every method that changes the disk says so by its name.
// A storage without a folder (an open document's collection kept in memory) is null.
class PWXLibraryStorage {
public:
    // Where the program's own collections are and where their working copies go: the main
    // bundle and the user collection folder unless given otherwise (tests give their own).
    struct Places {
        const pf::Bundle* shipped = nullptr;
        QString workingCopies;
    };

    // How a category file read.
    enum class Reading { Missing, Readable, Unreadable };

    PWXLibraryStorage() = default;
    // `folder` with or without the collection extension; empty gives a null storage.
    explicit PWXLibraryStorage(const QString& folder);
    PWXLibraryStorage(const QString& folder, Places places);

    static QString folderExtension() { return QStringLiteral("symlibrary"); }
    static QString categoryFileExtension() { return QStringLiteral("categories"); }
    // "<application support>/Symbol Libraries"; empty when there is no such folder.
    static QString userCollectionsFolder();

    // Paths ------------------------------------------------------------------------------------
    bool isNull() const { return m_base.isEmpty(); }
    // The folder without its extension, and with it; empty when null.
    QString basePath() const { return m_base; }
    QString folderPath() const;
    // The folder's name without its extension.
    QString internalName() const;
    // Whether the folder is the program's own (never written).
    bool isShipped() const;
    // The category file read and written: in the folder, or a shipped collection's working
    // copy (present or not). Empty when null.
    QString categoryFilePath() const;
    // The category file in the folder itself.
    QString originalCategoryFilePath() const;
    // Where the package of an item of that name is kept.
    QString packagePath(const QString& itemName) const;
    bool hasPackageNamed(const QString& itemName) const;

    // Reading ----------------------------------------------------------------------------------
    // The file as a dictionary into `info`; Unreadable when it is there but no dictionary can
    // be read from it. `reason` says why it could not be read.
    Reading readCategoryFile(const QString& file, QVariantMap* info, QString* reason = nullptr) const;
    // Whether a shipped collection's working copy differs byte for byte from its original.
    bool workingCopyDiffersFromOriginal() const;
    // The package names in the folder whose "__info" names a key `isKnown` does not know;
    // nullopt when the folder cannot be listed.
    std::optional<QStringList> packagesNotKnown(const std::function<bool(const QString&)>& isKnown) const;

    // Writing ----------------------------------------------------------------------------------
    // Makes the folder (and those above it); false (logged) when it cannot.
    bool makeFolder();
    // Puts the category file in place before it is read or written: a shipped collection's
    // working copy is installed from its original when missing. Answers the file to use (the
    // original when no copy could be made), or empty when there is none.
    QString installCategoryFile();
    // Writes `info` as the binary property list `file`, atomically: a failure (logged) leaves
    // the file as it was.
    bool writeCategoryFile(const QString& file, const QVariantMap& info);
    // Replaces an outdated working copy with the shipped original (when that reads).
    void replaceWorkingCopyWithOriginal(const QString& file);

    enum class Renaming { Done, NameTaken, Failed };
    // Moves the folder to "<name>.symlibrary" beside it and its category file to
    // "<name>.categories" in it.
    Renaming renameFolder(const QString& name);
    // Writes a copy of the collection folder `source` into `folder` (made when missing) under
    // a name no entry there has, its category file renamed to match; null (logged, and no
    // partial copy left) when it cannot.
    static PWXLibraryStorage copyCollectionInto(const QString& source, const QString& folder);
    // Removes the folder and everything in it; `reason` says why it could not.
    bool removeFolder(QString* reason);
    // Moves the folder to the trash; false (logged) when it is still there.
    bool moveFolderToTrash();
    // Copies an item's package into the folder as the package of `itemName` (logged).
    bool copyPackageIn(const QString& package, const QString& itemName);
    // Moves the packages to the trash; answers the names of those still there (logged).
    QStringList movePackagesToTrash(const QStringList& packages);

private:
    const pf::Bundle& shippedBundle() const;
    QString categoryFilePath(bool shipped) const;
    QString workingCopiesFolder() const;

    QString m_base; // the folder without its extension
    Places m_places;
};
