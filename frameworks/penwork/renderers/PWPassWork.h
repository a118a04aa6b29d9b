#pragma once

#include "platform/graphics/GraphicsContext.h"

#include <QtGlobal>

// What one kind of costly drawing (filters, pattern tiles) has spent in the drawing pass under
// way on this thread, against its own budget, and whether it has warned in that pass. Each kind
// keeps its own, thread_local, and reads it through current(), which starts it afresh at each
// new pass.
struct PWPassWork {
    quint64 pass = 0;
    double spent = 0.0;
    bool warned = false;

    static PWPassWork& current(PWPassWork& kept)
    {
        const quint64 pass = pf::GraphicsContext::passNumber();
        if (kept.pass != pass)
            kept = PWPassWork{pass, 0.0, false};
        return kept;
    }
};
