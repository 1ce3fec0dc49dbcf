#include "platform/EreignisFehlerDanach.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <exception>
#include <utility>

namespace {

// Set from the moment a handler failed until its error box is up.
bool gFehlerUnterwegs = false;

class TFehlerEreignis : public QEvent {
public:
    explicit TFehlerEreignis(std::exception_ptr f) : QEvent(Typ()), fehler(std::move(f)) {}
    static Type Typ() {
        static const Type typ = static_cast<Type>(QEvent::registerEventType());
        return typ;
    }
    std::exception_ptr fehler;
};

// Brings the error to the error display once the event loop has it, and keeps
// input from the windows until then.
class TFehlerBote : public QObject {
public:
    using QObject::QObject;

    static TFehlerBote& Instanz() {
        static QPointer<TFehlerBote> bote;
        if (!bote) bote = new TFehlerBote(QCoreApplication::instance());
        return *bote;
    }

protected:
    bool event(QEvent* e) override {
        if (e->type() != TFehlerEreignis::Typ()) return QObject::event(e);
        gFehlerUnterwegs = false;
        QCoreApplication::instance()->removeEventFilter(this);
        // Through the dispatch's own error display, which shows the box at
        // once: nothing runs between here and its modality.
        const std::exception_ptr fehler = static_cast<TFehlerEreignis*>(e)->fehler;
        HandlerAusfuehren([&fehler] { std::rethrow_exception(fehler); });
        return true;
    }

    // Input of the user, whatever the device; window-system events (paint,
    // resize, activation) pass.
    bool eventFilter(QObject* o, QEvent* e) override {
        if (!gFehlerUnterwegs || !o->isWidgetType()) return false;
        switch (e->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::KeyPress:
            case QEvent::KeyRelease:
            case QEvent::ShortcutOverride:
            case QEvent::Shortcut:
            case QEvent::Wheel:
            case QEvent::ContextMenu:
            case QEvent::InputMethod:
            case QEvent::TouchBegin:
            case QEvent::TouchUpdate:
            case QEvent::TouchEnd:
            case QEvent::Drop:
                return true;
            default:
                return false;
        }
    }
};

}  // namespace

void HandlerAusfuehrenFehlerDanach(const TNotifyEvent& handler) {
    if (!handler) return;
    std::exception_ptr fehler;
    HandlerAusfuehren([&handler, &fehler] {
        try {
            handler();
        } catch (...) {
            fehler = std::current_exception();
        }
    });
    if (!fehler) return;
    try {
        TFehlerBote& bote = TFehlerBote::Instanz();
        gFehlerUnterwegs = true;
        QCoreApplication::instance()->installEventFilter(&bote);
        // Ahead of the other events posted from now on.
        QCoreApplication::postEvent(&bote, new TFehlerEreignis(fehler), Qt::HighEventPriority);
    } catch (...) {
        // Out of memory: show it now rather than never.
        gFehlerUnterwegs = false;
        HandlerAusfuehren([&fehler] { std::rethrow_exception(fehler); });
    }
}

bool FehlerUnterwegs() { return gFehlerUnterwegs; }
