#pragma once

#include <QSizeF>
#include <QString>

#include <atomic>
#include <mutex>

// Class-wide settings of the framework's classes (anti-aliasing, path editing, handle size...)
// live in the user defaults, so that a setting the user changes holds for every object at once
// and again after a relaunch. Each read answers the stored value, or the class's own default
// when none is stored or the stored value is not usable; reading is safe from any thread.
namespace PWClassSettings {

bool flag(const QString& key, bool fallback);
void setFlag(const QString& key, bool value);
// Numbers that are not finite are never answered: the fallback is.
double number(const QString& key, double fallback);
void setNumber(const QString& key, double value);
// A size kept as "{width, height}".
QSizeF size(const QString& key, const QSizeF& fallback);
void setSize(const QString& key, const QSizeF& value);

// A flag read for every object made or drawn: its answer is kept until the user defaults next
// change, so that reading it takes no lookup by its name. Safe from any thread.
class Flag {
public:
    Flag(QString key, bool fallback) : m_key(std::move(key)), m_fallback(fallback) { }
    bool value() const;

private:
    const QString m_key;
    const bool m_fallback;
    // The user defaults' count when the answer was read, shifted left by one, with the answer
    // in the lowest bit; 0 before the first reading.
    mutable std::atomic<quint64> m_answer{0};
};

// A size read for every redraw request (the handle size), kept as a Flag keeps its answer.
class Size {
public:
    Size(QString key, QSizeF fallback) : m_key(std::move(key)), m_fallback(fallback) { }
    QSizeF value() const;

private:
    const QString m_key;
    const QSizeF m_fallback;
    mutable std::mutex m_mutex;
    // The user defaults' count when the answer was read (counts start at 1); 0 before then.
    mutable quint64 m_generation = 0;
    mutable QSizeF m_answer;
};

} // namespace PWClassSettings
