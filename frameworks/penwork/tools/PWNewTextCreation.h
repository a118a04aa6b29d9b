#pragma once

#include "platform/foundation/Object.h"

#include <QString>

class PWDrawableObject;

// A text object made to be typed into at once. It is put in its layer without an undo step;
// when the typing ends, a text that holds something becomes one undo step under the tool's
// action name, and a text left empty is taken out again, leaving nothing behind.
class PWNewTextCreation {
public:
    PWNewTextCreation(PWDrawableObject& object, QString actionName);

    bool isFor(const PWDrawableObject* object) const;
    // Settles the creation once the editor has committed its text.
    void finish();

    // Records, as one undo step named `actionName`, that an object put in its layer without
    // undo was added there (and selected).
    static void recordCreation(PWDrawableObject& object, const QString& actionName);
    static bool isEmptyText(const PWDrawableObject& object);

private:
    pf::Weak<PWDrawableObject> m_object;
    QString m_actionName;
};
