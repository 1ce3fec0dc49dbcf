#include "platform/Formular.h"

#include <QApplication>
#include <QEvent>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QVariant>
#include <cmath>
#include <stdexcept>

#include "platform/Steuerelemente.h"
#include "platform/Wayland.h"

namespace {

TNotifyEvent Handler(const QObject& o, const char* ereignis, const std::map<std::string, TNotifyEvent>& tabelle) {
    const QVariant name = o.property(ereignis);
    if (!name.isValid()) return {};
    const auto it = tabelle.find(name.toString().toStdString());
    if (it == tabelle.end())
        throw std::logic_error(o.objectName().toStdString() + "." + ereignis + ": keine Methode " +
                               name.toString().toStdString());
    return it->second;
}

// The layout names Tahoma. Where fontconfig has no Tahoma, the metric-compatible
// copy of fonts-wine stands in; fontconfig does not list its folder, so the file
// is registered with this application only (Qt's own dialogs and menus keep the
// desktop's font). Without either, fontconfig's choice for Tahoma (DejaVu Sans)
// draws the text.
void SchriftBereitstellen(const QString& familie) {
    static bool erledigt = false;
    const QString tahoma = QStringLiteral(KARTEI_TAHOMA);
    if (erledigt || tahoma.isEmpty() || familie.compare(QLatin1String("Tahoma"), Qt::CaseInsensitive) != 0) return;
    erledigt = true;
    if (!QFontDatabase::families().contains(familie, Qt::CaseInsensitive)) QFontDatabase::addApplicationFont(tahoma);
}

// UMGEHUNG(Qt 6.4, QXcbWindow::handleButtonPressEvent; X11; desktop_x11/tastenNachKlick)
// A click on a window makes Qt's X11 plugin activate that window itself
// (QWindow::requestActivate), past the window manager, even while a modal
// window blocks it: the blocked window then holds the keyboard and swallows
// every key, and the box that waits for an answer gets none. Passing the
// activation on to the modal window puts the keyboard where the user can
// answer. On Wayland the compositor activates the clicked window itself
// (see WaylandModalNachvorn); other platforms never activate a blocked window.
void AktivierungAnDieModaleBoxGeben(const QWidget* blockiert) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || modal == blockiert) return;
    modal->raise();
    modal->activateWindow();
}

}  // namespace

TForm::TForm(QWidget* parent) : QWidget(parent) {
    // Forms are drawn in the button-face colour, not the base colour.
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);
}

void TForm::DoCreate() { HandlerAusfuehren(OnCreate); }

void TForm::Ansagen(const std::string& text) {
    NachDemHandler([form = QPointer<TForm>(this), text = QString::fromStdString(text)] {
        // A window nobody sees says nothing; its notification would appear
        // only when the window does, as if it were news then.
        if (!form || !form->isVisible()) return;
        if (!form->ansage_) form->ansage_ = new TAnsage(form);
        form->ansage_->Ansagen(text);
    });
}

void TForm::LayoutUebernehmen(const THandlerTabelle& handler) {
    QFont f = font();
    SchriftBereitstellen(f.family());
    if (f.pointSizeF() > 0) {
        f.setPixelSize(static_cast<int>(std::lround(f.pointSizeF() * 96.0 / 72.0)));
        setFont(f);
    }
    for (TLabel* label : findChildren<TLabel*>()) label->AutoSize();
    OnCreate = Handler(*this, "OnCreate", handler);
    for (TButton* button : findChildren<TButton*>()) button->OnClick = Handler(*button, "OnClick", handler);
}

bool TForm::event(QEvent* e) {
    switch (e->type()) {
        case QEvent::WindowBlocked:
            blockiert_ = true;
            break;
        case QEvent::WindowUnblocked:
            blockiert_ = false;
            break;
        case QEvent::WindowActivate:
            if (blockiert_) {
                AktivierungAnDieModaleBoxGeben(this);
                WaylandModalNachvorn(this);
            }
            break;
        default:
            break;
    }
    return QWidget::event(e);
}
