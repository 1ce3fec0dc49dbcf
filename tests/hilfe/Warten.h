// The one bounded wait of the C++ tests, the same as `warten` in the shell
// tests and in tests/hilfe/warten.py: poll a condition until it holds, and
// when it does not within its bound, say in German what was awaited.
#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSet>
#include <QString>
#include <QTest>
#include <QThread>

struct TGewartet {
    bool erfuellt;
    QString meldung;  // empty when erfuellt
    explicit operator bool() const { return erfuellt; }
};

// What timed out so far in this process. A wait for the same thing fails at
// once: a window that never came costs its bound once, not once for every
// step that would look at it.
inline QSet<QString>& Ausgeblieben() {
    static QSet<QString> was;
    return was;
}

// Polls bedingung every 20 ms, handling this thread's Qt events in between,
// until it returns true or `sekunden` have passed.
template <class F>
TGewartet Warten(int sekunden, const QString& was, F&& bedingung) {
    if (Ausgeblieben().contains(was)) return {false, "Zeitüberschreitung (schon zuvor ausgeblieben): " + was};
    const QDeadlineTimer frist(qint64(sekunden) * 1000);
    for (;;) {
        if (bedingung()) return {true, {}};
        if (frist.hasExpired()) break;
        if (QCoreApplication::instance()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(20);
    }
    Ausgeblieben().insert(was);
    return {false, QStringLiteral("Zeitüberschreitung nach %1 s: %2").arg(sekunden).arg(was)};
}

// In a QtTest function: fails it, naming what was awaited.
#define WARTEN(sekunden, was, ...)                                          \
    do {                                                                    \
        const TGewartet gewartet_ = Warten((sekunden), (was), __VA_ARGS__); \
        if (!gewartet_) QFAIL(qPrintable(gewartet_.meldung));               \
    } while (false)
