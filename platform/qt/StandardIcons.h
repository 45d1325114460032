#pragma once
// The style's standard icons, made once for the whole run.
//
// Qt's styles build a new QIcon, with freshly decoded pixmaps, for every standardIcon() request, and the
// pixmap cache keys a drawn icon by the identity of those pixmaps. Every message box (its icon and the
// icons of its buttons) and every file dialog therefore left entries in the cache that no later window
// could ever find again, about 2 KB a box, until the cache reached its limit. With the icons kept here,
// the second box draws what the first one put in the cache.

#include <QIcon>
#include <QProxyStyle>

#include <map>
#include <utility>

namespace fennelpad::qt {

class StandardIconStyle final : public QProxyStyle {
public:
    explicit StandardIconStyle(QStyle* base);

    QIcon standardIcon(StandardPixmap which, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;

private:
    mutable std::map<std::pair<int, int>, QIcon> icons_;
};

// Puts StandardIconStyle over the application's style, once; later calls change nothing.
void keepStandardIcons();

}  // namespace fennelpad::qt
