#include "platform/fake/FakePlatform.h"

#include "platform/cp932/Cp932.h"
#include "platform/utf8/Utf8.h"
#ifdef _WIN32
#include "platform/win32/Win32FileSystem.h"
#else
#include "platform/posix/PosixFileSystem.h"
#endif

#include <filesystem>
#include <stdexcept>

namespace fennelpad::fake {

using namespace platform;

namespace {

std::u16string defaultAppPath() {
    std::string path = std::filesystem::temp_directory_path().string();
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return utf8::fromUtf8(path);
}

// The real disk of the machine the tests run on. On Windows the separator stays "/", which it accepts,
// so the core's tests see the same paths everywhere.
std::unique_ptr<FileSystem> diskFileSystem() {
#ifdef _WIN32
    return std::make_unique<win32::Win32FileSystem>(u'/');
#else
    return std::make_unique<posix::PosixFileSystem>();
#endif
}

}  // namespace

FakePlatform::FakePlatform()
    : loop_(log_),
      msgBoxes_(log_),
      fileDialogs_(log_),
      clipboard_(log_),
      shell_(log_),
      files_(log_, diskFileSystem()),
      appPath_(defaultAppPath()) {}

FakePlatform::~FakePlatform() = default;

std::unique_ptr<Form> FakePlatform::createForm(const FormDesign& design, FormEvents& events) {
    log_.add("createForm(" + quoted(std::string_view(design.name)) + ")");
    ++created_[design.name];
    const auto hWnd = static_cast<std::uint32_t>(0x10000 + 0x10 * nextSerial_);
    return std::make_unique<FakeForm>(*this, design, events, hWnd, frame_);
}

int FakePlatform::addForm(FakeForm& form) {
    forms_[nextSerial_] = &form;
    return nextSerial_++;
}

void FakePlatform::removeForm(int serial) { forms_.erase(serial); }

FakeForm& FakePlatform::form(std::string_view name) {
    for (auto it = forms_.rbegin(); it != forms_.rend(); ++it)
        if (it->second->name() == name) return *it->second;
    throw std::out_of_range("no form " + std::string(name) + " exists");
}

bool FakePlatform::hasForm(std::string_view name) const {
    for (const auto& [serial, form] : forms_)
        if (form->name() == name) return true;
    return false;
}

int FakePlatform::formsCreated(std::string_view name) const {
    const auto found = created_.find(name);
    return found == created_.end() ? 0 : found->second;
}

FakeForm* FakePlatform::formWithHandle(std::uint32_t hWnd) {
    for (const auto& [serial, form] : forms_)
        if (form->hWnd() == hWnd) return form;
    return nullptr;
}

FakeForm& FakePlatform::of(Form& form) { return dynamic_cast<FakeForm&>(form); }

bool FakePlatform::userPressesTrayIcon(MouseMessage message) {
    if (!shell_.trayIconShown() || programEnded()) return false;
    FakeForm* owner = formWithHandle(shell_.trayOwner());
    if (!owner || !owner->loaded()) return false;
    const std::string number = std::to_string(static_cast<int>(message));
    log_.add("user presses the tray icon (" + number + ")");
    loop_.deliver([&] {
        owner->raise("Form_TrayIcon(" + number + ")", [&](FormEvents& events) { events.Form_TrayIcon(message); });
    });
    return true;
}

bool FakePlatform::endSession() {
    std::vector<int> serials;
    for (const auto& [serial, form] : forms_) serials.push_back(serial);
    for (const int serial : serials) {
        const auto found = forms_.find(serial);
        if (found == forms_.end() || !found->second->loaded()) continue;
        if (programEnded()) break;
        if (!found->second->sessionEnds()) return false;
    }
    return true;
}

MsgBoxAnswer FakePlatform::msgBox(const std::u16string& prompt, MsgBoxStyle style, const std::u16string& title,
                                  BoxLayer layer) {
    return msgBoxes_.show(prompt, style, title, layer);
}

std::optional<std::u16string> FakePlatform::showOpen(const FileDialogRequest& request) {
    return fileDialogs_.show(false, request);
}

std::optional<std::u16string> FakePlatform::showSave(const FileDialogRequest& request) {
    return fileDialogs_.show(true, request);
}

std::int32_t FakePlatform::shellNotifyIcon(NotifyMessage message, const TrayIconRequest& request) {
    return shell_.shellNotifyIcon(message, request);
}

std::intptr_t FakePlatform::shellExecute(std::uint32_t owner, const std::u16string& verb, const std::u16string& file,
                                         ShowCommand showCommand) {
    return shell_.shellExecute(owner, verb, file, showCommand);
}

std::int32_t FakePlatform::setWindowPos(std::uint32_t hWnd, InsertAfter insertAfter, int x, int y, int cx, int cy) {
    const std::int32_t result = shell_.setWindowPos(hWnd, insertAfter, x, y, cx, cy);
    if (FakeForm* form = formWithHandle(hWnd); form && (insertAfter == HWND_TOPMOST || insertAfter == HWND_NOTOPMOST))
        form->setTopmost(insertAfter == HWND_TOPMOST);
    return result;
}

bool FakePlatform::previousInstance() {
    log_.add("previousInstance");
    return previousInstance_;
}

bool FakePlatform::handToPreviousInstance(const std::u16string& path) {
    log_.add("handToPreviousInstance(" + fake::quoted(path) + ")");
    if (!previousInstance_ || !previousInstanceTakes_) return false;
    handedFiles_.push_back(path);
    return true;
}

std::u16string FakePlatform::userConfigFolder() {
    log_.add("userConfigFolder");
    return userConfigFolder_;
}

std::u16string FakePlatform::userDataFolder() {
    log_.add("userDataFolder");
    return userDataFolder_;
}

std::u16string FakePlatform::userStateFolder() {
    log_.add("userStateFolder");
    return userStateFolder_;
}

void FakePlatform::setBusyCursor(bool busy) {
    log_.add(std::string("setBusyCursor(") + (busy ? "true" : "false") + ")");
    busyCursorDepth_ += busy ? 1 : -1;
}

bool FakePlatform::trayHostPresent() {
    log_.add(std::string("trayHostPresent -> ") + (trayHost_ ? "true" : "false"));
    return trayHost_;
}

void FakePlatform::trayHostChanges(bool present) {
    if (trayHost_ == present || programEnded()) return;
    log_.add(std::string("the desktop's notification area ") + (present ? "appears" : "goes away"));
    setTrayHost(present);
    std::vector<FakeForm*> startup;
    for (const auto& [serial, form] : forms_)
        if (form->design().startupForm && form->loaded()) startup.push_back(form);
    for (FakeForm* form : startup) {
        loop_.deliver([&] {
            form->raise(std::string("Form_TrayHostChanged(") + (present ? "true" : "false") + ")",
                        [&](FormEvents& events) { events.Form_TrayHostChanged(present); });
        });
    }
}

// What the user did to a window, as the call log records it: each action of FakeUser.cpp logs a "user" line
// that names the form, and those below touch it. A drag of the border, a close, the session's requests and
// another start's hand-over do not; a mouse that only moves over the window logs nothing. The record
// begins with the form's creation.
bool FakePlatform::userTouchedWindow(std::uint32_t hWnd) {
    const std::size_t line = log_.add("userTouchedWindow(" + std::to_string(hWnd) + ")");
    const FakeForm* form = formWithHandle(hWnd);
    if (!form) return false;
    static const std::string_view touches[] = {
        "user clicks ",   "user undoes in ", "user types ",     "user presses key ", "user selects ",
        "user releases ", "user minimises ", "user maximises ", "user restores ",    "user moves the focus to ",
    };
    const std::string& name = form->name();
    const std::string created = "createForm(" + quoted(std::string_view(name)) + ")";
    std::size_t from = 0;
    for (std::size_t i = 0; i < line; ++i)
        if (log_.lines()[i] == created) from = i;
    bool touched = false;
    for (std::size_t i = from; i < line && !touched; ++i) {
        const std::string& entry = log_.lines()[i];
        const bool names = entry.find(" " + name + ".") != std::string::npos || entry.ends_with(" " + name);
        for (const std::string_view touch : touches) touched = touched || (names && entry.starts_with(touch));
    }
    log_.amend(line, touched ? " -> true" : " -> false");
    return touched;
}

void FakePlatform::setAppPath(std::u16string path) {
    appPath_ = std::move(path);
    appPathFailure_.reset();
}

void FakePlatform::failAppPath(std::string message) { appPathFailure_ = std::move(message); }

std::u16string FakePlatform::appPath() {
    const std::size_t line = log_.add("appPath");
    if (appPathFailure_) {
        log_.amend(line, " -> Failure");
        throw Failure(*appPathFailure_);
    }
    return appPath_;
}

void FakePlatform::beep() {
    log_.add("beep");
    ++beeps_;
}

void FakePlatform::endProgram() {
    log_.add("endProgram");
    ++endProgramCalls_;
    loop_.stop();
}

void FakePlatform::setScreenSize(float widthTwips, float heightTwips) {
    screenWidth_ = widthTwips;
    screenHeight_ = heightTwips;
}

void FakePlatform::setTwipsPerPixel(float x, float y) {
    twipsPerPixelX_ = x;
    twipsPerPixelY_ = y;
}

float FakePlatform::screenWidth() {
    log_.add("screenWidth");
    return screenWidth_;
}

float FakePlatform::screenHeight() {
    log_.add("screenHeight");
    return screenHeight_;
}

void FakePlatform::setWorkArea(float widthTwips, float heightTwips) { workArea_ = {widthTwips, heightTwips}; }

float FakePlatform::workAreaWidth() {
    log_.add("workAreaWidth");
    return workArea_ ? workArea_->first : screenWidth_;
}

float FakePlatform::workAreaHeight() {
    log_.add("workAreaHeight");
    return workArea_ ? workArea_->second : screenHeight_;
}

std::uint64_t FakePlatform::memoryAvailable() {
    log_.add("memoryAvailable");
    return memoryAvailable_;
}

std::uint64_t FakePlatform::textMemoryCost(std::uint64_t units, std::uint64_t lineBreaks) {
    log_.add("textMemoryCost(" + std::to_string(units) + ", " + std::to_string(lineBreaks) + ")");
    return units * costPerUnit_ + (lineBreaks + 1) * costPerLine_;
}

float FakePlatform::twipsPerPixelX() {
    log_.add("twipsPerPixelX");
    return twipsPerPixelX_;
}

float FakePlatform::twipsPerPixelY() {
    log_.add("twipsPerPixelY");
    return twipsPerPixelY_;
}

std::string FakePlatform::toAnsi(std::u16string_view text) {
    log_.add("toAnsi(" + quoted(text) + ")");
    return cp932::encode(text);
}

std::optional<std::string> FakePlatform::toAnsiExact(std::u16string_view text) {
    log_.add("toAnsiExact(" + quoted(text) + ")");
    return cp932::encodeExact(text);
}

std::u16string FakePlatform::fromAnsi(std::string_view bytes) {
    log_.add("fromAnsi(" + std::to_string(bytes.size()) + " bytes)");
    return cp932::decode(bytes);
}

LocalTime FakePlatform::now() {
    log_.add("now");
    ++nowReadings_;
    if (!times_.empty()) {
        lastTime_ = times_.front();
        times_.pop_front();
    }
    return lastTime_;
}

}  // namespace fennelpad::fake
