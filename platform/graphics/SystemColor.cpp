/*
 * Each system colour is read from a role of the application palette at the moment it is asked for,
 * so every call follows the palette then in force. A static table pairs each platform name with
 * its accessor; named() scans it for an exact match and names() lists the names in table order.
 * Several names share one role (Highlight backs selection, tint and focus),
 * secondarySelectedControl blends two roles, and templateTint picks one of these colours for each
 * template state.
 */
#include "platform/graphics/SystemColor.h"

#include <QGuiApplication>
#include <QPalette>

namespace pf {

namespace {

// Stores the accessor rather than a colour, so a lookup by name reads the palette at call time
// like a direct call does.
struct Entry {
    const char* name;
    Color (*colour)();
};

// Reads the Active group unless told otherwise; disabledControlText is the one caller that asks
// for the Disabled group.
Color role(QPalette::ColorRole role, QPalette::ColorGroup group = QPalette::Active)
{
    return Color(QGuiApplication::palette().color(group, role));
}

const QList<Entry>& entries()
{
    // Built once, on first use, as a function-local static; its order is the order names()
    // returns.
    static const QList<Entry> table{
        {"windowBackgroundColor", SystemColor::windowBackground},
        {"windowFrameColor", SystemColor::windowFrame},
        {"underPageBackgroundColor", SystemColor::underPageBackground},
        {"controlColor", SystemColor::control},
        {"controlBackgroundColor", SystemColor::controlBackground},
        {"controlTextColor", SystemColor::controlText},
        {"disabledControlTextColor", SystemColor::disabledControlText},
        {"textColor", SystemColor::text},
        {"textBackgroundColor", SystemColor::textBackground},
        {"selectedTextColor", SystemColor::selectedText},
        {"selectedTextBackgroundColor", SystemColor::selectedTextBackground},
        {"selectedControlColor", SystemColor::selectedControl},
        {"selectedControlTextColor", SystemColor::selectedControlText},
        {"alternateSelectedControlColor", SystemColor::alternateSelectedControl},
        {"alternateSelectedControlTextColor", SystemColor::alternateSelectedControlText},
        {"secondarySelectedControlColor", SystemColor::secondarySelectedControl},
        {"currentControlTint", SystemColor::currentControlTint},
        {"keyboardFocusIndicatorColor", SystemColor::keyboardFocusIndicator},
        {"gridColor", SystemColor::grid},
        {"knobColor", SystemColor::knob},
        {"highlightColor", SystemColor::highlight},
        {"shadowColor", SystemColor::shadow},
    };
    return table;
}

} // namespace

Color SystemColor::windowBackground()
{
    return role(QPalette::Window);
}
Color SystemColor::windowFrame()
{
    return role(QPalette::Dark);
}
// A mid grey behind pages, darker than the window.
Color SystemColor::underPageBackground()
{
    return role(QPalette::Mid);
}
Color SystemColor::control()
{
    return role(QPalette::Button);
}
Color SystemColor::controlBackground()
{
    return role(QPalette::Base);
}
Color SystemColor::controlText()
{
    return role(QPalette::ButtonText);
}
Color SystemColor::disabledControlText()
{
    return role(QPalette::ButtonText, QPalette::Disabled);
}
Color SystemColor::text()
{
    return role(QPalette::Text);
}
Color SystemColor::textBackground()
{
    return role(QPalette::Base);
}
Color SystemColor::selectedText()
{
    return role(QPalette::HighlightedText);
}
Color SystemColor::selectedTextBackground()
{
    return role(QPalette::Highlight);
}
Color SystemColor::selectedControl()
{
    return role(QPalette::Highlight);
}
Color SystemColor::selectedControlText()
{
    return role(QPalette::HighlightedText);
}
Color SystemColor::alternateSelectedControl()
{
    return role(QPalette::Highlight);
}
Color SystemColor::alternateSelectedControlText()
{
    return role(QPalette::HighlightedText);
}

Color SystemColor::secondarySelectedControl()
{
    // The selection of a view that is not focused: the highlight faded towards the window.
    const Color active = role(QPalette::Highlight);
    const Color window = role(QPalette::Window);
    // Each channel is 35 % highlight and 65 % window: components of 0.2 and 1.0 give 0.35 × 0.2 +
    // 0.65 × 1.0 = 0.72. Neither colour's alpha is used.
    return Color(0.35 * active.redComponent() + 0.65 * window.redComponent(),
                 0.35 * active.greenComponent() + 0.65 * window.greenComponent(),
                 0.35 * active.blueComponent() + 0.65 * window.blueComponent());
}

Color SystemColor::currentControlTint()
{
    return role(QPalette::Highlight);
}
Color SystemColor::keyboardFocusIndicator()
{
    return role(QPalette::Highlight);
}
Color SystemColor::grid()
{
    return role(QPalette::Midlight);
}
Color SystemColor::knob()
{
    return role(QPalette::Dark);
}
Color SystemColor::highlight()
{
    // Reads the Light role, not Highlight.
    return role(QPalette::Light);
}
Color SystemColor::shadow()
{
    return role(QPalette::Shadow);
}

Color SystemColor::named(const QString& name)
{
    for (const Entry& entry : entries()) {
        // The comparison is exact and case-sensitive, and the first matching entry wins.
        if (name == QLatin1String(entry.name))
            return entry.colour();
    }
    // A default-constructed Color, the invalid answer for a name not in the table.
    return {};
}

QStringList SystemColor::names()
{
    QStringList names;
    for (const Entry& entry : entries())
        names.append(QLatin1String(entry.name));
    return names;
}

Color SystemColor::templateTint(TemplateState state)
{
    switch (state) {
    case TemplateState::Disabled: return disabledControlText();
    // Pressed is control text passed through shadowWithLevel(0.5).
    case TemplateState::Pressed: return controlText().shadowWithLevel(0.5);
    case TemplateState::On: return currentControlTint();
    // Normal leaves the switch and falls to the control-text return below, which also serves any
    // value outside the enum.
    case TemplateState::Normal: break;
    }
    return controlText();
}

} // namespace pf
