// The memory floor: a Qt program with a tray icon and a text edit window, and nothing else.
//   floor_text                 starts with the window hidden and the edit empty
//   floor_text --show          shows the window with the empty edit focused, its caret blinking
//   floor_text FILE SAVED      also loads the code page 932 FILE into the edit, shows the window and
//                              writes the text back to SAVED with a CR LF at its end
// Once it is done its window title reads "floor_text ready".

#include "FloorFile.h"
#include "FloorIcon.h"

#include "platform/cp932/Cp932.h"

#include <QApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QTimer>

#include <string>

namespace {

void load(QPlainTextEdit& edit, const QString& from, const QString& to) {
    fennelpad::bench::loadCp932(edit, from);
    edit.show();
    {
        const QString text = edit.toPlainText();
        const std::string bytes = fennelpad::cp932::encode(std::u16string_view(
            reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())));
        QFile file(to);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            file.write(bytes.data(), static_cast<qint64>(bytes.size()));
            file.write("\r\n", 2);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    const fennelpad::bench::FloorIcon icon(QStringLiteral("floor_text"));

    QPlainTextEdit edit;
    edit.resize(649, 321);
    const QStringList arguments = QApplication::arguments();
    QTimer::singleShot(0, &edit, [&] {
        if (arguments.size() == 2 && arguments[1] == QStringLiteral("--show")) {
            edit.show();
            edit.activateWindow();
            edit.setFocus();
        }
        if (arguments.size() >= 3) load(edit, arguments[1], arguments[2]);
        edit.setWindowTitle(QStringLiteral("floor_text ready"));
    });
    return QApplication::exec();
}
