#pragma once
// The tray icon of a floor that shows one: a plain green square, the floor's name as its tip.

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>
#include <QSystemTrayIcon>

namespace fennelpad::bench {

class FloorIcon {
public:
    // Shown at once.
    explicit FloorIcon(const QString& tip) : icon_(picture()) {
        icon_.setToolTip(tip);
        icon_.show();
    }

private:
    static QIcon picture() {
        QPixmap picture(16, 16);
        picture.fill(QColor(0x30, 0x80, 0x30));
        return QIcon(picture);
    }

    QSystemTrayIcon icon_;
};

}  // namespace fennelpad::bench
