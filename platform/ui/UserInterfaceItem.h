#pragma once

#include <QIcon>
#include <QString>
#include <QVariant>

namespace pf {

class Reflective;

// The state a menu item, check box or segment shows.
enum class ControlState : int { Mixed = -1, Off = 0, On = 1 };

// Something on screen that sends an action and is validated by the responder that would
// receive it: menu items, toolbar items, buttons. A validator reads the action, tag and
// represented object, and may set the title, state, image and enabled flag; kinds of item
// that have no title or state ignore those setters.
class UserInterfaceItem {
public:
    virtual ~UserInterfaceItem() = default;

    virtual QString action() const = 0;
    // The explicit target, or null for an action that travels the responder chain.
    virtual Reflective* target() const { return nullptr; }
    virtual int tag() const { return 0; }
    virtual QVariant representedObject() const { return {}; }

    virtual bool isEnabled() const = 0;
    virtual void setEnabled(bool enabled) = 0;

    virtual QString title() const { return {}; }
    virtual void setTitle(const QString&) { }
    // The title as words, for undo names and messages made from a sender's title.
    QString plainTitle() const { return withoutMnemonic(title()); }
    // Drops the "&" that marks a menu's keyboard letter ("Select &All" is "Select All");
    // "&&" stands for a plain "&".
    static QString withoutMnemonic(const QString& text);
    virtual ControlState state() const { return ControlState::Off; }
    virtual void setState(ControlState) { }
    virtual QIcon image() const { return {}; }
    virtual void setImage(const QIcon&) { }

    // What the receiver of the action gets as its sender.
    virtual QVariant senderValue() const = 0;
};

inline QString UserInterfaceItem::withoutMnemonic(const QString& text)
{
    QString plain;
    plain.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'&') {
            plain += text[i];
        } else if (i + 1 < text.size() && text[i + 1] == u'&') {
            plain += u'&';
            ++i;
        }
    }
    return plain;
}

} // namespace pf
