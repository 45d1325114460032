// fennelpad on Qt 6 Widgets.

#include "app/App.h"
#include "platform/posix/PosixFileSystem.h"
#include "platform/qt/Application.h"
#include "platform/posix/CommandLine.h"
#include "platform/qt/QtPlatform.h"

#include <QtGlobal>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

fennelpad::App* runningApp = nullptr;
fennelpad::qt::QtPlatform* runningPlatform = nullptr;

// Qt ends the process through exit() when the connection to the X server or the Wayland compositor
// breaks. The memo is then kept as at a session end, without the window system.
void keepMemoAtExit() {
    if (!runningApp) return;
    runningPlatform->displayGone();
    runningApp->frmMain.keepMemoAtAbruptEnd();
}

void print(std::FILE* stream, const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
}

}  // namespace

int main(int argc, char** argv) {
    // The options are answered before any window system is asked for, so they work without a display.
    using fennelpad::posix::CommandLineRequest;
    const std::vector<std::string_view> arguments(argv + std::min(argc, 1), argv + argc);
    const fennelpad::posix::CommandLine commandLine = fennelpad::posix::parseCommandLine(arguments);
    switch (commandLine.request) {
        case CommandLineRequest::Version:
            print(stdout, fennelpad::posix::versionText(FENNELPAD_VERSION));
            return fennelpad::posix::kCommandLineDone;
        case CommandLineRequest::Help: {
            fennelpad::posix::PosixFileSystem files;
            print(stdout, fennelpad::posix::helpText(fennelpad::posix::foldersInUse(files)));
            return fennelpad::posix::kCommandLineDone;
        }
        case CommandLineRequest::Refused:
            print(stderr, fennelpad::posix::refusalText(arguments));
            return fennelpad::posix::kCommandLineRefused;
        case CommandLineRequest::Run: break;
    }
    if (displayMissing()) {
        std::fputs(kNoDisplay, stderr);
        return 1;
    }
    QCoreApplication::setApplicationName(QStringLiteral("fennelpad"));
    previousHandler = qInstallMessageHandler(startupMessages);
    // The toolkit sees only the program's name: a file named "-style" is a file, not an option of Qt's.
    static int toolkitArgc = 1;
    fennelpad::qt::Application application(toolkitArgc, argv);
    qInstallMessageHandler(previousHandler);
    QCoreApplication::setApplicationName(QStringLiteral("fennelpad"));

    fennelpad::qt::QtPlatform platform;
    fennelpad::App app(platform);
    std::optional<std::u16string> file;
    if (commandLine.file) file = fennelpad::posix::absoluteFile(*commandLine.file);
    app.start(file);
    // Start-up may already have closed the main window (its failure path, an unusable folder).
    if (!app.frmMain.loaded()) return 0;
    runningApp = &app;
    runningPlatform = &platform;
    std::atexit(keepMemoAtExit);
    const int status = fennelpad::qt::Application::exec();
    runningApp = nullptr;  // the program and its windows go with this scope
    return status;
}
