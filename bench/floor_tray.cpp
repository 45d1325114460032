// The start-up floor: the least a Qt program does to show an icon in the notification area.

#include <QApplication>
#include <QIcon>
#include <QPixmap>
#include <QSystemTrayIcon>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QPixmap picture(16, 16);
    picture.fill(QColor(0x30, 0x80, 0x30));
    QSystemTrayIcon icon{QIcon(picture)};
    icon.setToolTip(QStringLiteral("floor_tray"));
    icon.show();
    return QApplication::exec();
}
