#pragma once
// What the adapter's tests share: a recording FormEvents, small designs, and a way to act inside the
// nested event loop of a modal dialog or a popup menu.

#include "platform/Form.h"
#include "platform/FormDesign.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace fennelpad::qt::test {

class Recorder : public platform::FormEvents {
public:
    std::vector<std::string> calls;
    std::function<void()> onResize;
    std::function<void(bool& cancel, int mode)> onQueryUnload;
    std::function<void()> onUnload;
    std::function<void(int control)> onClick;
    std::function<void(int control)> onChange;
    std::function<void(int control, int& keyCode, int shift)> onKeyDown;
    std::function<void(int control)> onTimer;

    int count(const std::string& call) const { return static_cast<int>(std::count(calls.begin(), calls.end(), call)); }
    int countPrefix(const std::string& prefix) const {
        return static_cast<int>(
            std::count_if(calls.begin(), calls.end(), [&](const std::string& c) { return c.rfind(prefix, 0) == 0; }));
    }

    void Form_QueryUnload(bool& cancel, platform::UnloadMode mode) override {
        calls.push_back("QueryUnload(" + std::to_string(mode) + ")");
        if (onQueryUnload) onQueryUnload(cancel, mode);
    }
    void Form_Unload() override {
        calls.push_back("Unload");
        if (onUnload) onUnload();
    }
    void Form_Resize() override {
        calls.push_back("Resize");
        if (onResize) onResize();
    }
    void Form_MouseMove(int button, int shift, float x, float y) override {
        calls.push_back("FormMouseMove(" + std::to_string(button) + "," + std::to_string(shift) + "," +
                        std::to_string(static_cast<int>(x)) + "," + std::to_string(static_cast<int>(y)) + ")");
    }
    // The message as Windows numbers it: 513 a left press.
    void Form_TrayIcon(platform::MouseMessage message) override {
        calls.push_back("TrayIcon(" + std::to_string(static_cast<int>(message)) + ")");
    }
    void Click(int control) override {
        calls.push_back("Click(" + std::to_string(control) + ")");
        if (onClick) onClick(control);
    }
    void MouseMove(int control, int, int, float, float) override {
        calls.push_back("MouseMove(" + std::to_string(control) + ")");
    }
    void Change(int control) override {
        calls.push_back("Change(" + std::to_string(control) + ")");
        if (onChange) onChange(control);
    }
    void KeyDown(int control, int& keyCode, int shift) override {
        calls.push_back("KeyDown(" + std::to_string(control) + "," + std::to_string(keyCode) + "," +
                        std::to_string(shift) + ")");
        if (onKeyDown) onKeyDown(control, keyCode, shift);
    }
    void MouseUp(int control, int button, int, float, float) override {
        calls.push_back("MouseUp(" + std::to_string(control) + "," + std::to_string(button) + ")");
    }
    void Timer(int control) override {
        calls.push_back("Timer(" + std::to_string(control) + ")");
        if (onTimer) onTimer(control);
    }
    void MenuClick(int menu, int item) override {
        calls.push_back("MenuClick(" + std::to_string(menu) + "," + std::to_string(item) + ")");
    }
};

// Runs `action` once a widget of type T is the active modal widget (or, for menus, the active popup),
// from inside that widget's own event loop. Gives up after a few seconds so that a test cannot hang.
QObject& watchers();
// Stops the watchers that are still waiting, so that none acts in a later test.
void cancelWatchers();

template <class T>
void whenShown(std::function<void(T*)> action) {
    auto* poll = new QTimer(&watchers());
    auto started = std::make_shared<int>(0);
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, started, action] {
        QWidget* top = QApplication::activePopupWidget();
        if (!top) top = QApplication::activeModalWidget();
        if (auto* shown = qobject_cast<T*>(top); shown && shown->isVisible()) {
            poll->stop();
            poll->deleteLater();
            action(shown);
        } else if (++*started > 1000) {
            poll->stop();
            poll->deleteLater();
            if (top) top->close();
        }
    });
    poll->start();
}

// A form with a text box, two buttons, a label, an image inside a frame and a timer; ids below.
enum TestControl : int { kText, kButton, kSecond, kLabel, kImage, kFrame, kTimer };

platform::FormDesign testDesign();

}  // namespace fennelpad::qt::test
