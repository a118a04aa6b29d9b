/*
 * The Text tab of a sidebar. It shows a help button above a scrolling pane that hosts a text shape
 * controller, and it acts as that controller's data source by handing it the selected objects of
 * the current drawing's active layer. It observes the drawing for active‑layer and selection
 * changes and caches the selection, dropping the cache and reloading the pane when either changes.
 * While a drawing view of the same drawing edits text, the pane switches to font panel mode, and
 * the selection becomes the shared font manager trampoline. loadView sets up the editing observers
 * and the trampoline once; setDrawing supplies the content.
 */
#include "inspectors/VNQLTextController.h"

#include "inspectors/VNQLFontManagerTrampoline.h"
#include "inspectors/VNQLPaneControls.h"
#include "inspectors/VNQL_PWTextShapeController.h"

#include "frameworks/penwork/layers/PWDrawing.h"
#include "frameworks/penwork/layers/PWObjectDrawingLayer.h"
#include "frameworks/penwork/support/RVLog.h"
#include "frameworks/penwork/view/PWDrawingView.h"
#include "platform/foundation/ClassBuilder.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/HelpManager.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

PF_DEFINE_CLASS(VNQLTextController, VNQLTabContentViewController)
{
    b.method("textControllerHelpAction:", &VNQLTextController::textControllerHelpAction);
    // Exposes setDrawing: to calls by name, which pass their arguments as a list. Only the first
    // argument is used, and the call answers an empty QVariant.
    b.method("setDrawing:",
             std::function<QVariant(VNQLTextController&, const QVariantList&)>(
                 [](VNQLTextController& controller, const QVariantList& args) {
                     controller.setDrawing(pf::objectCast<PWDrawing>(args.value(0)));
                     return QVariant();
                 }));
}

namespace {

QString tr(const char* text)
{
    // The context is the class name, so translations are looked up under VNQLTextController.
    return QCoreApplication::translate("VNQLTextController", text);
}

// The tab's icon: a serif letter T.
QImage textIcon()
{
    // The icon is a 20‑pixel transparent square with a bold 17‑pixel glyph centred in it.
    constexpr int kSide = 20;
    QImage image(kSide, kSide, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor(90, 90, 90));
    QFont font(QStringLiteral("Serif"));
    font.setPixelSize(17);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(QRectF(0, 0, kSide, kSide), Qt::AlignCenter, QStringLiteral("T"));
    return image;
}

} // namespace

VNQLTextController::VNQLTextController(const QString& nibName)
    : VNQLTabContentViewController(nibName.isEmpty() ? kTabIdentifier : nibName),
      mTextShapeController(std::make_shared<VNQL_PWTextShapeController>())
{
    setTitle(tr("Text"));
    setTabIcon(textIcon());
    setTabTooltip(tr("Text"));
}

VNQLTextController::~VNQLTextController()
{
    auto& centre = pf::NotificationCenter::defaultCenter();
    // Both lists are joined so that every token registered in loadView and setDrawing is removed.
    // std::as_const avoids detaching the list during iteration.
    for (quint64 token : std::as_const(m_editingObservations) + m_drawingObservations)
        centre.removeObserver(token);
    if (mTextShapeController)
        mTextShapeController->setDataSource(nullptr);
}

void VNQLTextController::loadView()
{
    // The trampoline and the editing observers are created only once, even if loadView runs again;
    // the views are rebuilt on each run.
    if (!m_trampoline) {
        VNQLFontManagerTrampoline* shared = VNQLFontManagerTrampoline::sharedFontManagerTrampoline();
        m_trampoline = shared->ref<VNQLFontManagerTrampoline>();
    }
    if (m_editingObservations.isEmpty()) {
        auto& centre = pf::NotificationCenter::defaultCenter();
        pf::Weak<VNQLTextController> weak = ref<VNQLTextController>();
        // The handlers hold only a weak reference. A notification that arrives after this
        // controller is gone does nothing, and the observers never keep it alive.
        auto forward = [weak](void (VNQLTextController::*handler)(const pf::Notification&)) {
            return [weak, handler](const pf::Notification& notification) {
                if (auto self = weak.lock())
                    (self.get()->*handler)(notification);
            };
        };
        // The observer object is nullptr, so edits in any drawing view are heard; setFontPanelMode
        // keeps only those made on this controller's drawing.
        m_editingObservations.append(centre.addObserver(kPWDrawingViewDidBeginTextEditing, nullptr,
                                                        forward(&VNQLTextController::textEditingBegan)));
        m_editingObservations.append(centre.addObserver(kPWDrawingViewDidEndTextEditing, nullptr,
                                                        forward(&VNQLTextController::textEditingEnded)));
    }

    auto* root = new pf::View;
    // Opaque: the tab view keeps the other tabs' views beneath this one.
    root->setAttribute(Qt::WA_NoSystemBackground, false);
    root->setAutoFillBackground(true);
    auto* column = new QVBoxLayout(root);
    column->setContentsMargins(4, 6, 4, 6);
    column->setSpacing(4);
    auto* top = new QHBoxLayout;
    top->addStretch(1);
    pf::Button* help = VNQLPaneControls::pushButton(QStringLiteral("?"), this,
                                                    QStringLiteral("textControllerHelpAction:"), tr("Help"));
    help->setFixedWidth(28);
    top->addWidget(help);
    column->addLayout(top);
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    // A click in the pane must not take the keyboard from the text being typed.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidgetResizable(true);
    // The pane keeps the height its rows need; the room below stays empty.
    auto* content = new QWidget;
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->addWidget(mTextShapeController->view());
    stack->addStretch(1);
    scroll->setWidget(content);
    column->addWidget(scroll, 1);
    setView(root);
    // The data source is set last, once the shape controller's view sits in the pane.
    mTextShapeController->setDataSource(this);
}

PWDrawing* VNQLTextController::drawing() const
{
    // mDrawing is weak, so this answers null once the drawing is gone and never keeps it alive.
    return mDrawing.lock().get();
}

void VNQLTextController::setDrawing(const pf::Ref<PWDrawing>& drawing)
{
    auto& centre = pf::NotificationCenter::defaultCenter();
    // The previous drawing's observers go first, so switching drawings never leaves duplicate
    // handlers.
    for (quint64 token : std::as_const(m_drawingObservations))
        centre.removeObserver(token);
    m_drawingObservations.clear();
    mDrawing = drawing;
    dropSelectionCache();
    if (drawing) {
        pf::Weak<VNQLTextController> weak = ref<VNQLTextController>();
        // Active‑layer changes are heard only from this drawing. Selection changes are heard from
        // every layer and filtered by drawing in selectionChanged.
        m_drawingObservations.append(centre.addObserver(kPWDrawingActiveLayerDidChange, drawing.get(),
                                                        [weak](const pf::Notification& notification) {
                                                            if (auto self = weak.lock())
                                                                self->activeLayerChanged(notification);
                                                        }));
        m_drawingObservations.append(
            centre.addObserver(kPWLayerSelectionDidChange, nullptr, [weak](const pf::Notification& notification) {
                if (auto self = weak.lock())
                    self->selectionChanged(notification);
            }));
    }
    if (mTextShapeController)
        mTextShapeController->reloadContent();
}

void VNQLTextController::dropSelectionCache()
{
    mSelectionCache.clear();
    m_hasSelectionCache = false;
}

QList<pf::Ref<pf::Object>> VNQLTextController::selection()
{
    // In font panel mode the selection is the trampoline alone, and the cache is left untouched.
    if (mTextShapeController && mTextShapeController->fontPanelMode() && m_trampoline)
        return {m_trampoline};
    // The cache is filled only when the active layer is an object drawing layer. Otherwise an
    // empty list is answered, and the lookup is repeated on the next call.
    if (!m_hasSelectionCache) {
        PWDrawing* current = drawing();
        auto layer = current ? std::dynamic_pointer_cast<PWObjectDrawingLayer>(current->activeLayer()) : nullptr;
        if (layer) {
            mSelectionCache = layer->selectionAsObjects();
            m_hasSelectionCache = true;
        }
    }
    return mSelectionCache;
}

void VNQLTextController::activeLayerChanged(const pf::Notification&)
{
    dropSelectionCache();
    mTextShapeController->reloadContent();
}

void VNQLTextController::selectionChanged(const pf::Notification& notification)
{
    auto* layer = dynamic_cast<PWObjectDrawingLayer*>(notification.object);
    // Selection changes in layers of other drawings are ignored.
    if (!layer || layer->drawing() != drawing())
        return;
    // While the selection is unchanged the layer hands out the very list the cache holds;
    // otherwise the two are compared object by object, without a copy.
    const QList<pf::Ref<pf::Object>> now = layer->selectionAsObjects();
    // For example, a cache of [A, B] and a fresh list [A, B] from the layer match object by
    // object, so nothing reloads. [A] against [A, B] differs in length, so the four‑iterator
    // std::equal fails and the pane reloads. Without a cache, the pane always reloads.
    if (m_hasSelectionCache
        && (now.constData() == mSelectionCache.constData()
            || std::equal(now.cbegin(), now.cend(), mSelectionCache.cbegin(), mSelectionCache.cend(),
                          [](const auto& a, const auto& b) { return a.get() == b.get(); })))
        return;
    dropSelectionCache();
    mTextShapeController->reloadContent();
}

void VNQLTextController::setFontPanelMode(bool on, const pf::Notification& notification)
{
    auto* view = dynamic_cast<PWDrawingView*>(notification.object);
    // Views of other drawings, a missing drawing, and a mode that is already set all change
    // nothing, so a repeated begin does not reload the pane.
    if (!view || !drawing() || view->drawing().get() != drawing() || mTextShapeController->fontPanelMode() == on)
        return;
    RVLog(kInfoEvent, on ? QStringLiteral("beginning Font Panel mode") : QStringLiteral("ending Font Panel mode"));
    mTextShapeController->setFontPanelMode(on);
    // The cache is dropped so that leaving font panel mode reads the layer's selection afresh.
    dropSelectionCache();
    mTextShapeController->reloadContent();
}

void VNQLTextController::textEditingBegan(const pf::Notification& notification)
{
    setFontPanelMode(true, notification);
}
void VNQLTextController::textEditingEnded(const pf::Notification& notification)
{
    setFontPanelMode(false, notification);
}

QList<pf::Ref<pf::Object>> VNQLTextController::selectedContentForObjectController(VNQLGenericObjectController*)
{
    // The object controller argument is not used; every caller gets the same selection.
    return selection();
}

pf::UndoManager* VNQLTextController::undoManager() const
{
    PWDrawing* current = drawing();
    // Without a drawing there is no undo manager.
    return current ? current->undoManager() : nullptr;
}

void VNQLTextController::textControllerHelpAction(const QVariant&)
{
    pf::HelpManager::showHelpForIdentifier(QStringLiteral("the-text-tab"));
}
