// The contract suite on the Qt adapter, offscreen. The user acts through Qt's own input path: key and
// input-method events into the text box, the platform window's resize, the close event, a button's click.
#include "tests/contract/ContractFixture.h"

#include "platform/Geometry.h"
#include "platform/qt/Application.h"
#include "platform/qt/QtForm.h"
#include "platform/qt/QtPlatform.h"
#include "platform/qt/TextMapping.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QSystemTrayIcon>
#include <QWindow>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace fennelpad::contract {

namespace {

// The toolkit for the whole run: a private runtime folder (0700, as Qt wants it) and the application,
// both gone before main returns, while Qt's own globals still exist.
class Toolkit : public ::testing::Environment {
public:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "fennelpad-contract-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a runtime folder");
        runtime_ = pattern;
        ::setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        application_ = std::make_unique<qt::Application>(argc_, argv_);
    }
    void TearDown() override {
        application_.reset();
        std::error_code ignored;
        std::filesystem::remove_all(runtime_, ignored);
    }

private:
    int argc_ = 1;
    char name_[18] = "contract_tests_qt";
    char* argv_[2] = {name_, nullptr};
    std::string runtime_;
    std::unique_ptr<qt::Application> application_;
};

[[maybe_unused]] ::testing::Environment* const toolkit = ::testing::AddGlobalTestEnvironment(new Toolkit);

// Events that come from another thread after a while, as the window system's do. Each goes to the
// fixture's own object, so that one still queued when the test ends goes with it.
class LaterEvents {
public:
    explicit LaterEvents(QObject& receiver) : receiver_(receiver) {}
    ~LaterEvents() {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        stop_.notify_all();
        for (std::thread& sender : senders_) sender.join();
    }
    LaterEvents(const LaterEvents&) = delete;
    LaterEvents& operator=(const LaterEvents&) = delete;

    void post(int milliseconds, std::function<void()> event) {
        senders_.emplace_back([this, milliseconds, event = std::move(event)]() mutable {
            std::unique_lock<std::mutex> lock(mutex_);
            if (stop_.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return stopping_; })) return;
            QMetaObject::invokeMethod(&receiver_, std::move(event), Qt::QueuedConnection);
        });
    }

private:
    QObject& receiver_;
    std::mutex mutex_;
    std::condition_variable stop_;
    bool stopping_ = false;
    std::vector<std::thread> senders_;
};

class QtFixture : public ContractFixture {
public:
    QtFixture() : platform_(std::make_unique<qt::QtPlatform>()), receiver_(std::make_unique<QObject>()) {}
    ~QtFixture() override {
        later_.reset();
        receiver_.reset();
    }

    platform::Platform& platform() override { return *platform_; }

    void userTypes(platform::Form& form, int control, const std::u16string& text) override {
        QWidget* widget = usable(form, control, "type into");
        auto* edit = dynamic_cast<QPlainTextEdit*>(widget);
        require(edit != nullptr, "type into");
        edit->setFocus(Qt::OtherFocusReason);
        for (std::size_t i = 0; i < text.size(); ++i) {
            const char16_t c = text[i];
            if (c == u'\r' || c == u'\n') {
                if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
                pressKey(edit, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
            } else if (c >= 0x20 && c < 0x7F) {
                pressAscii(edit, static_cast<char>(c));
            } else {
                // Text outside ASCII comes as an input method commits it, a surrogate pair whole.
                std::size_t length = 1;
                if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size()) length = 2;
                QInputMethodEvent commit;
                commit.setCommitString(qt::toQString(std::u16string_view(text).substr(i, length)));
                QCoreApplication::sendEvent(edit, &commit);
                i += length - 1;
            }
        }
    }

    void userResizes(platform::Form& form, float clientWidth, float clientHeight) override {
        QWidget* window = windowOf(form, "resize");
        require(window->isVisible(), "resize");
        const QSize size(platform::twipsToPixels(clientWidth, platform_->twipsPerPixelX()),
                         platform::twipsToPixels(clientHeight, platform_->twipsPerPixelY()));
        // The platform window changes size, as a drag on the border makes it; the widget learns it from
        // the window system in the next yield.
        QWindow* native = window->windowHandle();
        require(native != nullptr, "resize");
        native->resize(size);
    }

    void userCloses(platform::Form& form) override {
        QWidget* window = windowOf(form, "close");
        require(window->isVisible(), "close");
        QCloseEvent close;
        QCoreApplication::sendEvent(window, &close);
    }

    void userClicks(platform::Form& form, int control) override {
        QWidget* widget = usable(form, control, "click");
        if (auto* button = dynamic_cast<QAbstractButton*>(widget)) {
            // A click takes the focus, as the pointer's press gives it.
            button->setFocus(Qt::MouseFocusReason);
            button->click();
            return;
        }
        const QPointF centre = QRectF(widget->rect()).center();
        const QPointF global = widget->mapToGlobal(centre);
        QMouseEvent press(QEvent::MouseButtonPress, centre, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, centre, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &release);
    }

    void userUndoes(platform::Form& form, int control) override {
        QWidget* widget = usable(form, control, "undo in");
        require(dynamic_cast<QPlainTextEdit*>(widget) != nullptr, "undo in");
        widget->setFocus(Qt::OtherFocusReason);
        pressKey(widget, Qt::Key_Z, Qt::ControlModifier, QString(QChar(0x1A)));
    }

    int focusedControl(platform::Form& form) override {
        QWidget* focused = windowOf(form, "look at the focus of")->focusWidget();
        auto& qtForm = dynamic_cast<qt::QtForm&>(form);
        for (int i = 0; focused && i < static_cast<int>(qtForm.design().controls.size()); ++i)
            if (qtForm.qtControl(i).builtWidget() == focused) return i;
        return -1;
    }

    void userChoosesInNextPopup(platform::Form& form, int menu, std::optional<int> item) override {
        windowOf(form, "choose in a popup of");
        QMenu* popup = dynamic_cast<qt::QtForm&>(form).menu(menu);
        require(popup != nullptr, "choose in a popup of");
        auto once = std::make_shared<QMetaObject::Connection>();
        *once = QObject::connect(popup, &QMenu::aboutToShow, popup, [popup, item, once] {
            QObject::disconnect(*once);
            // Once the menu is up, in its own loop.
            QMetaObject::invokeMethod(
                popup, [popup, item] { choose(popup, item); }, Qt::QueuedConnection);
        });
    }

    void userPressesTrayIcon(platform::Form& form, std::uint32_t id, platform::MouseMessage mouseMessage) override {
        QSystemTrayIcon* icon = platform_->trayIcon(form.hWnd(), id);
        require(icon != nullptr, "press the tray icon of");
        emit icon->activated(activationOf(mouseMessage));
    }

    void postEvent(std::function<void()> event) override {
        QMetaObject::invokeMethod(receiver_.get(), std::move(event), Qt::QueuedConnection);
    }

    void postEventLater(int milliseconds, std::function<void()> event) override {
        later_->post(milliseconds, std::move(event));
    }

    void letTimePass(int milliseconds) override {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    }

private:
    // The suite only asks for what a user can do; anything else is a mistake in the suite.
    static void require(bool done, const char* what) {
        if (!done) throw std::logic_error(std::string("the user cannot ") + what + " that");
    }

    static QWidget* windowOf(platform::Form& form, const char* what) {
        auto* qtForm = dynamic_cast<qt::QtForm*>(&form);
        require(qtForm && qtForm->loaded() && qtForm->window(), what);
        return qtForm->window();
    }

    static QWidget* usable(platform::Form& form, int control, const char* what) {
        QWidget* window = windowOf(form, what);
        QWidget* widget = dynamic_cast<qt::QtForm&>(form).qtControl(control).widget();
        require(widget && window->isVisible() && widget->isVisible() && widget->isEnabled(), what);
        return widget;
    }

    static void pressKey(QWidget* target, int key, Qt::KeyboardModifiers modifiers, const QString& text) {
        QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
        QCoreApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
        QCoreApplication::sendEvent(target, &release);
    }

    // Down to the item (none is current when the menu opens), then Enter; Escape dismisses it.
    static void choose(QMenu* popup, std::optional<int> item) {
        if (!item) {
            pressKey(popup, Qt::Key_Escape, Qt::NoModifier, {});
            return;
        }
        for (int i = 0; i <= *item; ++i) pressKey(popup, Qt::Key_Down, Qt::NoModifier, {});
        pressKey(popup, Qt::Key_Return, Qt::NoModifier, {});
    }

    // What the toolkit reports for each press that the shell reports as a mouse message.
    static QSystemTrayIcon::ActivationReason activationOf(platform::MouseMessage mouseMessage) {
        switch (mouseMessage) {
            case platform::MouseMessage::LeftDown: return QSystemTrayIcon::Trigger;
            case platform::MouseMessage::LeftDoubleClick: return QSystemTrayIcon::DoubleClick;
            case platform::MouseMessage::RightDown: return QSystemTrayIcon::Context;
            case platform::MouseMessage::MiddleDown: return QSystemTrayIcon::MiddleClick;
            default: throw std::logic_error("the tray reports no such press");
        }
    }

    static void pressAscii(QWidget* target, char c) {
        const bool upper = c >= 'A' && c <= 'Z';
        const int key = (c >= 'a' && c <= 'z') ? Qt::Key_A + (c - 'a') : static_cast<unsigned char>(c);
        pressKey(target, key, upper ? Qt::ShiftModifier : Qt::NoModifier, QString(QChar(c)));
    }

    std::unique_ptr<qt::QtPlatform> platform_;
    std::unique_ptr<QObject> receiver_;
    std::unique_ptr<LaterEvents> later_ = std::make_unique<LaterEvents>(*receiver_);
};

}  // namespace

std::unique_ptr<ContractFixture> makeFixture() { return std::make_unique<QtFixture>(); }

}  // namespace fennelpad::contract
