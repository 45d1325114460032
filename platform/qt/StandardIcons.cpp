#include "platform/qt/StandardIcons.h"

#include <QApplication>
#include <QStyleFactory>
#include <QWidget>

namespace fennelpad::qt {

StandardIconStyle::StandardIconStyle(QStyle* base) : QProxyStyle(base) {}

QIcon StandardIconStyle::standardIcon(StandardPixmap which, const QStyleOption* option, const QWidget* widget) const {
    // An option may ask for a particular state or size; only the plain request is shared.
    if (option) return QProxyStyle::standardIcon(which, option, widget);
    const Qt::LayoutDirection direction = widget ? widget->layoutDirection() : QGuiApplication::layoutDirection();
    const std::pair<int, int> key{static_cast<int>(which), static_cast<int>(direction)};
    const auto found = icons_.find(key);
    if (found != icons_.end()) return found->second;
    const QIcon icon = QProxyStyle::standardIcon(which, option, widget);
    icons_.emplace(key, icon);
    return icon;
}

void keepStandardIcons() {
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return;
    if (dynamic_cast<StandardIconStyle*>(QApplication::style())) return;
    // A fresh instance of the style in use (the desktop's, or the one the user asked for with -style),
    // so that the application's own style object is never owned twice.
    QStyle* base = QStyleFactory::create(QApplication::style()->name());
    if (!base) return;
    QApplication::setStyle(new StandardIconStyle(base));
}

}  // namespace fennelpad::qt
