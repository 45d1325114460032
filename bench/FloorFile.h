#pragma once
// How a floor reads a code page 932 file into its edit, as the program's open does: the whole file, decoded
// with the program's tables.

#include "platform/cp932/Cp932.h"

#include <QFile>
#include <QPlainTextEdit>
#include <QString>

#include <string>

namespace fennelpad::bench {

inline std::string readAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    std::string bytes(static_cast<std::size_t>(file.size()), '\0');
    file.read(bytes.data(), static_cast<qint64>(bytes.size()));
    return bytes;
}

// The decoded text is gone once the edit holds its copy.
inline void loadCp932(QPlainTextEdit& edit, const QString& path) {
    const std::u16string text = cp932::decode(readAll(path));
    edit.setPlainText(
        QString::fromRawData(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size())));
}

}  // namespace fennelpad::bench
