// The start-up floor: the least a Qt program does to show an icon in the notification area.

#include "FloorIcon.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    const fennelpad::bench::FloorIcon icon(QStringLiteral("floor_tray"));
    return QApplication::exec();
}
