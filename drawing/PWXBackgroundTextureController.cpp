/*
 * Builds and runs the background pop-up menu, whose texture, colour and none items all target this
 * controller, so picking one calls textureChooseAction:, textureColourAction: or
 * removeBackgroundTextureAction:. Each of these actions selects its item, which retitles the
 * pop-up button. It then hands a colour and a name to the delegate through apply, and sets or
 * clears the colour item's swatch. sync and validateMenuItem work the other way: they read the
 * delegate's current background name to select or check the matching item. While the shared colour
 * panel targets the controller it feeds changeColor:, and finish or the destructor detach it.
 */
#include "drawing/PWXBackgroundTextureController.h"

#include "platform/foundation/Exception.h"
#include "platform/ui/Bundle.h"
#include "platform/ui/ColorPanel.h"
#include "platform/ui/ColorWell.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MenuItem.h"

#include <QCoreApplication>
#include <QDir>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>

#include <mutex>

const QString PWXBackgroundTextureController::kTexturesFolder = QStringLiteral("Background_Textures");

// Methods are registered under selector names so that menu items and the colour panel can reach
// them by name through the reflective layer.
PF_DEFINE_CLASS(PWXBackgroundTextureController, pf::Object)
{
    using C = PWXBackgroundTextureController;
    b.method("textureChooseAction:", &C::textureChooseAction);
    b.method("textureColourAction:", &C::textureColourAction);
    b.method("removeBackgroundTextureAction:", &C::removeBackgroundTextureAction);
    b.method("changeColor:", &C::changeColor);
    b.method("sync", &C::sync);
    b.method("finish", &C::finish);
    b.method("validateMenuItem:",
             std::function<QVariant(C&, const QVariantList&)>([](C& self, const QVariantList& args) {
                 // The menu passes the item as a variant; anything that is not a menu item answers
                 // false, so the item is disabled and validateMenuItem is not called.
                 pf::Ref<pf::MenuItem> item = pf::objectCast<pf::MenuItem>(args.value(0));
                 return QVariant(item && self.validateMenuItem(*item));
             }));
}

namespace {

// A null image gives an empty icon, so the item shows no picture rather than a blank one.
QIcon iconOf(const QImage& image)
{
    return image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image));
}

} // namespace

QList<pf::Ref<PWXBackgroundTexture>> PWXBackgroundTextureController::availableTextures()
{
    // The lock makes concurrent first callers read the folder once between them; each caller gets
    // its own copy of the list of references.
    static std::mutex lock;
    static QList<pf::Ref<PWXBackgroundTexture>> shared;
    std::lock_guard guard(lock);
    if (shared.isEmpty())
        shared = texturesInFolder(QDir(pf::Bundle::main().resourcePath()).filePath(kTexturesFolder));
    return shared;
}

QList<pf::Ref<PWXBackgroundTexture>> PWXBackgroundTextureController::texturesInFolder(const QString& folder)
{
    QList<pf::Ref<PWXBackgroundTexture>> textures;
    const QDir dir(folder);
    // Files are listed in name order; textureWithPath answers null for a file it cannot use, and
    // that file is skipped.
    for (const QString& file : dir.entryList(QDir::Files, QDir::Name)) {
        if (pf::Ref<PWXBackgroundTexture> texture = PWXBackgroundTexture::textureWithPath(dir.filePath(file)))
            textures.append(texture);
    }
    return textures;
}

PWXBackgroundTextureController::PWXBackgroundTextureController() : PWXBackgroundTextureController(availableTextures())
{
}

PWXBackgroundTextureController::PWXBackgroundTextureController(QList<pf::Ref<PWXBackgroundTexture>> textures)
    : m_textures(std::move(textures)), m_menu(pf::Menu::make())
{
    // The menu is filled before any button exists; setPopUpButton fills it again.
    populateTextureMenu(*m_menu);
}

PWXBackgroundTextureController::~PWXBackgroundTextureController()
{
    // sharedExists is asked first so that destroying a controller never creates the panel just to
    // check it; a panel left targeting this object would send to a destroyed controller.
    if (pf::ColorPanel::sharedExists() && pf::ColorPanel::shared()->target() == this)
        pf::ColorPanel::shared()->setTarget(nullptr);
}

void PWXBackgroundTextureController::setPopUpButton(QPushButton* button)
{
    m_popUp = button;
    // Refilling drops the old items, and populateTextureMenu clears m_selected along with them.
    populateTextureMenu(*m_menu);
    if (button)
        button->setMenu(m_menu->qMenu());
    // The delegate may still be setting up: the selection follows it once this event is done.
    std::weak_ptr<pf::Object> self = weak();
    // Only a weak reference is captured, so a controller destroyed before the timer fires is
    // simply skipped.
    QTimer::singleShot(0, [self] {
        if (auto controller = std::static_pointer_cast<PWXBackgroundTextureController>(self.lock()))
            controller->sync();
    });
}

void PWXBackgroundTextureController::selectItem(pf::MenuItem* item)
{
    m_selected = item;
    updateTitle();
}

void PWXBackgroundTextureController::populateTextureMenu(pf::Menu& menu)
{
    // m_selected is a raw pointer into this menu's items, so it must be cleared before they are
    // removed; filling any other menu leaves the selection alone.
    if (&menu == m_menu.get())
        m_selected = nullptr;
    menu.removeAllItems();
    for (const pf::Ref<PWXBackgroundTexture>& texture : m_textures) {
        auto item = pf::MenuItem::make(texture->name(), QStringLiteral("textureChooseAction:"));
        item->setTarget(this);
        // The represented texture is how textureChooseAction and validateMenuItem tell which
        // texture an item stands for.
        item->setRepresentedObject(pf::toVariant(texture));
        item->setImage(iconOf(texture->image()));
        item->setState(pf::ControlState::Off);
        menu.addItem(item);
    }
    // Texture items come first, then a separator, then the colour and none items, which are told
    // apart by their tags.
    menu.addItem(pf::MenuItem::separator());
    auto colour = pf::MenuItem::make(QCoreApplication::translate("PWXBackgroundTextureController", "Color..."),
                                     QStringLiteral("textureColourAction:"));
    colour->setTag(kColourItemTag);
    colour->setTarget(this);
    colour->setState(pf::ControlState::Off);
    menu.addItem(colour);
    auto none = pf::MenuItem::make(QCoreApplication::translate("PWXBackgroundTextureController", "None"),
                                   QStringLiteral("removeBackgroundTextureAction:"));
    none->setTag(kNoneItemTag);
    none->setTarget(this);
    none->setState(pf::ControlState::Off);
    menu.addItem(none);
}

void PWXBackgroundTextureController::sync()
{
    const QString name = currentName();
    pf::MenuItem* colour = colourItem();
    // The fixed-colour name means a plain colour: the colour item shows a swatch of the delegate's
    // current colour, or no image if there is none.
    if (name == PWXBackgroundTexture::kFixedColourName) {
        pf::Reflective* delegate = this->delegate();
        pf::Ref<pf::Color> current = delegate && delegate->respondsTo(QStringLiteral("currentBackgroundTexture"))
            ? pf::objectCast<pf::Color>(delegate->perform(QStringLiteral("currentBackgroundTexture")))
            : nullptr;
        if (colour)
            colour->setImage(current ? iconOf(PWXBackgroundTexture::swatchOfColour(*current)) : QIcon());
        selectItem(colour);
        return;
    }
    if (colour)
        colour->setImage(QIcon());
    pf::MenuItem* chosen = nullptr;
    // An empty name, or a name that matches no texture title, selects the none item. The tag test
    // keeps a texture titled like a special item from matching it.
    if (!name.isEmpty()) {
        for (const pf::Ref<pf::MenuItem>& item : m_menu->items()) {
            if (!item->isSeparatorItem() && item->tag() != kColourItemTag && item->tag() != kNoneItemTag
                && item->title() == name) {
                chosen = item.get();
                break;
            }
        }
    }
    selectItem(chosen ? chosen : m_menu->itemWithTag(kNoneItemTag));
}

void PWXBackgroundTextureController::finish()
{
    if (!pf::ColorPanel::sharedExists())
        return;
    pf::ColorPanel* panel = pf::ColorPanel::shared();
    // This restores the alpha control that textureColourAction hid.
    panel->setShowsAlpha(true);
    panel->setTarget(nullptr);
    panel->orderOut({});
}

bool PWXBackgroundTextureController::validateMenuItem(pf::MenuItem& item)
{
    const QString name = currentName();
    // For example, an empty current name checks None and unchecks Color...; the fixed-colour name
    // does the reverse.
    if (item.tag() == kNoneItemTag) {
        item.setState(name.isEmpty() ? pf::ControlState::On : pf::ControlState::Off);
        return true;
    }
    if (item.tag() == kColourItemTag) {
        item.setState(name == PWXBackgroundTexture::kFixedColourName ? pf::ControlState::On : pf::ControlState::Off);
        return true;
    }
    if (auto texture = pf::objectCast<PWXBackgroundTexture>(item.representedObject())) {
        item.setState(texture->name() == name ? pf::ControlState::On : pf::ControlState::Off);
        return true;
    }
    // An item with no tag and no texture is disabled.
    return false;
}

void PWXBackgroundTextureController::textureChooseAction(const QVariant& sender)
{
    pf::Ref<pf::MenuItem> item = pf::objectCast<pf::MenuItem>(sender);
    auto texture = item ? pf::objectCast<PWXBackgroundTexture>(item->representedObject()) : nullptr;
    if (!texture)
        return;
    selectItem(item.get());
    // The texture's own colour and its name go to the delegate.
    apply(pf::toVariant(std::make_shared<pf::Color>(texture->color())), texture->name());
    if (pf::MenuItem* colour = colourItem())
        colour->setImage(QIcon());
}

void PWXBackgroundTextureController::textureColourAction(const QVariant&)
{
    selectItem(colourItem());
    // Colour wells are deactivated so that panel changes reach this controller instead of a well.
    pf::ColorWell::deactivateAll();
    pf::ColorPanel* panel = pf::ColorPanel::shared();
    panel->setShowsAlpha(false);
    panel->setTarget(this);
    panel->setAction(QStringLiteral("changeColor:"));
    panel->orderFront({});
    pf::Reflective* delegate = this->delegate();
    if (delegate && delegate->respondsTo(QStringLiteral("currentBackgroundTexture"))) {
        pf::Ref<pf::Color> current =
            pf::objectCast<pf::Color>(delegate->perform(QStringLiteral("currentBackgroundTexture")));
        if (current) {
            // A texture has a pattern image; a plain colour raises when asked for one.
            bool pattern = false;
            try {
                pattern = !current->patternImage().isNull();
            } catch (const pf::Exception&) {
                pattern = false;
            }
            panel->setColor(pattern ? pf::Color::white() : *current);
        }
    }
    // The panel's colour is applied at once, so choosing the item takes effect even if the panel
    // is never touched.
    changeColor(panel->senderValue());
}

void PWXBackgroundTextureController::changeColor(const QVariant&)
{
    // The sender is ignored; the colour is read from the shared panel.
    const pf::Color colour = pf::ColorPanel::shared()->color();
    apply(pf::toVariant(std::make_shared<pf::Color>(colour)), PWXBackgroundTexture::kFixedColourName);
    if (pf::MenuItem* item = colourItem())
        item->setImage(iconOf(PWXBackgroundTexture::swatchOfColour(colour)));
}

void PWXBackgroundTextureController::removeBackgroundTextureAction(const QVariant&)
{
    selectItem(m_menu->itemWithTag(kNoneItemTag));
    // Two null variants tell the delegate there is no colour and no name.
    apply(QVariant(), QVariant());
    if (pf::MenuItem* colour = colourItem())
        colour->setImage(QIcon());
}

pf::MenuItem* PWXBackgroundTextureController::colourItem() const
{
    return m_menu->itemWithTag(kColourItemTag);
}

QString PWXBackgroundTextureController::currentName() const
{
    pf::Reflective* delegate = this->delegate();
    // If there is no delegate, or it does not answer, the name is empty and "None" counts as
    // current.
    if (!delegate || !delegate->respondsTo(QStringLiteral("currentBackgroundTextureName")))
        return {};
    return delegate->perform(QStringLiteral("currentBackgroundTextureName")).toString();
}

void PWXBackgroundTextureController::apply(const QVariant& colour, const QVariant& name)
{
    pf::Reflective* delegate = this->delegate();
    if (!delegate)
        return;
    const QVariant self = pf::toVariant(ref<pf::Object>());
    // The colour is sent before the name, and each is sent only if the delegate answers it.
    if (delegate->respondsTo(QStringLiteral("textureController:applyTexture:")))
        delegate->perform(QStringLiteral("textureController:applyTexture:"), {self, colour});
    if (delegate->respondsTo(QStringLiteral("textureController:setBackgroundTextureName:")))
        delegate->perform(QStringLiteral("textureController:setBackgroundTextureName:"), {self, name});
}

void PWXBackgroundTextureController::updateTitle()
{
    // QPointer becomes null once the button is deleted, so a destroyed button is never touched.
    if (m_popUp)
        m_popUp->setText(m_selected ? m_selected->title() : QString());
}
