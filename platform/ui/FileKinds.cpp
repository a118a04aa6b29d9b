/*
 * Maps file extensions to the names of file kinds and builds open and save panel filters from
 * them. Names set by setKindName live in one process-wide table keyed by the lowercase extension
 * without a dot. kindName looks there first, then asks the MIME database, then makes a name from
 * the extension. nameFilters calls kindName for each extension and groups the patterns under the
 * kind names it gets.
 */
#include "platform/ui/FileKinds.h"

#include <QCoreApplication>
#include <QHash>
#include <QMimeDatabase>

namespace pf {

namespace {

QHash<QString, QString>& kindNames()
{
    static QHash<QString, QString> names;
    return names;
}

// Drops one leading dot and lowercases, so ".SVG" becomes "svg" and lookups ignore letter case.
QString clean(QString extension)
{
    if (extension.startsWith(QLatin1Char('.')))
        extension.remove(0, 1);
    return extension.toLower();
}

QString tr(const char* text)
{
    return QCoreApplication::translate("pf::FileKinds", text);
}

} // namespace

void FileKinds::setKindName(const QStringList& extensions, const QString& name)
{
    for (const QString& extension : extensions) {
        const QString key = clean(extension);
        if (key.isEmpty())
            continue;
        // An empty name removes the entry, so kindName falls back to the MIME comment again.
        if (name.isEmpty())
            kindNames().remove(key);
        else
            kindNames().insert(key, name);
    }
}

QString FileKinds::kindName(const QString& extension)
{
    const QString key = clean(extension);
    const QString named = kindNames().value(key);
    if (!named.isEmpty())
        return named;
    const QMimeType type =
        QMimeDatabase().mimeTypeForFile(QStringLiteral("file.") + key, QMimeDatabase::MatchExtension);
    // The database answers the default type for unknown extensions, so that type is skipped rather
    // than used as the name of every unknown kind.
    if (type.isValid() && !type.isDefault() && !type.comment().isEmpty())
        return type.comment();
    // With no set name and no MIME match, "xyz" gives "XYZ files" before translation.
    return tr("%1 files").arg(key.toUpper());
}

QStringList FileKinds::nameFilters(const QStringList& extensions, bool allowsOtherFiles)
{
    QStringList kinds;
    QHash<QString, QStringList> patternsOfKind;
    QStringList allPatterns;
    for (const QString& extension : extensions) {
        // The pattern keeps the caller's letter case and only the key is lowercased; patterns are
        // compared without case, so "png" then "PNG" leaves the single pattern "*.png".
        QString given = extension;
        if (given.startsWith(QLatin1Char('.')))
            given.remove(0, 1);
        const QString key = clean(given);
        const QString pattern = QStringLiteral("*.") + given;
        if (key.isEmpty() || allPatterns.contains(pattern, Qt::CaseInsensitive))
            continue;
        allPatterns.append(pattern);
        const QString kind = kindName(key);
        if (!kinds.contains(kind))
            kinds.append(kind);
        patternsOfKind[kind].append(pattern);
    }
    QStringList filters;
    const QString filter = QStringLiteral("%1 (%2)");
    // A combined filter is added only when the patterns span two or more kinds.
    if (kinds.size() > 1)
        filters.append(filter.arg(tr("All supported files"), allPatterns.join(QLatin1Char(' '))));
    for (const QString& kind : std::as_const(kinds))
        filters.append(filter.arg(kind, patternsOfKind.value(kind).join(QLatin1Char(' '))));
    // With no usable extensions this filter is the only one, so the list is never empty.
    if (allowsOtherFiles || kinds.isEmpty())
        filters.append(tr("All files (*)"));
    return filters;
}

} // namespace pf
