/*
 * Shows a floating panel with an embedded font dialog whose current font is the panel font. User
 * changes in the dialog go out through the fontChosen callback; setPanelFont changes the dialog
 * without triggering that callback.
 */
#include "platform/ui/FontPanel.h"

#include <QFontDialog>
#include <QVBoxLayout>

PF_DEFINE_CLASS_NAMED(pf::FontPanel, pf::Panel, "pf::FontPanel")
{
}

namespace pf {

FontPanel::FontPanel(QWidget* parent) : Panel(parent)
{
    setWindowTitle(tr("Fonts"));
    setFloatingPanel(true);
    auto* content = new QWidget;
    m_layout = new QVBoxLayout(content);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_dialog = new QFontDialog(content);
    // The non-native dialog is used as a plain child widget with no buttons, so it sits inside the
    // panel instead of opening its own window.
    m_dialog->setWindowFlags(Qt::Widget);
    m_dialog->setOptions(QFontDialog::NoButtons | QFontDialog::DontUseNativeDialog);
    m_layout->addWidget(m_dialog);
    setContentView(content);
    QObject::connect(m_dialog, &QFontDialog::currentFontChanged, this, [this](const QFont& font) {
        // m_settingFont is raised by setPanelFont, so fonts set by the program are not reported
        // back as choices.
        if (m_settingFont || !fontChosen)
            return;
        const Font chosen = Font::fromQFont(font);
        if (chosen.isValid())
            fontChosen(chosen);
    });
}

void FontPanel::setPanelFont(const Font& font, bool isMultiple)
{
    // An invalid font leaves the dialog showing its previous font.
    if (!font.isValid())
        return;
    m_settingFont = true;
    m_dialog->setCurrentFont(font.qFont());
    m_settingFont = false;
}

Font FontPanel::panelFont() const
{
    return Font::fromQFont(m_dialog->currentFont());
}

void FontPanel::setAccessoryView(QWidget* view)
{
    if (view == m_accessory)
        return;
    // The old view is hidden before losing its parent; otherwise, once parentless, it would show
    // as a top-level window.
    if (QWidget* old = m_accessory) {
        m_layout->removeWidget(old);
        old->hide();
        old->setParent(nullptr);
    }
    m_accessory = view;
    if (view) {
        m_layout->addWidget(view);
        view->show();
    }
}

} // namespace pf
