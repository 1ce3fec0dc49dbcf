#include "platform/Formular.h"

#include <QVariant>
#include <cmath>
#include <stdexcept>

#include "platform/Steuerelemente.h"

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

}  // namespace

TForm::TForm(QWidget* parent) : QWidget(parent) {
    // Forms are drawn in the button-face colour, not the base colour.
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);
}

void TForm::DoCreate() { HandlerAusfuehren(OnCreate); }

void TForm::LayoutUebernehmen(const THandlerTabelle& handler) {
    QFont f = font();
    if (f.pointSizeF() > 0) {
        f.setPixelSize(static_cast<int>(std::lround(f.pointSizeF() * 96.0 / 72.0)));
        setFont(f);
    }
    for (TLabel* label : findChildren<TLabel*>()) label->AutoSize();
    OnCreate = Handler(*this, "OnCreate", handler);
    for (TButton* button : findChildren<TButton*>()) button->OnClick = Handler(*button, "OnClick", handler);
}
