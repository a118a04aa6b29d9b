// Handing the drawing on to the desktop: the toolbar's Share button.
#include "app/RVCartavelDocument.h"

#include "frameworks/penwork/layers/PWDrawing.h"
#include "platform/ui/Application.h"
#include "platform/ui/SharingServicePicker.h"

#include <QWidget>

QByteArray RVCartavelDocument::sharableDocumentImage() const
{
    const pf::Ref<PWDrawing> drawing = this->drawing();
    return drawing ? drawing->pdf() : QByteArray();
}

void RVCartavelDocument::shareDocumentAction(const QVariant& sender)
{
    commitEditing();
    const QByteArray pdf = sharableDocumentImage();
    // A missing drawing or an empty PDF gives a beep instead of the picker.
    if (pdf.isEmpty()) {
        pf::Application::beep();
        return;
    }
    // The picker is anchored to the sender when it is a widget; otherwise the cast passes null.
    pf::SharingServicePicker(pdf, displayName()).showRelativeToWidget(qobject_cast<QWidget*>(sender.value<QObject*>()));
}
