/*
 * Registers the undo manager's two debugging methods with the platform class system. The dump puts
 * the class name and hexadecimal address above the state text.
 */
#include "frameworks/penwork/support/RVUndoManager.h"

PF_DEFINE_CLASS(RVUndoManager, pf::UndoManager)
{
    b.method("dumpOfUndoManagerState", &RVUndoManager::dumpOfUndoManagerState);
    b.method("explodeTopUndoAction", &RVUndoManager::explodeTopUndoAction);
}

QString RVUndoManager::dumpOfUndoManagerState() const
{
    return QStringLiteral("%1 %2\n%3").arg(className(), QStringLiteral("0x%1").arg(quintptr(this), 0, 16), dumpState());
}
