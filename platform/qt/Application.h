#pragma once
// The program's QApplication: whatever a handler lets escape into the toolkit ends here, so that the
// program goes on running.

#include <QApplication>

namespace fennelpad::qt {

class Application : public QApplication {
public:
    Application(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace fennelpad::qt
