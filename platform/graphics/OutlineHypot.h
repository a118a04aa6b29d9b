#pragma once

namespace pf {

// A cheaper hypot for the stroker, and only for it.
//
// Qt's stroker offsets each curve by normalising its control lines, and each of those calls the
// C library's hypot, whose result is correctly rounded by a correction step with a division: a
// fifth of the time of outlining a long round-joined line. An outline only ever lies within a
// threshold of the true parallel, so it gains nothing from that last bit. This program therefore
// defines hypot itself: on a thread inside a Scope it answers sqrt(x² + y²), within an ulp of the
// C library's; everywhere else, and for arguments that could overflow or underflow, it answers
// the C library's own. Qt's libraries call hypot through the dynamic linker, which finds the
// program's definition first.
//
// The switch QUILLORY_EXACT_HYPOT=1 (read once) keeps the C library's answer inside Scopes too,
// so that the same program can be measured both ways.
class OutlineHypot {
public:
    // While one lives, hypot on this thread takes the cheaper way.
    class Scope {
    public:
        Scope();
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        bool m_outer;
    };

    static constexpr const char* kExactVariable = "QUILLORY_EXACT_HYPOT";

    // Whether the switch's value (null when unset) asks for the C library's answer throughout.
    static bool exactAskedBy(const char* value);
    // Whether hypot on this thread takes the cheaper way now.
    static bool isActive();
    // The C library's own hypot.
    static double exact(double x, double y);
};

} // namespace pf
