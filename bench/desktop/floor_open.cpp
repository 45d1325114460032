// The floor of an open on the desktop: a shown QPlainTextEdit of the memo's size and font, and nothing else.
// Ctrl+O opens Qt's own file dialog (as the program's open does); the chosen code page 932 file is read,
// decoded with the program's tables and put into the edit. The window is titled "floor_open".

#include "../FloorFile.h"

#include <QApplication>
#include <QFileDialog>
#include <QFont>
#include <QKeySequence>
#include <QPlainTextEdit>
#include <QPointer>
#include <QShortcut>

#include <string>

namespace {

void open(QPlainTextEdit& edit) {
    QPointer<QFileDialog> dialog = new QFileDialog(&edit);
    dialog->setOption(QFileDialog::DontUseNativeDialog, true);
    dialog->setFileMode(QFileDialog::ExistingFile);
    const bool chosen = dialog->exec() == QDialog::Accepted && dialog && !dialog->selectedFiles().isEmpty();
    const QString path = chosen ? dialog->selectedFiles().first() : QString();
    delete dialog;
    if (!chosen) return;
    fennelpad::bench::loadCp932(edit, path);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QPlainTextEdit edit;
    QFont font(QStringLiteral("IPAGothic"));
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setPointSizeF(13.5);
    edit.setFont(font);
    edit.resize(649, 321);
    edit.setWindowTitle(QStringLiteral("floor_open"));
    QShortcut shortcut(QKeySequence(Qt::CTRL | Qt::Key_O), &edit);
    QObject::connect(&shortcut, &QShortcut::activated, &edit, [&edit] { open(edit); });
    edit.show();
    return QApplication::exec();
}
