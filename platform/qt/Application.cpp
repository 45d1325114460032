#include "platform/qt/Application.h"

#include <exception>

namespace fennelpad::qt {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

bool Application::notify(QObject* receiver, QEvent* event) {
    // The adapter already stops handler failures where it calls a handler; this is the last net for
    // anything else. Nothing is logged: the program reports its failures only through its own messages.
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception&) {
    } catch (...) {
    }
    return false;
}

}  // namespace fennelpad::qt
