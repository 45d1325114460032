#include "platform/qt/QtForm.h"

#include "platform/CloseSequence.h"
#include "platform/DesignOrder.h"
#include "platform/Geometry.h"
#include "platform/qt/Fonts.h"
#include "platform/qt/FrameExtents.h"
#include "platform/qt/InitialState.h"
#include "platform/qt/TextMapping.h"
#include "platform/qt/TrayHostWatch.h"

#include <QAction>
#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QWindow>

#include <algorithm>

namespace fennelpad::qt {

using platform::pixelsToTwips;
using platform::twipsToPixels;

namespace {

float twipsPerPixelOf(double (QScreen::*dpi)() const) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double logical = screen ? (screen->*dpi)() : 96.0;
    return platform::twipsPerPixel(logical > 0 ? logical : 96.0);
}

// A client extent for an outer one, within what a widget can take.
int clientExtent(long long outer, int frameBefore, int frameAfter) {
    return static_cast<int>(std::clamp(outer - frameBefore - frameAfter, 1LL, static_cast<long long>(QWIDGETSIZE_MAX)));
}

}  // namespace

float screenTwipsPerPixelX() { return twipsPerPixelOf(&QScreen::logicalDotsPerInchX); }
float screenTwipsPerPixelY() { return twipsPerPixelOf(&QScreen::logicalDotsPerInchY); }

QtForm::QtForm(std::shared_ptr<Registry> registry, const platform::FormDesign& design, platform::FormEvents& events)
    : registry_(std::move(registry)),
      design_(design),
      events_(events),
      tppX_(screenTwipsPerPixelX()),
      tppY_(screenTwipsPerPixelY()) {
    windowHandle_ = registry_->nextWindow++;
    registry_->windows[windowHandle_] = this;
    if (design_.hasIcon) iconHandle_ = registry_->nextIcon++;
    buildWindow();
    echo_.seen(current());
}

QtForm::~QtForm() {
    registry_->windows.erase(windowHandle_);
    for (auto& control : controls_) control->stop();
    for (auto& entry : menus_) delete entry.menu;
    delete window_;
}

QIcon QtForm::icon() const { return design_.hasIcon ? registry_->programIcon : QIcon(); }

void QtForm::buildWindow() {
    window_ = new FormWindow(*this);
    window_->setObjectName(QString::fromStdString(design_.name));
    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                            Qt::WindowCloseButtonHint;
    if (design_.minButton) flags |= Qt::WindowMinimizeButtonHint;
    if (design_.maxButton && design_.border == platform::BorderStyle::Sizable) flags |= Qt::WindowMaximizeButtonHint;
    // Set before the native window exists; changing flags later would recreate it.
    window_->setWindowFlags(flags);
    window_->setWindowTitle(toQString(design_.caption));
    if (design_.hasIcon) window_->setWindowIcon(registry_->programIcon);
    window_->setFont(makeFont(design_.font));
    QPalette palette = window_->palette();
    palette.setColor(QPalette::Window, QColor(static_cast<int>((design_.backColor >> 16) & 0xFF),
                                              static_cast<int>((design_.backColor >> 8) & 0xFF),
                                              static_cast<int>(design_.backColor & 0xFF)));
    window_->setPalette(palette);
    window_->setAutoFillBackground(true);

    const int width = clientExtent(twipsToPixels(design_.clientWidth, tppX_), 0, 0);
    const int height = clientExtent(twipsToPixels(design_.clientHeight, tppY_), 0, 0);
    if (design_.border == platform::BorderStyle::FixedSingle)
        window_->setFixedSize(width, height);
    else
        window_->resize(width, height);

    buildControls();
    buildMenus();
}

// The timers tick whether or not the window was ever shown; the widgets wait for buildWidgets.
void QtForm::buildControls() {
    controls_.reserve(design_.controls.size());
    for (std::size_t i = 0; i < design_.controls.size(); ++i)
        controls_.push_back(makeQtControl(*this, static_cast<int>(i), design_.controls[i]));
    for (auto& control : controls_)
        if (control->builtWithForm()) control->build(window_.data());
}

void QtForm::buildWidgets() {
    if (widgetsBuilt_ || !window_) return;
    widgetsBuilt_ = true;
    for (const platform::BuildStep& step : platform::buildOrder(design_)) {
        QtControl& control = qtControl(step.control);
        if (control.builtWithForm()) continue;
        QWidget* frame = step.container == platform::kNoContainer ? nullptr : qtControl(step.container).builtWidget();
        control.build(frame ? frame : window_.data());
    }
    buildTabOrder();
}

void QtForm::buildTabOrder() {
    QWidget* previous = nullptr;
    for (const int index : platform::tabOrder(design_)) {
        QWidget* widget = qtControl(index).builtWidget();
        if (!widget) continue;
        if (previous) QWidget::setTabOrder(previous, widget);
        previous = widget;
    }
}

void QtForm::buildMenus() {
    for (const platform::MenuDesign& design : design_.menus) {
        MenuEntry entry;
        entry.menu = new QMenu(window_);
        entry.menu->setObjectName(QString::fromStdString(design.name));
        entry.menu->setTitle(toQString(design.caption));
        for (const platform::MenuItemDesign& item : design.items) {
            // The access key works while the menu is open; no item has a shortcut.
            QAction* action = entry.menu->addAction(toQString(item.caption));
            action->setObjectName(QString::fromStdString(item.name));
            entry.items.push_back(action);
        }
        menus_.push_back(std::move(entry));
    }
}

// The widgets are built here, before the window is mapped.
void QtForm::firstShown() {
    buildWidgets();
    if (!window_ || window_->focusWidget()) return;
    focusOnShow();
}

// The design's control, or the first enabled one in tab order, takes the focus, as a freshly shown window
// gives it.
void QtForm::focusOnShow() {
    const int first = platform::firstFocus(design_, [this](int index) {
        const QtControl& control = qtControl(index);
        return control.builtWidget() && control.usable() && control.builtWidget()->isVisibleTo(window_);
    });
    if (first >= 0) qtControl(first).builtWidget()->setFocus(Qt::OtherFocusReason);
}

// A window shown from hidden in the minimised state is mapped once the handler that showed it is through.
// A restore from the tray sets it normal right after showing it: mapped minimised first, the window manager
// would have to bring it back from there, which openbox animates for a tenth of a second before the window
// is drawn. Meanwhile the form counts as shown and keeps the state the core gave it.
void QtForm::show() {
    if (!loaded_ || !window_ || showPending_) return;
    if (!window_->isVisible() && windowState() == platform::vbMinimized) {
        showPending_ = true;
        QMetaObject::invokeMethod(
            window_,
            [this] {
                if (showPending_) showNow();
            },
            Qt::QueuedConnection);
        return;
    }
    showNow();
}

void QtForm::showNow() {
    showPending_ = false;
    if (!loaded_ || !window_) return;
    const bool wasHidden = !window_->isVisible();
    bool leftMinimised = false;
    // A window minimised unseen and then hidden shows in the state the core saw.
    if (wasHidden && minimisedUnseen_) {
        hiddenState_ = platform::vbMinimized;
        minimisedUnseen_ = false;
    }
    // A window minimised and then hidden still asks the window manager to take it on minimised. The toolkit
    // takes that back only on its way out of the minimised state, which it may believe it has left already
    // from what the window manager said of the hidden window, and then only after mapping the window.
    if (wasHidden && windowState() != platform::vbMinimized) askToBeMappedNormal(window_->windowHandle());
    if (wasHidden && hiddenState_) {
        Qt::WindowStates states = window_->windowState();
        leftMinimised = (states & Qt::WindowMinimized) && *hiddenState_ != platform::vbMinimized;
        states &= ~(Qt::WindowMinimized | Qt::WindowMaximized);
        if (*hiddenState_ == platform::vbMinimized) states |= Qt::WindowMinimized;
        if (*hiddenState_ == platform::vbMaximized) states |= Qt::WindowMaximized;
        hiddenState_.reset();
        echo_.whileApplying([&] { window_->setWindowState(states); });
    }
    window_->show();
    watchNativeWindow();
    if (wasHidden && design_.focusOnShow >= 0) focusOnShow();
    // A window shown minimised or maximised gets there through the window manager, later.
    if (wasHidden && (windowState() != platform::vbNormal || leftMinimised)) expectState(windowState());
    if (!(window_->windowState() & Qt::WindowMinimized)) {
        window_->raise();
        window_->activateWindow();
    }
}

// A session end that runs inside this close unloads the form there; the rest of this close then runs
// no handler and unloads nothing again.
bool QtForm::close(platform::UnloadMode unloadMode) {
    return platform::closeForm(
        loaded_, closing_, unloadMode, [this](auto handler) { raise(handler); }, [this] { unload(); });
}

void QtForm::unload() {
    loaded_ = false;
    showPending_ = false;
    registry_->windows.erase(windowHandle_);
    for (auto& control : controls_) control->stop();
    if (window_) {
        window_->hide();
        // The close may run inside an event of this very window, so the widgets go when the loop is next
        // free (or with this object).
        window_->deleteLater();
    }
    // Unloading the start-up form ends the program. Before the event loop runs there is nothing to end:
    // main then does not enter it.
    if (design_.startupForm && QThread::currentThread()->loopLevel() > 0) QCoreApplication::exit(0);
}

void QtForm::closeRequested() {
    deliver([&](platform::FormEvents&) { close(platform::vbFormControlMenu); });
}

bool QtForm::visible() const { return window_ && (window_->isVisible() || showPending_); }

void QtForm::setVisible(bool on) {
    if (on) {
        show();
        return;
    }
    showPending_ = false;
    if (!window_) return;
    // A hidden window keeps the state the core saw it in: what the window manager reports about a window
    // it no longer manages is not the user's doing.
    if (window_->isVisible()) hiddenState_ = windowState();
    window_->hide();
    // A form hidden before it was ever shown (the main window behind its tray icon) gets ready for its
    // first showing once start-up is through, so that the first restore costs what a later one does.
    if (!widgetsBuilt_) QTimer::singleShot(0, window_, [this] { prepareFirstShowing(); });
}

// Builds the widgets and draws them once off the screen: the first drawing fills the toolkit's caches
// (the glyphs of the fonts, the style's pictures), which would otherwise hold up the first showing.
void QtForm::prepareFirstShowing() {
    if (!loaded_ || !window_ || widgetsBuilt_ || window_->isVisible()) return;
    buildWidgets();
    QImage picture(window_->size() * window_->devicePixelRatioF(), QImage::Format_RGB32);
    picture.setDevicePixelRatio(window_->devicePixelRatioF());
    window_->render(&picture);
}

platform::WindowState QtForm::windowState() const {
    if (!window_) return platform::vbNormal;
    if (hiddenState_ && !window_->isVisible()) return *hiddenState_;
    if (minimisedUnseen_) return platform::vbMinimized;
    const Qt::WindowStates state = window_->windowState();
    if (state & Qt::WindowMinimized) return platform::vbMinimized;
    if (state & (Qt::WindowMaximized | Qt::WindowFullScreen)) return platform::vbMaximized;
    return platform::vbNormal;
}

void QtForm::setWindowState(platform::WindowState state) {
    if (state != platform::vbNormal && state != platform::vbMinimized && state != platform::vbMaximized)
        throw platform::Failure("invalid window state");
    if (window_ && loaded_) echo_.apply([&] { applyWindowState(state); }, [this] { return current(); });
    raise([](platform::FormEvents& events) { events.Form_Resize(); });
}

void QtForm::applyWindowState(platform::WindowState state) {
    minimisedUnseen_ = false;
    if (window_->isVisible()) {
        if (state == platform::vbMinimized)
            window_->showMinimized();
        else if (state == platform::vbMaximized)
            window_->showMaximized();
        else
            window_->showNormal();
        expectState(state);
    } else {
        // A hidden window keeps the state and shows in it; the native window gets the state only then. On
        // X11 a hidden native window that leaves the minimised state is mapped at once, still marked
        // minimised, and the window manager's report of that would pass for a minimise by the user. The
        // native window itself exists from now on, as a state change makes it.
        hiddenState_ = state;
        window_->winId();
    }
}

// The outer size is the client size plus the window manager's frame: the real frame once the window has
// been shown, the last one known after that, and before the first showing the frame the window manager
// says it will give (asked once). Without any of them the frame counts as none.
QMargins QtForm::frameMargins() const {
    if (window_ && window_->isVisible()) {
        if (const QWindow* native = window_->windowHandle()) {
            const QMargins margins = native->frameMargins();
            if (!margins.isNull()) lastMargins_ = margins;
        }
    }
    if (window_ && lastMargins_.isNull() && !framePromiseAsked_) {
        framePromiseAsked_ = true;
        const QSize fixedSize = design_.border == platform::BorderStyle::FixedSingle ? window_->size() : QSize();
        if (const auto promised = requestFrameExtents(window_->windowFlags(), fixedSize)) lastMargins_ = *promised;
    }
    return lastMargins_;
}

float QtForm::left() const { return window_ ? pixelsToTwips(window_->pos().x(), tppX_) : 0.0f; }
float QtForm::top() const { return window_ ? pixelsToTwips(window_->pos().y(), tppY_) : 0.0f; }

float QtForm::width() const {
    if (!window_) return 0.0f;
    const QMargins m = frameMargins();
    return pixelsToTwips(window_->width() + m.left() + m.right(), tppX_);
}

float QtForm::height() const {
    if (!window_) return 0.0f;
    const QMargins m = frameMargins();
    return pixelsToTwips(window_->height() + m.top() + m.bottom(), tppY_);
}

float QtForm::scaleWidth() const { return window_ ? pixelsToTwips(window_->width(), tppX_) : 0.0f; }
float QtForm::scaleHeight() const { return window_ ? pixelsToTwips(window_->height(), tppY_) : 0.0f; }

void QtForm::move(float left, float top) {
    if (!window_) return;
    const QPoint place(std::clamp(twipsToPixels(left, tppX_), -QWIDGETSIZE_MAX, QWIDGETSIZE_MAX),
                       std::clamp(twipsToPixels(top, tppY_), -QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    // A window's position is its frame's.
    window_->move(place);
    // A native window made before it was ever framed (for stay on top, or for a state set while hidden)
    // would take the place for its client area's, and the window manager would put the frame 20 pixels
    // higher than a window made after the move; it is told that the place is the frame's.
    QWindow* native = window_->windowHandle();
    if (native && !window_->isVisible() && native->frameMargins().isNull()) native->setFramePosition(place);
}

void QtForm::setWidth(float twips) {
    if (window_ && loaded_) {
        const QMargins m = frameMargins();
        applyClientSize(clientExtent(twipsToPixels(twips, tppX_), m.left(), m.right()), window_->height());
    }
    raise([](platform::FormEvents& events) { events.Form_Resize(); });
}

void QtForm::setHeight(float twips) {
    if (window_ && loaded_) {
        const QMargins m = frameMargins();
        applyClientSize(window_->width(), clientExtent(twipsToPixels(twips, tppY_), m.top(), m.bottom()));
    }
    raise([](platform::FormEvents& events) { events.Form_Resize(); });
}

bool QtForm::applyClientSize(int width, int height) {
    return echo_.apply(
        [&] {
            if (design_.border == platform::BorderStyle::FixedSingle)
                window_->setFixedSize(width, height);
            else
                window_->resize(width, height);
        },
        [this] { return current(); });
}

void QtForm::setOuterGeometry(int x, int y, int outerWidth, int outerHeight) {
    if (!window_ || !loaded_ || !window_->isVisible()) return;
    window_->move(x, y);
    const QMargins m = frameMargins();
    if (applyClientSize(clientExtent(outerWidth, m.left(), m.right()), clientExtent(outerHeight, m.top(), m.bottom())))
        raise([](platform::FormEvents& events) { events.Form_Resize(); });
}

platform::WindowShape QtForm::current() const {
    if (!window_) return echo_.reported();
    return platform::WindowShape{window_->width(), window_->height(), windowState()};
}

// The toolkit reports size and state changes, the setters' own echoes among them. The check runs once
// the events of the moment are through, so one change by the user raises Resize once, and an echo of
// what a setter already reported raises nothing.
void QtForm::geometryChanged() {
    if (echo_.applying() || checkPending_ || !window_ || !loaded_) return;
    checkPending_ = true;
    QMetaObject::invokeMethod(
        window_,
        [this] {
            checkPending_ = false;
            checkUserChange();
        },
        Qt::QueuedConnection);
}

void QtForm::expectState(int state) {
    expectedState_ = state;
    expecting_.start();
    // Whatever the window manager does in the meantime, the core's view and the window's are compared
    // again once the change has had its time.
    QTimer::singleShot(kStateSettleMs + 50, window_, [this] { geometryChanged(); });
}

// While a state change that the core asked for is on its way, the window manager may report the states
// it passes through (a window shown minimised and restored at once reports minimised first, normal
// after); those are not the user's doing.
bool QtForm::awaitingState(const platform::WindowShape& now) {
    if (!expecting_.isValid()) return false;
    if (now.state == expectedState_ || expecting_.elapsed() > kStateSettleMs) {
        expecting_.invalidate();
        return false;
    }
    return true;
}

bool QtForm::offersState(int state) const {
    if (state == platform::vbMaximized) return design_.maxButton;
    if (state == platform::vbMinimized) return design_.minButton;
    return true;
}

void QtForm::checkUserChange() {
    if (!loaded_) return;
    const platform::WindowShape now = current();
    const platform::WindowShape& reported = echo_.reported();
    if (expecting_.isValid()) {
        if (awaitingState(now)) return;
        if (now.state == expectedState_) {
            // The change arrived. Maximising and restoring from it bring their own size; a size that
            // changed otherwise is the user's.
            const bool sizeComesWithIt = now.state == platform::vbMaximized || reported.state == platform::vbMaximized;
            if (sizeComesWithIt || (now.width == reported.width && now.height == reported.height)) {
                echo_.seen(now);
                return;
            }
        }
    }
    if (echo_.isEcho(now)) return;
    // Some window managers (openbox) show a maximise button whatever the window asks for, and minimise a
    // window on request that asks for no minimise button; a state the design has no button for is undone,
    // as the missing button would not have allowed it. A window without a task bar button would otherwise
    // be out of reach once minimised.
    if (now.state != reported.state && !offersState(now.state)) {
        // The window manager brings back the normal size; the core never sees the other state.
        minimisedUnseen_ = false;
        echo_.whileApplying([this] { window_->showNormal(); });
        expectState(platform::vbNormal);
        return;
    }
    echo_.seen(now);
    TouchWatch::markTouched(window_);
    deliver([](platform::FormEvents& events) { events.Form_Resize(); });
}

// Wayland tells a program nothing of its window being minimised. The compositor's minimise (through the
// title bar, which the toolkit draws) shows only as the native window passing through the minimised state,
// which the widget never hears of: it is taken for the user's minimise, reported as the window manager's is
// on X11, and the window counts as minimised until the core changes its state, it is shown anew, or the
// compositor gives it the focus again.
void QtForm::watchNativeWindow() {
    QWindow* native = window_ ? window_->windowHandle() : nullptr;
    if (!native || native == watched_) return;
    watched_ = native;
    if (!QGuiApplication::platformName().startsWith(QStringLiteral("wayland"))) return;
    QObject::connect(native, &QWindow::windowStateChanged, window_, [this](Qt::WindowState state) {
        if (state != Qt::WindowMinimized || echo_.applying() || !loaded_ || !window_->isVisible() ||
            (window_->windowState() & Qt::WindowMinimized))
            return;
        minimisedUnseen_ = true;
        geometryChanged();
    });
    QObject::connect(native, &QWindow::activeChanged, window_, [this, native] {
        if (!native->isActive() || !minimisedUnseen_) return;
        minimisedUnseen_ = false;
        geometryChanged();
    });
}

void QtForm::formMouseMoved(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, QPointF position) {
    const float x = static_cast<float>(position.x()) * tppX_;
    const float y = static_cast<float>(position.y()) * tppY_;
    deliver([&](platform::FormEvents& events) {
        events.Form_MouseMove(mouseButtons(buttons), shiftState(modifiers), x, y);
    });
}

platform::Control& QtForm::control(int index) { return qtControl(index); }
platform::TextBox& QtForm::textBox(int index) {
    return platform::controlOfKind<platform::TextBox>(control(index), index);
}
platform::CommandButton& QtForm::commandButton(int index) {
    return platform::controlOfKind<platform::CommandButton>(control(index), index);
}
platform::Label& QtForm::label(int index) { return platform::controlOfKind<platform::Label>(control(index), index); }
platform::Timer& QtForm::timer(int index) { return platform::controlOfKind<platform::Timer>(control(index), index); }

void QtForm::setMenuItemEnabled(int menu, int item, bool on) {
    menus_.at(static_cast<std::size_t>(menu)).items.at(static_cast<std::size_t>(item))->setEnabled(on);
}

void QtForm::popupMenu(int menu) {
    MenuEntry& entry = menus_.at(static_cast<std::size_t>(menu));
    if (!entry.menu) return;
    QAction* chosen = entry.menu->exec(QCursor::pos());
    if (!chosen) return;
    const auto found = std::find(entry.items.begin(), entry.items.end(), chosen);
    if (found == entry.items.end()) return;
    const int item = static_cast<int>(found - entry.items.begin());
    raise([&](platform::FormEvents& events) { events.MenuClick(menu, item); });
}

}  // namespace fennelpad::qt
