#include "platform/qt/QtPlatform.h"

#include "platform/Geometry.h"
#include "platform/InstanceLock.h"
#include "platform/cp932/Cp932.h"
#include "platform/posix/LocalTime.h"
#include "platform/posix/Memory.h"
#include "platform/qt/Fonts.h"
#include "platform/qt/HandOver.h"
#include "platform/qt/InstanceLock.h"
#include "platform/qt/QtForm.h"
#include "platform/qt/SessionEnd.h"
#include "platform/qt/StandardIcons.h"
#include "platform/qt/TextMapping.h"
#include "platform/posix/NativePath.h"
#include "platform/posix/ProgramFolder.h"
#include "platform/posix/UserFolders.h"
#include "platform/qt/X11Clipboard.h"
#include "resources/Resources.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QIconEngine>
#include <QImageReader>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOption>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace fennelpad::qt {

namespace {

// Shell_NotifyIconA request flags and the callback message that asks for the icon's mouse messages.
using platform::kNifMessage;
using platform::kNifTip;
constexpr auto kMouseCallback = static_cast<std::uint32_t>(platform::MouseMessage::Move);

// ShellExecuteA results: above 32 is success; 2 is "file not found".
constexpr std::intptr_t kShellExecuteDone = 42;
constexpr std::intptr_t kShellExecuteFailed = 2;

// The longest that a clipboard read waits for another program to answer.
constexpr std::chrono::milliseconds kClipboardPatience{500};

// The window icon, drawn when the program was built without its icon resource.
QIcon drawnIcon() {
    QIcon icon;
    for (const int size : {16, 32}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        const int edge = size / 8;
        painter.setPen(QColor(0x40, 0x40, 0x40));
        painter.setBrush(QColor(0xFF, 0xF8, 0xC0));
        painter.drawRect(edge, 0, size - 2 * edge - 1, size - 1);
        painter.setPen(QColor(0x30, 0x80, 0x30));
        for (int y = size / 4; y < size - edge; y += std::max(2, size / 6))
            painter.drawLine(edge * 2, y, size - edge * 3, y);
        icon.addPixmap(pixmap);
    }
    return icon;
}

// The toolkit's own PNG decoder, told the format and not to guess it: guessing loads every image plug-in
// (a QPixmap::loadFromData does even when told the format).
QPixmap decodedPng(const resources::Bytes& png) {
    QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(png.data), static_cast<qsizetype>(png.size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    reader.setAutoDetectImageFormat(false);
    return QPixmap::fromImage(reader.read());
}

// An icon of square PNG pictures, one a size, each decoded when a size is first asked for: an XEmbed
// tray asks for one of the tray's eight, a StatusNotifierItem host for those up to 64 pixels. It picks
// and scales as an icon of the decoded pixmaps would: the smallest picture at least as large as asked
// for, else the largest, scaled down to fit.
class PngIconEngine final : public QIconEngine {
public:
    explicit PngIconEngine(const std::vector<resources::SizedPicture>& pictures) {
        for (const resources::SizedPicture& picture : pictures)
            if (!picture.png.empty() && picture.size > 0) entries_.push_back(Entry{picture.size, picture.png, {}});
    }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
        const Entry* entry = bestFor(size);
        return entry ? fitted(QSize(entry->size, entry->size), size) : QSize();
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override {
        Entry* entry = bestFor(size);
        if (!entry) return {};
        if (entry->decoded.isNull()) entry->decoded = decodedPng(entry->png);
        QPixmap shown = entry->decoded;
        const QSize actual = fitted(shown.size(), size);
        if (!shown.isNull() && actual != shown.size())
            shown = shown.scaled(actual, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        if (mode == QIcon::Normal || shown.isNull()) return shown;
        QStyleOption option;
        option.palette = QGuiApplication::palette();
        const QPixmap generated = QApplication::style()->generatedIconPixmap(mode, shown, &option);
        return generated.isNull() ? shown : generated;
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
        QPixmap shown = pixmap(rect.size() * ratio, mode, state);
        shown.setDevicePixelRatio(ratio);
        painter->drawPixmap(rect, shown);
    }

    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        QList<QSize> sizes;
        if (mode != QIcon::Normal || state != QIcon::Off) return sizes;
        for (const Entry& entry : entries_) sizes.append(QSize(entry.size, entry.size));
        return sizes;
    }

    bool isNull() override { return entries_.empty(); }
    QString key() const override { return QStringLiteral("fennelpad-png"); }
    QIconEngine* clone() const override { return new PngIconEngine(*this); }

private:
    struct Entry {
        int size;
        resources::Bytes png;
        QPixmap decoded;
    };

    static QSize fitted(QSize picture, const QSize& asked) {
        if (picture.width() > asked.width() || picture.height() > asked.height())
            picture.scale(asked, Qt::KeepAspectRatio);
        return picture;
    }

    Entry* bestFor(const QSize& size) {
        const long long asked = static_cast<long long>(size.width()) * size.height();
        Entry* best = nullptr;
        for (Entry& entry : entries_) {
            const long long area = static_cast<long long>(entry.size) * entry.size;
            if (!best) {
                best = &entry;
                continue;
            }
            const long long bestArea = static_cast<long long>(best->size) * best->size;
            const bool bothLarge = std::min(area, bestArea) >= asked;
            if (bothLarge ? area < bestArea : area > bestArea) best = &entry;
        }
        return best;
    }

    std::vector<Entry> entries_;
};

QIcon pngIcon(const std::vector<resources::SizedPicture>& pictures) {
    auto engine = std::make_unique<PngIconEngine>(pictures);
    if (engine->isNull()) return {};
    return QIcon(engine.release());
}

// The window icon built into the program, in both sizes; a drawn one if the build has none.
QIcon programIcon() {
    const QIcon icon = pngIcon({{32, resources::windowIcon32Png()}, {16, resources::windowIcon16Png()}});
    return icon.isNull() ? drawnIcon() : icon;
}

// The notification area's picture: the window icon drawn at each size a tray shows and at twice each,
// so that the tray scales none of them from another size (both the StatusNotifierItem and the XEmbed
// icon pick from the pictures of the QIcon).
QIcon trayPicture() {
    const QIcon icon = pngIcon(resources::trayIconPngs());
    return icon.isNull() ? programIcon() : icon;
}

// Where a message box or a dialog belongs: the window the user works in, so that it stays above it even
// when that window stays on top.
// A minimised or hidden window would take its dialogs out of sight with it.
QWidget* dialogParent(const Registry& registry) {
    const auto onScreen = [](QWidget* w) { return w && w->isVisible() && !w->isMinimized(); };
    if (QWidget* modal = QApplication::activeModalWidget(); onScreen(modal)) return modal;
    if (QWidget* active = QApplication::activeWindow(); onScreen(active)) return active;
    for (const auto& [handle, form] : registry.windows) {
        (void)handle;
        if (onScreen(form->window())) return form->window();
    }
    return nullptr;
}

// A local path as a file URL made from the bytes the file system knows it by, so that a folder whose name
// is not UTF-8 opens too.
QUrl localFileUrl(const std::u16string& path) {
    const bool byteEscapes =
        std::any_of(path.begin(), path.end(), [](char16_t c) { return c >= 0xDC80 && c <= 0xDCFF; });
    if (!byteEscapes) return QUrl::fromLocalFile(QFileInfo(toQString(path)).absoluteFilePath());
    QByteArray bytes = QByteArray::fromStdString(posix::toNative(path));
    if (!bytes.startsWith('/')) bytes = QFile::encodeName(QDir::currentPath()) + '/' + bytes;
    return QUrl::fromEncoded("file://" + bytes.toPercentEncoding("/"), QUrl::StrictMode);
}

// "description|pattern|description|pattern" as Qt's "description (pattern);;...". Windows separates the
// patterns of one filter by ";", Qt by spaces. Qt takes the patterns from the parentheses at the end, so
// a description that already ends in its own pattern in parentheses ("テキストファイル(*.txt)") is shown
// as it stands rather than with the pattern twice.
QString qtFilter(const std::u16string& filter) {
    const QStringList parts = toQString(filter).split(u'|');
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString pattern = parts[i + 1];
        pattern.replace(u';', u' ');
        pattern = pattern.simplified();
        const QString& description = parts[i];
        if (description.endsWith(QStringLiteral("(%1)").arg(pattern)))
            filters << description;
        else
            filters << QStringLiteral("%1 (%2)").arg(description, pattern);
    }
    return filters.join(QStringLiteral(";;"));
}

// Qt's own dialog, which refuses a name in a folder that does not exist when asked to.
class FileDialog : public QFileDialog {
public:
    FileDialog(QWidget* parent, bool pathMustExist) : QFileDialog(parent), pathMustExist_(pathMustExist) {
        setOption(QFileDialog::DontUseNativeDialog, true);
    }

protected:
    void accept() override {
        if (pathMustExist_) {
            const QStringList files = selectedFiles();
            if (!files.isEmpty()) {
                const QFileInfo chosen(files.first());
                if (!chosen.exists() && !QFileInfo(chosen.absolutePath()).isDir()) {
                    QMessageBox::warning(this, windowTitle(),
                                         QStringLiteral("%1\nパスが存在しません。\nパスを確認してください。")
                                             .arg(QDir::toNativeSeparators(chosen.absoluteFilePath())));
                    return;
                }
            }
        }
        QFileDialog::accept();
    }

private:
    bool pathMustExist_;
};

platform::MsgBoxAnswer answerOf(QMessageBox::StandardButton button) {
    switch (button) {
        case QMessageBox::Ok: return platform::vbOK;
        case QMessageBox::Cancel: return platform::vbCancel;
        case QMessageBox::Yes: return platform::vbYes;
        case QMessageBox::No: return platform::vbNo;
        default: return platform::vbCancel;
    }
}

}  // namespace

QtPlatform::QtPlatform() : registry_(std::make_shared<Registry>()) {
    QApplication::setQuitOnLastWindowClosed(false);
    // The user interface is Japanese whatever the environment says, the toolkit's own buttons included.
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
    translator_ = std::make_unique<QTranslator>();
    if (translator_->load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator_.get());
    installFontSubstitutes();
    keepStandardIcons();
    registry_->programIcon = programIcon();
    QApplication::setWindowIcon(registry_->programIcon);
    sessionEnd_ = std::make_unique<SessionEnd>([this] { return closeStartupForm(); }, [this] { endProgram(); },
                                               [this] { keepStartupFormData(); });
    touches_ = std::make_unique<TouchWatch>();
}

QtPlatform::~QtPlatform() {
    sessionEnd_.reset();
    trayHosts_.reset();
    for (auto& [key, icon] : trayIcons_) {
        (void)key;
        delete icon;
    }
    QCoreApplication::removeTranslator(translator_.get());
}

QtForm* Registry::startupForm() const {
    for (const auto& [handle, form] : windows) {
        (void)handle;
        if (form->design().startupForm && form->loaded()) return form;
    }
    return nullptr;
}

SessionEnd::Closed QtPlatform::closeStartupForm() {
    QtForm* form = registry_->startupForm();
    if (!form) return SessionEnd::Closed::NoStartupForm;
    try {
        return form->close(platform::vbAppWindows) ? SessionEnd::Closed::Unloaded : SessionEnd::Closed::Cancelled;
    } catch (...) {
        return SessionEnd::Closed::Cancelled;
    }
}

void QtPlatform::keepStartupFormData() {
    if (QtForm* form = registry_->startupForm())
        form->deliver([](platform::FormEvents& events) { events.Form_SessionSave(); });
}

std::unique_ptr<platform::Form> QtPlatform::createForm(const platform::FormDesign& design,
                                                       platform::FormEvents& events) {
    return std::make_unique<QtForm>(registry_, design, events);
}

platform::MsgBoxAnswer QtPlatform::msgBox(const std::u16string& prompt, platform::MsgBoxStyle style,
                                          const std::u16string& title, platform::BoxLayer layer) {
    if (displayGone_) return platform::vbCancel;
    QPointer<QMessageBox> box = new QMessageBox(dialogParent(*registry_));
    box->setWindowTitle(toQString(title));
    box->setTextFormat(Qt::PlainText);
    box->setText(toQString(prompt));
    box->setWindowIcon(registry_->programIcon);
    // A message box has a close box and nothing else; one above all stays above every window.
    box->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                        (layer == platform::BoxLayer::AboveAll ? Qt::WindowStaysOnTopHint : Qt::WindowFlags()));
    // The program's three boxes: a warning and a notice with OK, a question with Yes, No and Cancel.
    switch (style) {
        case platform::vbQuestion: box->setIcon(QMessageBox::Question); break;
        case platform::vbInformation: box->setIcon(QMessageBox::Information); break;
        default: box->setIcon(QMessageBox::Warning); break;
    }
    const QList<QMessageBox::StandardButton> buttons =
        style == platform::vbQuestion
            ? QList<QMessageBox::StandardButton>{QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel}
            : QList<QMessageBox::StandardButton>{QMessageBox::Ok};
    QMessageBox::StandardButtons all;
    for (const auto button : buttons) all |= button;
    box->setStandardButtons(all);
    box->setDefaultButton(buttons.front());
    if (all & QMessageBox::Cancel)
        box->setEscapeButton(QMessageBox::Cancel);
    else if (buttons.size() == 1)
        box->setEscapeButton(buttons.front());

    box->exec();
    // The box may have gone with its parent window while it was open.
    if (!box) return (all & QMessageBox::Cancel) || buttons.size() > 1 ? platform::vbCancel : platform::vbOK;
    QAbstractButton* clicked = box->clickedButton();
    platform::MsgBoxAnswer answer = platform::vbCancel;
    if (clicked)
        answer = answerOf(box->standardButton(clicked));
    else if (buttons.size() == 1)
        answer = answerOf(buttons.front());
    delete box;
    return answer;
}

std::optional<std::u16string> QtPlatform::showFileDialog(const platform::FileDialogRequest& request, bool save) {
    QPointer<FileDialog> dialog =
        new FileDialog(dialogParent(*registry_), (request.flags & platform::OFN_PATHMUSTEXIST) != 0);
    dialog->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    if (save)
        dialog->setFileMode(QFileDialog::AnyFile);
    else
        dialog->setFileMode((request.flags & platform::OFN_FILEMUSTEXIST) ? QFileDialog::ExistingFile
                                                                          : QFileDialog::AnyFile);
    dialog->setOption(QFileDialog::DontConfirmOverwrite, !(request.flags & platform::OFN_OVERWRITEPROMPT));
    const QString filter = qtFilter(request.filter);
    if (!filter.isEmpty()) dialog->setNameFilter(filter);
    if (!request.fileName.empty()) {
        const QFileInfo initial(toQString(request.fileName));
        if (initial.absoluteDir().exists()) dialog->setDirectory(initial.absolutePath());
        dialog->selectFile(initial.fileName());
    }
    const int result = dialog->exec();
    if (!dialog) return std::nullopt;
    std::optional<std::u16string> chosen;
    if (result == QDialog::Accepted && !dialog->selectedFiles().isEmpty())
        chosen = fromQString(dialog->selectedFiles().first());
    delete dialog;
    return chosen;
}

std::optional<std::u16string> QtPlatform::showOpen(const platform::FileDialogRequest& request) {
    return showFileDialog(request, false);
}

std::optional<std::u16string> QtPlatform::showSave(const platform::FileDialogRequest& request) {
    return showFileDialog(request, true);
}

std::u16string QtPlatform::clipboardText() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Another program's clipboard on X11 is read with a bound on the wait; the program's own, and any
    // other window system's, through the toolkit.
    if (!clipboard->ownsClipboard() && QGuiApplication::platformName() == QStringLiteral("xcb")) {
        if (!x11Clipboard_) x11Clipboard_ = std::make_unique<X11Clipboard>(kClipboardPatience);
        if (const std::optional<QString> text = x11Clipboard_->text()) return withCrLf(*text);
    }
    const QMimeData* data = clipboard->mimeData(QClipboard::Clipboard);
    if (!data || !data->hasText()) return {};
    return withCrLf(data->text());
}

void QtPlatform::clipboardClear() { QGuiApplication::clipboard()->clear(QClipboard::Clipboard); }

void QtPlatform::clipboardSetText(const std::u16string& text) {
    QGuiApplication::clipboard()->setText(withLf(text), QClipboard::Clipboard);
}

QSystemTrayIcon* QtPlatform::trayIcon(std::uint32_t hWnd, std::uint32_t id) const {
    const auto found = trayIcons_.find({hWnd, id});
    return found == trayIcons_.end() ? nullptr : found->second;
}

namespace {
// The mouse message the shell would pass for what the toolkit reports on the icon; none for a report that
// has no mouse message.
std::optional<platform::MouseMessage> mouseMessageOf(QSystemTrayIcon::ActivationReason reason) {
    switch (reason) {
        case QSystemTrayIcon::Trigger: return platform::MouseMessage::LeftDown;
        case QSystemTrayIcon::DoubleClick: return platform::MouseMessage::LeftDoubleClick;
        case QSystemTrayIcon::Context: return platform::MouseMessage::RightDown;
        case QSystemTrayIcon::MiddleClick: return platform::MouseMessage::MiddleDown;
        default: return std::nullopt;
    }
}

// The toolkit's XEmbed icon is a window that asks for 22 x 22 of its own pixels, 44 x 44 of the screen's at
// twice the scale: a panel that gives its icons 22 rows then makes the slot 44 x 22, the icon off its
// centre. It is made to ask for the square of 22 screen pixels that a tray gives an icon.
void fitTraySlots() {
    constexpr int kTraySlot = 22;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (!widget->inherits("QSystemTrayIconSys")) continue;
        const qreal ratio = widget->devicePixelRatioF();
        if (ratio <= 1.0) continue;
        const int side = static_cast<int>(std::ceil(kTraySlot / ratio));
        if (widget->minimumSize() == QSize(side, side)) continue;
        widget->setMinimumSize(side, side);
        widget->resize(side, side);
    }
}
}  // namespace

// A new icon for the window and id of `key`; with a callback, the icon's presses reach the window's form as
// the shell's mouse messages (Form_TrayIcon).
QSystemTrayIcon* QtPlatform::newTrayIcon(std::pair<std::uint32_t, std::uint32_t> key, bool callback) {
    auto* icon = new QSystemTrayIcon();
    trayIcons_[key] = icon;
    if (callback) {
        const std::uint32_t window = key.first;
        QObject::connect(icon, &QSystemTrayIcon::activated, icon,
                         [this, window](QSystemTrayIcon::ActivationReason reason) {
                             const std::optional<platform::MouseMessage> message = mouseMessageOf(reason);
                             QtForm* target = registry_->window(window);
                             if (!message || !target) return;
                             target->deliver([&](platform::FormEvents& events) { events.Form_TrayIcon(*message); });
                         });
    }
    return icon;
}

std::int32_t QtPlatform::shellNotifyIcon(platform::NotifyMessage message, const platform::TrayIconRequest& request) {
    const std::pair<std::uint32_t, std::uint32_t> key{request.window, request.id};
    const auto existing = trayIcons_.find(key);

    if (message == platform::NIM_DELETE) {
        if (existing == trayIcons_.end()) return 0;
        QSystemTrayIcon* icon = existing->second;
        trayIcons_.erase(existing);
        icon->hide();
        // The delete may come from the icon's own click.
        icon->deleteLater();
        return 1;
    }
    if (message != platform::NIM_ADD) return 0;

    QtForm* form = registry_->window(request.window);
    if (!form) return 0;
    // Qt is not asked while no host is there: its first answer would hold for the whole process.
    if (!trayHosts().present()) return 0;
    trayHosts().toolkitAsks();
    if (!QSystemTrayIcon::isSystemTrayAvailable()) return 0;

    QSystemTrayIcon* icon = existing != trayIcons_.end() ? existing->second : nullptr;
    if (!icon) icon = newTrayIcon(key, (request.flags & kNifMessage) && request.callbackMessage == kMouseCallback);
    // Every icon handle names the program's icon, and so does a request without one; the tray shows it in
    // its own sizes.
    if (icon->icon().isNull()) icon->setIcon(trayPicture());
    icon->setToolTip((request.flags & kNifTip) ? toQString(cp932::decode(request.tip)) : QString());
    icon->show();
    fitTraySlots();
    return 1;
}

std::intptr_t QtPlatform::shellExecute(std::uint32_t owner, const std::u16string& verb, const std::u16string& file,
                                       platform::ShowCommand showCommand) {
    (void)owner;
    (void)showCommand;
    const QString action = toQString(verb).toLower();
    if (action != QStringLiteral("explore") && action != QStringLiteral("open")) return kShellExecuteFailed;
    const QString target = toQString(file);
    if (target.isEmpty()) return kShellExecuteFailed;
    // An address with a scheme of its own opens as it is; anything else is a local path. Either way the
    // desktop's default handler gets it as one argument; no shell sees it.
    const QUrl address(target, QUrl::StrictMode);
    const bool web = address.isValid() && address.scheme().size() > 1 && !QFileInfo::exists(target);
    const QUrl url = web ? address : localFileUrl(file);
    return QDesktopServices::openUrl(url) ? kShellExecuteDone : kShellExecuteFailed;
}

std::int32_t QtPlatform::setWindowPos(std::uint32_t hWnd, platform::InsertAfter insertAfter, int x, int y, int cx,
                                      int cy) {
    QtForm* form = registry_->window(hWnd);
    if (!form || !form->window()) return 0;
    QWidget* window = form->window();
    const bool topmost = insertAfter == platform::HWND_TOPMOST;
    if (topmost || insertAfter == platform::HWND_NOTOPMOST) {
        // The flag goes to the native window as it is: QWidget::setWindowFlags would recreate it hidden.
        if (!window->windowHandle()) window->createWinId();
        if (QWindow* native = window->windowHandle()) native->setFlag(Qt::WindowStaysOnTopHint, topmost);
    }
    form->setOuterGeometry(x, y, cx, cy);
    return 1;
}

QIcon QtPlatform::trayIconPicture() { return trayPicture(); }

bool QtPlatform::previousInstance() {
    if (!previousInstance_) {
        previousInstance_ = platform::anotherInstanceRuns(takeInstanceLock());
        // The instance that runs takes the files that later starts hand over.
        if (!*previousInstance_) takeHandedFiles();
    }
    return *previousInstance_;
}

bool QtPlatform::handToPreviousInstance(const std::u16string& path) {
    return HandOver::send(instanceLockFolder(), path);
}

// Files that later starts hand over open in the start-up form, which the core then has.
void QtPlatform::takeHandedFiles() {
    handOver_.listen(instanceLockFolder(), [this](const std::u16string& path) {
        if (QtForm* form = registry_->startupForm())
            form->deliver([&](platform::FormEvents& events) { events.Form_OpenFile(path); });
    });
}

// The folder as the kernel names it: any name works, also one that is not UTF-8 or that the user may
// not list.
std::u16string QtPlatform::appPath() { return posix::programFolder(); }

std::u16string QtPlatform::userConfigFolder() { return posix::userConfigFolder(); }
std::u16string QtPlatform::userDataFolder() { return posix::userDataFolder(); }
std::u16string QtPlatform::userStateFolder() { return posix::userStateFolder(); }

// The session bus's StatusNotifierWatcher and the owner of the XEmbed manager selection
// _NET_SYSTEM_TRAY_S<screen>, as Qt would find them (platform/qt/TrayHostWatch.h).
bool QtPlatform::trayHostPresent() { return trayHosts().present(); }

TrayHostWatch& QtPlatform::trayHosts() {
    if (!trayHosts_) trayHosts_ = std::make_unique<TrayHostWatch>([this](bool present) { trayHostChanged(present); });
    return *trayHosts_;
}

// A host that goes takes its icons along: they are dropped, so that the next add makes them anew for the
// host that is there then.
void QtPlatform::trayHostChanged(bool present) {
    if (!present) {
        for (auto& [key, icon] : trayIcons_) {
            (void)key;
            icon->hide();
            icon->deleteLater();
        }
        trayIcons_.clear();
    }
    std::vector<std::uint32_t> startup;
    for (const auto& [handle, form] : registry_->windows)
        if (form->design().startupForm) startup.push_back(handle);
    // A handler may close a form before the next one hears of it.
    for (const std::uint32_t handle : startup)
        if (QtForm* form = registry_->window(handle))
            form->deliver([&](platform::FormEvents& events) { events.Form_TrayHostChanged(present); });
}

bool QtPlatform::userTouchedWindow(std::uint32_t hWnd) {
    const QtForm* form = registry_->window(hWnd);
    return form && TouchWatch::touched(form->window());
}

void QtPlatform::beep() { QApplication::beep(); }

// Qt keeps a stack of override cursors, so nested calls set back what they set.
void QtPlatform::setBusyCursor(bool busy) {
    if (displayGone_) return;
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else if (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

void QtPlatform::endProgram() {
    std::fflush(nullptr);
    // No destructor, handler or event of the toolkit may run any more.
    std::_Exit(0);
}

namespace {
// A size of the primary screen's whole area or of its work area, in twips; 0 without a screen.
float screenTwips(QRect (QScreen::*area)() const, int (QRect::*side)() const, float twipsPerPixel) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? platform::pixelsToTwips(((screen->*area)().*side)(), twipsPerPixel) : 0.0f;
}
}  // namespace

float QtPlatform::screenWidth() { return screenTwips(&QScreen::geometry, &QRect::width, twipsPerPixelX()); }
float QtPlatform::screenHeight() { return screenTwips(&QScreen::geometry, &QRect::height, twipsPerPixelY()); }
float QtPlatform::workAreaWidth() { return screenTwips(&QScreen::availableGeometry, &QRect::width, twipsPerPixelX()); }
float QtPlatform::workAreaHeight() {
    return screenTwips(&QScreen::availableGeometry, &QRect::height, twipsPerPixelY());
}

float QtPlatform::twipsPerPixelX() { return screenTwipsPerPixelX(); }
float QtPlatform::twipsPerPixelY() { return screenTwipsPerPixelY(); }

void QtPlatform::doEvents() {
    if (displayGone_) return;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QCoreApplication::sendPostedEvents();
}

// The dispatcher says whether it ran anything; when it did not, it is asked once more, now allowed to
// block, with a timer that ends the block after the longest wait. Either way the events that the first
// one to arrive brought with it run before the return.
void QtPlatform::doEventsWaiting(int maxMilliseconds) {
    if (displayGone_) return;
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    const bool ran = !dispatcher || dispatcher->processEvents(QEventLoop::AllEvents);
    if (!ran && maxMilliseconds > 0) {
        QTimer limit;
        limit.setSingleShot(true);
        limit.setTimerType(Qt::PreciseTimer);
        limit.start(maxMilliseconds);
        dispatcher->processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    doEvents();
}

std::uint64_t QtPlatform::memoryAvailable() { return posix::memoryAvailable(); }

// Measured on Qt 6.4 (a shown QPlainTextEdit, the text put in through a cursor): about 550 bytes for each
// line (its block, its layout and the undo record) beside 2 to 7 bytes for each character; with the
// program's own copies (the file's bytes, the UTF-16 text, the CR LF text) 12 bytes a unit and 600 a line.
std::uint64_t QtPlatform::textMemoryCost(std::uint64_t units, std::uint64_t lineBreaks) {
    constexpr std::uint64_t kPerUnit = 12;
    constexpr std::uint64_t kPerLine = 600;
    return units * kPerUnit + (lineBreaks + 1) * kPerLine;
}

std::string QtPlatform::toAnsi(std::u16string_view text) { return cp932::encode(text); }
std::u16string QtPlatform::fromAnsi(std::string_view bytes) { return cp932::decode(bytes); }
std::optional<std::string> QtPlatform::toAnsiExact(std::u16string_view text) { return cp932::encodeExact(text); }

// std::time reads the kernel's coarse clock, which for a few milliseconds after a second has turned
// may still give the second before; the quick-save names take the precise clock.
platform::LocalTime QtPlatform::now() { return posix::localNow(); }

}  // namespace fennelpad::qt
