// fennelpad on Qt 6 Widgets.

#include "app/App.h"
#include "platform/qt/Application.h"
#include "platform/qt/QtPlatform.h"

#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const char kNoDisplay[] =
    "fennelpad: no display found (set DISPLAY) - the program needs an X11 or Wayland desktop.\n"
    "fennelpad: ディスプレイが見つかりません。DISPLAY を設定してから起動してください。\n";

bool set(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

// Without any display Qt would abort; the user gets a plain message and status 1 instead.
bool displayMissing() {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    const bool needsDisplay = !platform || !*platform || std::strncmp(platform, "xcb", 3) == 0;
    return needsDisplay && !set("DISPLAY") && !set("WAYLAND_DISPLAY");
}

QtMessageHandler previousHandler = nullptr;

// A display that is named but cannot be reached ends Qt's start with a fatal message; the program ends
// with the same message as without a display.
void startupMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtFatalMsg) {
        std::fputs(kNoDisplay, stderr);
        std::fputs(qPrintable(message), stderr);
        std::fputc('\n', stderr);
        std::fflush(stderr);
        std::_Exit(1);
    }
    if (previousHandler) {
        previousHandler(type, context, message);
    } else {
        std::fputs(qPrintable(message), stderr);
        std::fputc('\n', stderr);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (displayMissing()) {
        std::fputs(kNoDisplay, stderr);
        return 1;
    }
    QCoreApplication::setApplicationName(QStringLiteral("fennelpad"));
    previousHandler = qInstallMessageHandler(startupMessages);
    fennelpad::qt::Application application(argc, argv);
    qInstallMessageHandler(previousHandler);
    QCoreApplication::setApplicationName(QStringLiteral("fennelpad"));

    fennelpad::qt::QtPlatform platform;
    fennelpad::App app(platform);
    app.start();
    // Start-up may already have closed the main window (its failure path, an unusable folder).
    if (!app.frmMain.loaded()) return 0;
    return fennelpad::qt::Application::exec();
}
