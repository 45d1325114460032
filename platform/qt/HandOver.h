#pragma once
// The channel over which a second start hands a file to the instance of the same user that runs: a local
// socket in the instance lock's folder, which only that user may enter, so no other user can reach it.
// One message a connection: the path's length in bytes and the path in UTF-16; the instance answers one
// byte once it has taken the path, and opens the file after that, so the second start never waits on a
// question the first one asks.

#include <QLocalServer>
#include <QString>

#include <functional>
#include <memory>
#include <string>

namespace fennelpad::qt {

class HandOver {
public:
    // Takes the files handed to this instance and passes each to `open` in the event loop. `folder` is
    // the instance lock's, which this process holds. False when the socket cannot be made.
    bool listen(const QString& folder, std::function<void(const std::u16string& path)> open);

    // Hands the path to the instance that listens in `folder`; true once it has taken it.
    static bool send(const QString& folder, const std::u16string& path);

private:
    void arrived();

    std::unique_ptr<QLocalServer> server_;
    std::function<void(const std::u16string& path)> open_;
};

}  // namespace fennelpad::qt
