// The text pane's fonts: the family and face menus, their marks, and the conversions that
// change the family, face or traits of every selected object's own font.

#include "inspectors/VNQL_PWTextShapeController.h"

#include "frameworks/penwork/renderers/PWTextAdornment.h"
#include "platform/foundation/Markers.h"
#include "platform/foundation/Variant.h"
#include "platform/graphics/AttributedString.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Font.h"
#include "platform/ui/FontManager.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MenuItem.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QFontInfo>

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("VNQL_PWTextShapeController", text);
}

// Key path of each object's font, read by usedStringsForFontKey and written through
// setCommonTrait. The attributes key path feeds the preview in setFont.
const QString kFontKeyPath = QStringLiteral("textAdornment.font");
const QString kTextAttributesKeyPath = QStringLiteral("textAdornment.textAttributes");

// Point sizes for WYSIWYG titles: 11 for the fonts menu and 12 for the faces menu.
constexpr double kFontMenuTitleSize = 11.0;
constexpr double kFaceMenuTitleSize = 12.0;

// A member of a family as the font manager lists it: name, face, weight, traits.
struct Member {
    QString fontName;
    QString face;
    int weight = 5;
    unsigned traits = 0;
};

// Reads each font manager entry by position: 0 is the font name, 1 the face, 2 the weight and 3
// the traits. A missing position reads as an empty string or 0.
QList<Member> membersOf(const QString& family)
{
    QList<Member> members;
    // A family this machine lacks has no members, whatever would stand in for it.
    if (family.isEmpty() || !QFontDatabase::families().contains(family))
        return members;
    for (const QVariantList& entry : pf::FontManager::shared()->availableMembersOfFontFamily(family))
        members.append(Member{entry.value(0).toString(), entry.value(1).toString(), entry.value(2).toInt(),
                              entry.value(3).toUInt()});
    return members;
}

pf::MenuItemTitleAttributes titleFont(const pf::Font& font)
{
    pf::MenuItemTitleAttributes attributes;
    // An invalid font leaves the attributes default-built.
    if (font.isValid())
        attributes.font = font.qFont();
    return attributes;
}

void giveTitle(pf::MenuItem& item, const QString& title, const pf::Font& font)
{
    // An invalid font gets a plain title instead of attributes.
    if (font.isValid())
        item.setAttributedTitle(title, titleFont(font));
    else
        item.setTitle(title);
}

// Marks the names in the pop-up's menu and selects the first marked item (none when nothing
// is marked). The pop-up shows its selection as the only one on, so the marks go on after.
void markAndSelect(pf::PopUpButton* popUp, const QSet<QString>& names)
{
    if (!popUp || !popUp->menu())
        return;
    pf::MenuItem* first = VNQL_PWTextShapeController::selectFontsMenu(*popUp->menu(), names);
    popUp->selectItem(first);
    VNQL_PWTextShapeController::selectFontsMenu(*popUp->menu(), names);
    // A long name shows shortened in the middle: the tool tip gives it whole.
    popUp->setToolTip(popUp->titleOfSelectedItem());
}

// The family the menus show for a font's family: the family itself when installed, else the
// one that stands in for it here (Helvetica's match), else none.
QString shownFamily(const QString& family)
{
    if (family.isEmpty() || QFontDatabase::families().contains(family))
        return family;
    // QFontInfo reports the family Qt actually matched for this request, and that family is
    // returned; an invalid font gives an empty string.
    const pf::Font standIn = pf::Font::fromName(family, pf::Font::kSystemFontSize);
    return standIn.isValid() ? QFontInfo(standIn.qFont()).family() : QString();
}

// The font's name as the menus list it: a stand-in family's font under the family it stands for.
QString nameOf(const QFont& font)
{
    // Only the family is swapped for the shown one, so the name can match a menu item; an empty
    // shown family keeps the font's own family.
    QFont listed = font;
    const QString shown = shownFamily(font.family());
    if (!shown.isEmpty())
        listed.setFamily(shown);
    return pf::Font::fromQFont(listed).fontName();
}

} // namespace

// --- Menus ------------------------------------------------------------------------------------------

pf::Ref<pf::Menu> VNQL_PWTextShapeController::makeFontsMenuWithTarget(pf::Reflective* target, const QString& selector,
                                                                      bool withFacesSubmenus)
{
    auto menu = pf::Menu::make(tr("Font"));
    menu->setAutoenablesItems(false);
    // Whether titles are WYSIWYG is decided once per menu from hasWYSIWYGFontMenu.
    const bool wysiwyg = hasWYSIWYGFontMenu();
    pf::FontManager* manager = pf::FontManager::shared();
    for (const QString& family : manager->availableFontFamilies()) {
        // Members are looked up only when submenus are wanted. Otherwise the list stays empty and
        // no family gets a submenu.
        const QList<Member> members = withFacesSubmenus ? membersOf(family) : QList<Member>();
        auto item = std::make_shared<pf::MenuItem>();
        item->setTitle(family);
        item->setAction(selector);
        item->setTarget(target);
        item->setEnabled(true);
        // With submenus and at least one member, the family item carries its first member's font
        // name; otherwise it carries the family name.
        item->setRepresentedObject(withFacesSubmenus && !members.isEmpty() ? members.first().fontName : family);
        const pf::Font familyFont =
            wysiwyg ? pf::Font::fromName(item->representedObject().toString(), kFontMenuTitleSize) : pf::Font();
        if (wysiwyg)
            giveTitle(*item, family, familyFont);
        // A family with one face gets no submenu, and its item alone carries that face's font
        // name.
        if (withFacesSubmenus && members.size() >= 2) {
            auto faces = pf::Menu::make(family);
            for (const Member& member : members) {
                auto face = std::make_shared<pf::MenuItem>();
                face->setTitle(member.face);
                face->setRepresentedObject(member.fontName);
                face->setAction(selector);
                face->setTarget(target);
                face->setEnabled(true);
                // Face titles use the family font with the member's traits, and keep plain titles
                // when the family font is invalid.
                if (wysiwyg && familyFont.isValid())
                    giveTitle(*face, member.face, familyFont.withTraits(member.traits));
                faces->addItem(face);
            }
            item->setSubmenu(faces);
        }
        menu->addItem(item);
    }
    return menu;
}

pf::Ref<pf::Menu> VNQL_PWTextShapeController::makeFacesMenuWithTarget(pf::Reflective* target, const QString& selector,
                                                                      const QString& family)
{
    auto menu = pf::Menu::make(tr("Face"));
    menu->setAutoenablesItems(false);
    const bool wysiwyg = hasWYSIWYGFaceMenu();
    pf::FontManager* manager = pf::FontManager::shared();
    // An empty or missing family gives a menu with no items.
    for (const Member& member : membersOf(family)) {
        auto item = std::make_shared<pf::MenuItem>();
        item->setTitle(member.face);
        item->setRepresentedObject(member.fontName);
        item->setAction(selector);
        item->setTarget(target);
        item->setEnabled(true);
        // WYSIWYG face titles come from the family, traits and weight at size 12. An invalid
        // result leaves a plain title through giveTitle.
        if (wysiwyg)
            giveTitle(*item, member.face,
                      manager->fontWithFamily(family, member.traits, member.weight, kFaceMenuTitleSize));
        menu->addItem(item);
    }
    return menu;
}

// Marks each plain item whose represented object is in names, and each item with a submenu when
// any face in it is marked. Marks are On when there are fewer than two names and Mixed otherwise,
// and the first marked top-level item (or null) is returned. faceName, when given, gets the title
// of the first marked face. Example: names {A-Bold, B}, with family A's submenu holding A-Bold and
// B a plain item, marks A-Bold, A and B as Mixed and returns A if it comes first.
pf::MenuItem* VNQL_PWTextShapeController::selectFontsMenu(pf::Menu& menu, const QSet<QString>& names, QString* faceName)
{
    const pf::ControlState state = names.size() < 2 ? pf::ControlState::On : pf::ControlState::Mixed;
    pf::MenuItem* first = nullptr;
    bool faceGiven = false;
    for (const pf::Ref<pf::MenuItem>& item : menu.items()) {
        // Every top-level item is reset to Off first and each face is set explicitly, so marks
        // from an earlier call never linger.
        item->setState(pf::ControlState::Off);
        if (pf::Menu* submenu = item->submenu()) {
            bool any = false;
            for (const pf::Ref<pf::MenuItem>& face : submenu->items()) {
                const bool marked = names.contains(face->representedObject().toString());
                face->setState(marked ? state : pf::ControlState::Off);
                if (marked && !faceGiven && faceName) {
                    *faceName = face->title();
                    faceGiven = true;
                }
                any = any || marked;
            }
            if (any)
                item->setState(state);
        } else if (names.contains(item->representedObject().toString())) {
            item->setState(state);
        }
        if (!first && item->state() != pf::ControlState::Off)
            first = item.get();
    }
    return first;
}

pf::MenuItem* VNQL_PWTextShapeController::selectFacesMenu(pf::Menu& menu, const QSet<QString>& names)
{
    // The same marking, with no face title wanted.
    return selectFontsMenu(menu, names, nullptr);
}

// --- Changing fonts -----------------------------------------------------------------------------------

void VNQL_PWTextShapeController::setCommonFontValue(const QString& family, const QString&)
{
    pf::FontManager* manager = pf::FontManager::shared();
    // Each selected object's own font is converted, and a failed conversion keeps that object's
    // font unchanged. The key path argument is not used.
    convertFonts(
        [manager, family](const QFont& font) {
            const pf::Font own = pf::Font::fromQFont(font);
            const pf::Font converted = manager->convertFontToFamily(own, family);
            return converted.isValid() ? converted.qFont() : font;
        },
        tr("Change Font"));
}

void VNQL_PWTextShapeController::setCommonFaceValue(const QString& fontName, const QString&)
{
    pf::FontManager* manager = pf::FontManager::shared();
    convertFonts(
        [manager, fontName](const QFont& font) {
            // Converts to the named face; an invalid result keeps the font as it was.
            const pf::Font converted = manager->convertFontToFace(pf::Font::fromQFont(font), fontName);
            return converted.isValid() ? converted.qFont() : font;
        },
        tr("Font Face"));
}

void VNQL_PWTextShapeController::setCommonTrait(unsigned traitMask)
{
    pf::FontManager* manager = pf::FontManager::shared();
    // The conversion is held in m_fontConversion only for the duration of setCommonValue, which
    // receives an empty QFont.
    m_fontConversion = [manager, traitMask](const QFont& font) {
        const pf::Font converted = manager->convertFontToHaveTrait(pf::Font::fromQFont(font), traitMask);
        return converted.isValid() ? converted.qFont() : font;
    };
    try {
        setCommonValue(QVariant(QFont()), kFontKeyPath);
    } catch (...) {
        m_fontConversion = nullptr;
        throw;
    }
    m_fontConversion = nullptr;
}

void VNQL_PWTextShapeController::fontMenuAction(const QVariant& sender)
{
    // The sender is either the menu item itself or a pop-up whose selected item is used.
    auto item = std::dynamic_pointer_cast<pf::MenuItem>(pf::objectFromVariant(sender));
    if (!item) {
        auto* popUp = qobject_cast<pf::PopUpButton*>(pf::Control::fromSender(sender));
        if (popUp && popUp->selectedItem())
            item = popUp->selectedItem()->ref<pf::MenuItem>();
    }
    if (!item)
        return;
    const QString chosen = item->representedObject().toString();
    // An item with no represented object changes nothing.
    if (chosen.isEmpty())
        return;
    // With faces submenus the item names a font (a face); else a family.
    if (mSeparateFacesMenu)
        setCommonFontValue(chosen, kFontKeyPath);
    else
        setCommonFaceValue(chosen, kFontKeyPath);
}

void VNQL_PWTextShapeController::fontFaceAction(const QVariant& sender)
{
    auto item = std::dynamic_pointer_cast<pf::MenuItem>(pf::objectFromVariant(sender));
    if (!item) {
        auto* popUp = qobject_cast<pf::PopUpButton*>(pf::Control::fromSender(sender));
        if (popUp && popUp->selectedItem())
            item = popUp->selectedItem()->ref<pf::MenuItem>();
    }
    // Always treated as a face change, with the item naming a font.
    if (item && !item->representedObject().toString().isEmpty())
        setCommonFaceValue(item->representedObject().toString(), kFontKeyPath);
}

// --- Showing fonts ----------------------------------------------------------------------------------

QSet<QString> VNQL_PWTextShapeController::usedStringsForFontKey(bool familyNames)
{
    QSet<QString> names;
    // Objects whose font is not a QFont, such as those without a text adornment, are skipped. The
    // set merges duplicates, so three objects in two families give two family names.
    for (const pf::Ref<pf::Object>& object : content()) {
        const QVariant font = object->valueForKeyPath(kFontKeyPath);
        if (font.typeId() != QMetaType::QFont)
            continue;
        names.insert(familyNames ? shownFamily(font.value<QFont>().family()) : nameOf(font.value<QFont>()));
    }
    return names;
}

void VNQL_PWTextShapeController::showFontFamily(const QString& family, const QSet<QString>& fontNames)
{
    if (!mFacesPopUpButton)
        return;
    // The faces menu is rebuilt on every call and kept in mFacesMenu, which holds the Ref that the
    // pop-up's menu comes from.
    mFacesMenu = makeFacesMenuWithTarget(this, QStringLiteral("fontFaceAction:"), family);
    mFacesPopUpButton->setMenu(mFacesMenu);
    // A face this machine lacks marks nothing: the pop-up then shows no face.
    markAndSelect(mFacesPopUpButton, fontNames);
}

void VNQL_PWTextShapeController::updateTraitSegments(const QString& family, const QFont* font)
{
    if (!mTextStyleSelector)
        return;
    bool hasBold = false;
    bool hasItalic = false;
    // The bold or italic segment is enabled only if some member of the family has that trait and
    // the objects are unlocked. Example: a family with Regular and Bold faces but no italic face
    // enables Bold only.
    for (const Member& member : membersOf(family)) {
        hasBold = hasBold || (member.traits & pf::Font::BoldFontMask);
        hasItalic = hasItalic || (member.traits & pf::Font::ItalicFontMask);
    }
    const bool editable = !m_locked;
    mTextStyleSelector->setEnabled(editable && hasBold, kBoldSegment);
    mTextStyleSelector->setEnabled(editable && hasItalic, kItalicSegment);
    // A null font selects neither segment.
    const unsigned traits = font ? pf::Font::fromQFont(*font).traits() : 0u;
    mTextStyleSelector->setSelected(font && (traits & pf::Font::BoldFontMask), kBoldSegment);
    mTextStyleSelector->setSelected(font && (traits & pf::Font::ItalicFontMask), kItalicSegment);
}

void VNQL_PWTextShapeController::setFont(const QVariant& value)
{
    if (value.typeId() != QMetaType::QFont) {
        // No text adornment: nothing to show.
        markAndSelect(mFontsPopUpButton, {});
        showFontFamily(QString(), {});
        updateTraitSegments(QString(), nullptr);
        if (mFontPreview)
            mFontPreview->setString(std::nullopt);
        return;
    }
    const QFont font = value.value<QFont>();
    const QString family = shownFamily(font.family());
    const QString fontName = nameOf(font);
    // The fonts pop-up is marked by family or by font name, chosen by mSeparateFacesMenu, to match
    // what its items carry.
    markAndSelect(mFontsPopUpButton, {mSeparateFacesMenu ? family : fontName});
    showFontFamily(family, {fontName});
    if (mFontPreview) {
        // The preview shows only when the common textAttributes value is a map. It then uses this
        // font plus the text colour attribute when present; otherwise the preview is cleared.
        const QVariant attributes = hasContent() ? commonValueForKeyPath(kTextAttributesKeyPath) : QVariant();
        QVariantMap shown;
        if (attributes.typeId() == QMetaType::QVariantMap) {
            const QVariantMap own = attributes.toMap();
            shown.insert(pf::kFontAttributeName, pf::toVariant(std::make_shared<pf::Font>(pf::Font::fromQFont(font))));
            if (own.contains(kPWTextColourAttribute))
                shown.insert(pf::kForegroundColorAttributeName, own.value(kPWTextColourAttribute));
        }
        if (shown.isEmpty())
            mFontPreview->setString(std::nullopt);
        else
            mFontPreview->setWithString(family, shown);
    }
    updateTraitSegments(family, &font);
}

void VNQL_PWTextShapeController::setMixedValueForFont()
{
    // The fonts pop-up marks every family or font name in use, so several names make each marked
    // item Mixed.
    const QSet<QString> names = usedStringsForFontKey(mSeparateFacesMenu);
    markAndSelect(mFontsPopUpButton, names);
    // The faces of the first family used, with every font used marked.
    const QSet<QString> families = usedStringsForFontKey(true);
    const QSet<QString> fontNames = usedStringsForFontKey(false);
    QStringList sorted(families.begin(), families.end());
    sorted.sort();
    // Sorting puts the alphabetically first family first, so Times and Arial give Arial. No
    // families at all give an empty family and an empty faces menu.
    showFontFamily(sorted.value(0), fontNames);
    if (mTextStyleSelector) {
        // Both trait segments stay usable unless the objects are locked, but neither is selected.
        mTextStyleSelector->setEnabled(!m_locked, kBoldSegment);
        mTextStyleSelector->setEnabled(!m_locked, kItalicSegment);
        mTextStyleSelector->setSelected(false, kBoldSegment);
        mTextStyleSelector->setSelected(false, kItalicSegment);
    }
    if (mFontPreview)
        mFontPreview->setString(std::nullopt);
}

void VNQL_PWTextShapeController::setTextAttributes(const QVariant& value)
{
    const QVariant font = value.toMap().value(kPWTextFontAttribute);
    // A map with no font entry, or a font entry that is not a QFont, changes nothing here.
    if (font.typeId() == QMetaType::QFont)
        setFont(font);
}

void VNQL_PWTextShapeController::setMixedValueForTextAttributes()
{
    if (!mFontPreview)
        return;
    // Helvetica at the preview's placeholder size. When it is invalid, the placeholder keeps only
    // the gray colour.
    pf::Font helvetica = pf::Font::fromName(QStringLiteral("Helvetica"), RVTextPreviewView::kPlaceholderFontSize);
    QVariantMap attributes{
        {pf::kForegroundColorAttributeName, pf::toVariant(std::make_shared<pf::Color>(pf::Color(QColor(Qt::gray))))}};
    if (helvetica.isValid())
        attributes.insert(pf::kFontAttributeName, pf::toVariant(std::make_shared<pf::Font>(helvetica)));
    mFontPreview->setString(std::nullopt);
    mFontPreview->setPlaceholderString(pf::AttributedString(tr("Multiple Fonts"), attributes));
}
