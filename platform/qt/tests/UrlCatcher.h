#pragma once
// Stands in for the desktop's default handler: records what would have been opened.

#include <QList>
#include <QObject>
#include <QUrl>

namespace fennelpad::qt::test {

class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;

public slots:
    void open(const QUrl& url) { opened << url; }
};

}  // namespace fennelpad::qt::test
