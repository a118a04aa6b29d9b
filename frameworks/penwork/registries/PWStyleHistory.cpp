/*
 * Keeps a most-recent-first list of styles, capped at a maximum length, with one shared instance
 * whose head stands for the current style. enterStyle moves a style to the front, trims the tail
 * and posts kStyleHistoryNewStyleNotification. setMaximumLength clamps the length and trims. The
 * static accessors all work through defaultHistory.
 */
#include "frameworks/penwork/registries/PWStyleHistory.h"

#include "frameworks/penwork/styles/PWStyle.h"
#include "platform/foundation/NotificationCenter.h"

#include <algorithm>

PF_DEFINE_CLASS(PWStyleHistory, pf::Object)
{
    b.property("latestStyle", &PWStyleHistory::latestStyle);
    b.property("maximumLength", &PWStyleHistory::maximumLength, &PWStyleHistory::setMaximumLength);
    b.classMethod("defaultHistory", [](const pf::Class&, const QVariantList&) {
        return pf::toVariant(PWStyleHistory::defaultHistory());
    });
    b.classMethod("currentStyle",
                  [](const pf::Class&, const QVariantList&) { return pf::toVariant(PWStyleHistory::currentStyle()); });
    b.classMethod("setCurrentStyle:", [](const pf::Class&, const QVariantList& args) {
        PWStyleHistory::setCurrentStyle(pf::objectCast<PWStyle>(args.value(0)));
        return QVariant();
    });
}

pf::Ref<PWStyleHistory> PWStyleHistory::defaultHistory()
{
    // A function-local static is built once, on the first call, and then shared for the rest of
    // the program.
    static const pf::Ref<PWStyleHistory> history = std::make_shared<PWStyleHistory>();
    return history;
}

void PWStyleHistory::setCurrentStyle(const pf::Ref<PWStyle>& style)
{
    defaultHistory()->enterStyle(style);
}

pf::Ref<PWStyle> PWStyleHistory::currentStyle()
{
    return defaultHistory()->latestStyle();
}

void PWStyleHistory::enterStyle(const pf::Ref<PWStyle>& style)
{
    // Entering the style already at the front, or null, changes nothing and posts no notification.
    if (!style || (!m_styles.isEmpty() && m_styles.first() == style))
        return;
    // Removing before prepending keeps each style in the list once. With a maximum of 3, [A, B, C]
    // plus C gives [C, A, B], and then D gives [D, C, A].
    m_styles.removeAll(style);
    m_styles.prepend(style);
    while (m_styles.size() > m_maximumLength)
        m_styles.removeLast();
    pf::NotificationCenter::defaultCenter().post(kStyleHistoryNewStyleNotification, this);
}

pf::Ref<PWStyle> PWStyleHistory::latestStyle() const
{
    return m_styles.isEmpty() ? nullptr : m_styles.first();
}

void PWStyleHistory::setMaximumLength(int length)
{
    // For example, 0 becomes 1. Styles trimmed here post no notification.
    m_maximumLength = std::clamp(length, 1, kMaxMaximumLength);
    while (m_styles.size() > m_maximumLength)
        m_styles.removeLast();
}

void PWStyleHistory::removeAllStyles()
{
    // Posts no notification, and latestStyle answers null afterwards.
    m_styles.clear();
}
