#pragma once

#include <QString>

class PWDrawableObject;

namespace pf {
class Class;
}

// Double-click conversion of drawables: which kind each class turns into, and the question
// asked before a special shape (a round rectangle, arc, regular polygon or reshapable shape)
// gives up its special status. The kinds go into the class tables, where the framework looks them
// up; the question is the framework's conversion confirmer.
struct PWDrawableObjectQuilloryExtensions {
    // User default: true suppresses the confirmation.
    static const QString kConfirmObjectConversionAlertKey;

    static void install();

    // Whether `object` may be converted into `cls`; asks the user (once, unless suppressed) for
    // the special shapes.
    static bool confirmObjectConversion(PWDrawableObject& object, const pf::Class& cls);
};
