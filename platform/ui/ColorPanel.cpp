/*
 * Runs the shared colour panel: one lazily made instance whose mode bar switches a stacked widget
 * between Qt's colour dialog (the wheel) and a page of the attached colour lists. A change the
 * user makes in either page goes through userChoseColor. That method stores the colour with
 * setColor, hands it to any installed receiver, and sends the panel's action. setColor itself
 * changes the dialog under m_updatingPickers, so the dialog's change signal does not come back as
 * a user choice. The picker view can be lent to another window, and it is put back into the
 * panel's layout before the panel is ordered front.
 */
#include "platform/ui/ColorPanel.h"

#include "platform/ui/Application.h"
#include "platform/ui/ColorPanelModeItem.h"
#include "platform/ui/WindowFrame.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QColorDialog>
#include <QComboBox>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QStackedWidget>
#include <QToolBar>
#include <QVBoxLayout>

// The "color" property wraps the colour in a shared Color for the variant, and its setter ignores
// values that do not convert to one.
PF_DEFINE_CLASS_NAMED(pf::ColorPanel, pf::Window, "pf::ColorPanel")
{
    b.method("orderFront:", &pf::ColorPanel::orderFront);
    b.method("makeKeyAndOrderFront:", &pf::ColorPanel::makeKeyAndOrderFront);
    b.method("selectMode:", &pf::ColorPanel::selectMode);
    b.property("color", std::function<QVariant(const pf::ColorPanel&)>([](const pf::ColorPanel& panel) {
                   return pf::toVariant(std::make_shared<pf::Color>(panel.color()));
               }),
               std::function<void(pf::ColorPanel&, const QVariant&)>([](pf::ColorPanel& panel, const QVariant& value) {
                   if (auto colour = pf::fromVariant<pf::Ref<pf::Color>>(value))
                       panel.setColor(*colour);
               }));
    b.property("showsAlpha", &pf::ColorPanel::showsAlpha, &pf::ColorPanel::setShowsAlpha);
}

namespace pf {

namespace {

// QPointer turns null when the panel is destroyed, so shared() builds a fresh one on the next
// call.
QPointer<ColorPanel>& sharedPanel()
{
    static QPointer<ColorPanel> panel;
    return panel;
}

// A small drawn image for a mode item: a hue ring for the wheel, stacked swatches for lists.
QIcon modeImage(bool wheel)
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    if (wheel) {
        // There are seven stops at sixths of the circle. The stop at 1.0 takes hue 0, the same red
        // as the stop at 0, so the ring has no seam.
        QConicalGradient hues(16, 16, 0);
        for (int i = 0; i <= 6; ++i)
            hues.setColorAt(i / 6.0, QColor::fromHsvF(i / 6.0 >= 1 ? 0 : i / 6.0, 1, 1));
        painter.setBrush(hues);
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QRectF(3, 3, 26, 26));
    } else {
        // Bars 7 px high at 9 px steps start at y = 4, 13 and 22; the last one ends at 29, inside
        // the 32 px image.
        const QColor colours[] = {Qt::red, Qt::green, Qt::blue};
        for (int i = 0; i < 3; ++i)
            painter.fillRect(QRectF(4, 4 + i * 9, 24, 7), colours[i]);
    }
    return QIcon(pixmap);
}

} // namespace

// Callers that must not create the panel use sharedExists instead.
ColorPanel* ColorPanel::shared()
{
    QPointer<ColorPanel>& panel = sharedPanel();
    if (!panel)
        panel = new ColorPanel;
    return panel;
}

bool ColorPanel::sharedExists()
{
    return !sharedPanel().isNull();
}

ColorPanel::ColorPanel()
{
    setWindowTitle(tr("Colours"));
    setFloatingPanel(true);
    setAction(QStringLiteral("changeColor:"));
    // The order here is the order of the pages in m_pages (wheel first, lists second), and
    // selectMode and selectedItemIdentifier rely on it. Both items act through "selectMode:".
    m_modeItems = {
        std::make_shared<ColorPanelModeItem>(kWheelModeIdentifier, modeImage(true), tr("Colour Wheel"),
                                             QStringLiteral("selectMode:")),
        std::make_shared<ColorPanelModeItem>(kListModeIdentifier, modeImage(false), tr("Colour Palettes"),
                                             QStringLiteral("selectMode:")),
    };
    // This must come after m_modeItems is filled, because it makes one toolbar action per item. It
    // must also come before attachColorList, which writes into the combo box built here.
    buildPickers();
    // Whenever the panel is made, it offers every list the program has.
    for (const Ref<ColorList>& list : ColorList::availableColorLists())
        attachColorList(list);
    resize(260, 420);
}

void ColorPanel::buildPickers()
{
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    m_modeBar = new QToolBar(content);
    for (const Ref<ColorPanelModeItem>& item : std::as_const(m_modeItems)) {
        QAction* action = m_modeBar->addAction(item->image(), item->toolTip());
        action->setCheckable(true);
        action->setData(item->itemIdentifier());
        // A weak reference keeps the lambda from holding the item alive; once the item is gone,
        // the toolbar action does nothing.
        Weak<ColorPanelModeItem> weakItem = item;
        QObject::connect(action, &QAction::triggered, this, [this, weakItem] {
            if (auto chosen = weakItem.lock())
                perform(chosen->action(), {toVariant(chosen)});
        });
    }
    layout->addWidget(m_modeBar);
    m_pages = new QStackedWidget(content);
    m_wheel = new QColorDialog(m_pages);
    // The Qt::Widget flag keeps the dialog inside the page instead of making it a window.
    // NoButtons drops OK/Cancel, and the non-native dialog has real child widgets for
    // takeHexTextWhenComplete to find.
    m_wheel->setWindowFlags(Qt::Widget);
    m_wheel->setOptions(QColorDialog::NoButtons | QColorDialog::DontUseNativeDialog);
    m_wheel->setCurrentColor(m_color.qColor());
    QObject::connect(m_wheel, &QColorDialog::currentColorChanged, this, [this](const QColor& colour) {
        // setColor and setShowsAlpha raise m_updatingPickers while they change the dialog, so only
        // the user's own changes reach userChoseColor.
        if (!m_updatingPickers)
            userChoseColor(Color(colour));
    });
    // This needs the dialog built with its options set, since it searches the dialog's child line
    // edits.
    takeHexTextWhenComplete();
    m_pages->addWidget(m_wheel);
    auto* listPage = new QWidget(m_pages);
    auto* listLayout = new QVBoxLayout(listPage);
    m_listChooser = new QComboBox(listPage);
    m_listColors = new QListWidget(listPage);
    listLayout->addWidget(m_listChooser);
    listLayout->addWidget(m_listColors);
    QObject::connect(m_listChooser, &QComboBox::currentIndexChanged, this, [this] { refreshLists(); });
    // The row's text is its key in the list chosen in the combo box, whose index matches m_lists.
    QObject::connect(m_listColors, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        const int index = m_listChooser->currentIndex();
        if (index >= 0 && index < m_lists.size())
            userChoseColor(m_lists[index]->colorWithKey(item->text()));
    });
    m_pages->addWidget(listPage);
    layout->addWidget(m_pages, 1);
    setContentView(content);
    // Starts on the wheel page and checks the first toolbar action.
    selectMode(kWheelModeIdentifier);
}

namespace {
// Tells when the user is done with a line edit: Return (or Enter), or the focus leaving it.
class FinishedEditingWatcher : public QObject {
public:
    // Parented to the field, the watcher is destroyed with it.
    FinishedEditingWatcher(QLineEdit* field, std::function<void()> finished)
        : QObject(field), m_finished(std::move(finished))
    {
        field->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                m_finished();
                // Return is consumed so the field does not handle it as well. A focus-out is
                // passed on so the focus still moves.
                return true;
            }
        } else if (event->type() == QEvent::FocusOut) {
            m_finished();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_finished;
};
} // namespace

void ColorPanel::takeHexTextWhenComplete()
{
    // The wheel's own hex field applies its text at every key, so that "#2a6" is taken as the
    // short form #22aa66 on the way to "#2a6fb5" and the field is rewritten under the user's
    // fingers. It is the only line edit of the wheel that is not a spin box's.
    QLineEdit* hex = nullptr;
    // When several edits qualify, the last one found is the one used.
    for (QLineEdit* edit : m_wheel->findChildren<QLineEdit*>())
        if (!qobject_cast<QAbstractSpinBox*>(edit->parentWidget()))
            hex = edit;
    if (!hex)
        return;
    // This drops every textEdited connection, including the dialog's own per-key handler.
    QObject::disconnect(hex, &QLineEdit::textEdited, nullptr, nullptr);
    // Qt's own validator wants the "#" first and refuses every key typed without it: the hash
    // may be left out, and whether the digits are complete is told at Return, below.
    hex->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("#?[0-9A-Fa-f]{0,6}")), hex));
    QPointer<QLineEdit> field(hex);
    // Return or leaving the field: the whole text, or back to the colour shown. The field's
    // validator keeps quiet about text it finds unfinished ("#2a6f"), so the keys are watched.
    new FinishedEditingWatcher(hex, [this, field] {
        if (!field)
            return;
        QString text = field->text().trimmed();
        if (!text.startsWith(u'#'))
            text.prepend(u'#');
        // Example: typing "2a6" becomes "#2a6" (size 4) and is taken as #22aa66. "#2a6f" (size 5)
        // fails the size test, and the field is reset to the current colour.
        QColor typed = QColor::fromString(text);
        const QColor current = m_wheel->currentColor();
        if (!typed.isValid() || (text.size() != 4 && text.size() != 7)) {
            // Leaving an unchanged field makes no beep; only text that differs from the shown
            // colour does.
            if (field->text().trimmed() != current.name())
                Application::beep();
            field->setText(current.name());
            return;
        }
        // Hex text carries no alpha, so the dialog's current opacity is kept.
        typed.setAlpha(current.alpha());
        if (typed != current)
            m_wheel->setCurrentColor(typed);
        // Rewrites the field in name()'s "#rrggbb" form, so "#2a6" shows as "#22aa66".
        field->setText(m_wheel->currentColor().name());
    });
}

// Rebuilds the swatch rows for the list chosen in the combo box. An index of -1 (no lists
// attached) leaves the rows empty.
void ColorPanel::refreshLists()
{
    m_listColors->clear();
    const int index = m_listChooser->currentIndex();
    if (index < 0 || index >= m_lists.size())
        return;
    const Ref<ColorList>& list = m_lists[index];
    for (const QString& key : list->allKeys()) {
        QPixmap swatch(16, 16);
        swatch.fill(list->colorWithKey(key).qColor());
        m_listColors->addItem(new QListWidgetItem(QIcon(swatch), key));
    }
}

// Invalid colours are ignored. Example: with showsAlpha false, a colour at alpha 0.5 is stored at
// 1.0, and observers of "color" see it through the will/did bracket.
void ColorPanel::setColor(const Color& color)
{
    if (!color.isValid())
        return;
    willChangeValueForKey(QStringLiteral("color"));
    // Without the opacity control the panel deals in opaque colours.
    m_color = m_showsAlpha ? color : color.colorWithAlphaComponent(1.0);
    m_updatingPickers = true;
    m_wheel->setCurrentColor(m_color.qColor());
    m_updatingPickers = false;
    didChangeValueForKey(QStringLiteral("color"));
}

void ColorPanel::setShowsAlpha(bool shows)
{
    if (shows == m_showsAlpha)
        return;
    setObservedValue(m_showsAlpha, shows, QStringLiteral("showsAlpha"));
    // Changing the option happens under the flag, so any colour signal the dialog emits is not
    // taken as a user choice.
    m_updatingPickers = true;
    m_wheel->setOption(QColorDialog::ShowAlphaChannel, shows);
    m_updatingPickers = false;
}

// Null and already attached lists are ignored. Appending to m_lists and to the combo box together
// keeps their indices equal.
void ColorPanel::attachColorList(const Ref<ColorList>& list)
{
    if (!list || m_lists.contains(list))
        return;
    m_lists.append(list);
    m_listChooser->addItem(list->name());
}

QString ColorPanel::selectedItemIdentifier() const
{
    const int page = m_pages->currentIndex();
    // The page index doubles as the mode-item index. Out of range, the result is an empty string.
    return page >= 0 && page < m_modeItems.size() ? m_modeItems[page]->itemIdentifier() : QString();
}

// Accepts either an identifier string or a ColorPanelModeItem. An identifier that matches no item
// changes nothing.
void ColorPanel::selectMode(const QVariant& item)
{
    QString identifier = item.toString();
    if (auto modeItem = objectCast<ColorPanelModeItem>(item))
        identifier = modeItem->itemIdentifier();
    for (qsizetype i = 0; i < m_modeItems.size(); ++i) {
        if (m_modeItems[i]->itemIdentifier() != identifier)
            continue;
        m_pages->setCurrentIndex(int(i));
        const QList<QAction*> actions = m_modeBar->actions();
        // Actions were added in m_modeItems order, so the action at index i belongs to page i.
        for (qsizetype k = 0; k < actions.size(); ++k)
            actions[k]->setChecked(k == i);
    }
}

bool ColorPanel::isPickerViewLent() const
{
    // The view counts as lent when something other than the panel is its parent.
    return contentView() && contentView()->parentWidget() != this;
}

void ColorPanel::reclaimPickerView()
{
    QWidget* view = contentView();
    if (!view || !isPickerViewLent())
        return;
    // Putting the view back in the panel's layout reparents it. It is shown because the borrower
    // may have hidden it.
    layout()->addWidget(view);
    view->show();
}

void ColorPanel::orderFront(const QVariant& sender)
{
    // While the panel is disabled, nothing happens here, not even reclaiming the view.
    if (!s_enabled)
        return;
    reclaimPickerView();
    Panel::orderFront(sender);
}

void ColorPanel::makeKeyAndOrderFront(const QVariant& sender)
{
    if (!s_enabled)
        return;
    reclaimPickerView();
    Panel::makeKeyAndOrderFront(sender);
}

void ColorPanel::setFrameFromContentRect(const QRectF& contentRect)
{
    setFrame(frameRectForContentRect(contentRect), true);
}

// A null owner drops the receiver, so no function is held without an owner.
void ColorPanel::setColorReceiver(Reflective* owner, std::function<void(const Color&)> receiver)
{
    m_receiverOwner = ActionTarget(owner);
    m_receiver = owner ? std::move(receiver) : nullptr;
}

void ColorPanel::userChoseColor(const Color& color)
{
    if (!color.isValid())
        return;
    setColor(color);
    // The colour is read back after setColor, so the receiver and the action see any alpha
    // clamping. For example, alpha 0.4 arrives as 1.0 when alpha is hidden.
    const Color chosen = m_color;
    const bool hasReceiver = m_receiverOwner && m_receiver;
    if (hasReceiver) {
        // A copy: the receiver may take the panel away from itself.
        const auto receiver = m_receiver;
        receiver(chosen);
    }
    // The action goes out when a target is set, or when there is no receiver; with a receiver and
    // no target, only the receiver hears of the change.
    if (target() || !hasReceiver)
        sendAction();
}

QVariant ColorPanel::senderValue() const
{
    // The panel is passed as a QWidget* to match Control::senderValue, so Control::fromSender can
    // find it.
    return QVariant::fromValue(static_cast<QWidget*>(const_cast<ColorPanel*>(this)));
}

} // namespace pf
