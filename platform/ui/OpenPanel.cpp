/*
 * An open panel built on SavePanel's dialog. Each flag change maps the three flags onto the
 * QFileDialog's file mode. acceptsAsChosen lets folders, and packages taken as files, count as the
 * choice, where the file modes would otherwise refuse them.
 */
#include "platform/ui/OpenPanel.h"

#include <QFileDialog>
#include <QFileInfo>

PF_DEFINE_CLASS_NAMED(pf::OpenPanel, pf::SavePanel, "pf::OpenPanel")
{
}

namespace pf {

OpenPanel::OpenPanel() : SavePanel(true)
{
    updateDialogMode();
}

void OpenPanel::setCanChooseFiles(bool can)
{
    m_canChooseFiles = can;
    updateDialogMode();
}

void OpenPanel::setCanChooseDirectories(bool can)
{
    m_canChooseDirectories = can;
    updateDialogMode();
}

void OpenPanel::setAllowsMultipleSelection(bool allows)
{
    m_multiple = allows;
    updateDialogMode();
}

void OpenPanel::updateDialogMode()
{
    QFileDialog* d = dialog();
    // Folders only: the dialog shows and returns directories. Any mode that allows files uses a
    // file mode, and folders are then let through by acceptsAsChosen.
    if (m_canChooseDirectories && !m_canChooseFiles) {
        d->setFileMode(QFileDialog::Directory);
        d->setOption(QFileDialog::ShowDirsOnly, true);
    } else {
        // Folders, when they may be chosen too, are taken by acceptsAsChosen.
        d->setFileMode(m_multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
        d->setOption(QFileDialog::ShowDirsOnly, false);
    }
}

// Every path must exist. A folder that is a package, when packages are not treated as directories,
// needs files to be choosable; any other folder needs directories to be choosable. For example,
// with files allowed and folders not, a package passes and a plain folder fails.
bool OpenPanel::acceptsAsChosen(const QStringList& paths) const
{
    for (const QString& path : paths) {
        const QFileInfo info(path);
        if (!info.exists())
            return false;
        if (!info.isDir())
            continue;
        const bool package = !treatsFilePackagesAsDirectories() && isPackage(path);
        if (package ? !m_canChooseFiles : !m_canChooseDirectories)
            return false;
    }
    // Plain files go through the dialog's own checks.
    for (const QString& path : paths)
        if (QFileInfo(path).isDir())
            return true;
    return false;
}

QList<QUrl> OpenPanel::URLs() const
{
    QList<QUrl> urls;
    for (const QString& path : chosenPaths())
        urls.append(QUrl::fromLocalFile(path));
    return urls;
}

} // namespace pf
