// The benchmark program: the real core on the real Qt adapter (offscreen), each piece of work beside its
// floor, the same work done directly on Qt and the system without the program around it.
//
//   fennelpad_bench --make-file PATH [BYTES]   writes the code page 932 memo file and exits
//   fennelpad_bench [benchmark options]         runs; FENNELPAD_BENCH_FILE names the 100 MB file
//
// Benchmarks are named "work/fennelpad" and "work/floor"; "work/info-..." ones are for reading only.

#include "app/App.h"
#include "app/FrmMainDesign.h"
#include "bench/MemoText.h"
#include "bench/ScriptedPlatform.h"
#include "documents/QuickSave.h"
#include "documents/TextFile.h"
#include "platform/cp932/Cp932.h"
#include "platform/qt/Application.h"
#include "platform/qt/QtForm.h"
#include "platform/qt/QtPlatform.h"
#include "platform/qt/QtTextBox.h"
#include "platform/qt/TextMapping.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <iconv.h>
#include <map>
#include <utility>
#include <malloc.h>
#include <memory>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fennelpad::bench {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kMegabyte = 1024 * 1024;
constexpr std::size_t kBigFileBytes = 100 * kMegabyte;
const platform::LocalTime kSearchTime{2024, 5, 1, 13, 45, 9};
constexpr int kSearchNamesTaken = 10000;
constexpr std::size_t kSelection = 1000;  // characters cut, deleted or replaced by the paste
constexpr int kWarmUpSaves = 200;         // before the resident memory is first read
constexpr int kQuickSaves = 10000;
constexpr int kTrayRefusedSeconds = 10;

[[noreturn]] void die(const std::string& message) {
    std::fprintf(stderr, "fennelpad_bench: %s\n", message.c_str());
    std::exit(2);
}

double seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

std::string readFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) die("cannot open " + path + ": " + std::strerror(errno));
    struct stat info {};
    if (::fstat(fd, &info) != 0) die("cannot stat " + path);
    std::string bytes(static_cast<std::size_t>(info.st_size), '\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (got <= 0) die("cannot read " + path);
        done += static_cast<std::size_t>(got);
    }
    ::close(fd);
    return bytes;
}

void writeFile(const std::string& path, std::string_view bytes, std::string_view suffix = {}) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) die("cannot create " + path + ": " + std::strerror(errno));
    for (std::string_view part : {bytes, suffix}) {
        while (!part.empty()) {
            const ssize_t written = ::write(fd, part.data(), part.size());
            if (written <= 0) die("cannot write " + path);
            part.remove_prefix(static_cast<std::size_t>(written));
        }
    }
    if (::close(fd) != 0) die("cannot close " + path);
}

long residentKib() {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (!status) die("no /proc/self/status");
    char line[256];
    long kib = -1;
    while (std::fgets(line, sizeof line, status))
        if (std::strncmp(line, "VmRSS:", 6) == 0) kib = std::strtol(line + 6, nullptr, 10);
    std::fclose(status);
    if (kib < 0) die("no VmRSS");
    return kib;
}

// Bytes that malloc has handed out and not had back.
long heapInUseKib() { return static_cast<long>(::mallinfo2().uordblks / 1024); }

// Answers every message box with its default button once it has been drawn, as a person does who sees
// it and presses Enter, from inside the box's own loop.
class BoxAnswerer : public QObject {
public:
    int answered = 0;

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            auto* box = qobject_cast<QMessageBox*>(watched);
            if (box && !box->property(kAnswering).toBool()) {
                box->setProperty(kAnswering, true);
                QMetaObject::invokeMethod(
                    box,
                    [this, box] {
                        ++answered;
                        if (QAbstractButton* button = box->defaultButton())
                            button->click();
                        else
                            box->accept();
                    },
                    Qt::QueuedConnection);
            }
        }
        return false;
    }

private:
    static constexpr const char* kAnswering = "fennelpad_bench_answering";
};

std::string native(const std::u16string& path) { return qt::toQString(path).toStdString(); }

// The document text the floor widgets take: one LF per line break.
QString documentText(const std::u16string& crLfText) { return qt::toDocumentText(crLfText); }

// The system's own converter, for comparison with the tables the program and the floors use.
std::string iconvConvert(const char* to, const char* from, const char* in, std::size_t inBytes, std::size_t outBytes) {
    iconv_t cd = ::iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) die(std::string("iconv_open ") + from + " to " + to);
    std::string out(outBytes, '\0');
    char* source = const_cast<char*>(in);
    char* target = out.data();
    std::size_t left = inBytes;
    std::size_t room = out.size();
    while (left > 0) {
        if (::iconv(cd, &source, &left, &target, &room) == static_cast<std::size_t>(-1)) {
            if (errno == EILSEQ || errno == EINVAL) {  // not in this memo, but never loop on it
                ++source;
                --left;
                continue;
            }
            die("iconv failed");
        }
    }
    ::iconv_close(cd);
    out.resize(out.size() - room);
    return out;
}

class Bench {
public:
    Bench() {
        if (!folder_.isValid()) die("no temporary folder");
        appFolder_ = folder_.path().toStdString();
        searchFolder_ = appFolder_ + "/search";
        ::mkdir(searchFolder_.c_str(), 0777);
        // A returning user: no notice, no warning, the default size, not on top.
        writeFile(appFolder_ + "/fennelpad.txt", "1\r\n\r\n\r\n0\r\n");

        const char* file = std::getenv("FENNELPAD_BENCH_FILE");
        if (file && *file) {
            bigFile_ = file;
        } else {
            bigFile_ = appFolder_ + "/memo-100MB.txt";
            writeFile(bigFile_, MemoBytes(kBigFileBytes));
        }
        bigBytes_ = readFile(bigFile_);
        bigText_ = cp932::decode(bigBytes_);
        for (const std::size_t megabytes : {std::size_t{1}, std::size_t{10}}) {
            const std::u16string text = cp932::decode(MemoBytes(megabytes * kMegabyte));
            (megabytes == 1 ? text1MB_ : text10MB_) = text;
        }

        qtPlatform_ = std::make_unique<qt::QtPlatform>();
        // An open takes the line break that ends the file off, as a save adds it again.
        openedUnits_ = TextOfFileBytes(*qtPlatform_, bigBytes_).size();
        platform_ = std::make_unique<ScriptedPlatform>(*qtPlatform_, qt::fromQString(folder_.path()));
        app_ = std::make_unique<App>(*platform_);
        app_->start();
        if (!app_->frmMain.loaded()) die("start-up ended the program");
        // A left press on the tray icon brings the window back, as the user does before working.
        app_->frmMain.Form_TrayIcon(platform::MouseMessage::LeftDown);
        settle();
        auto* form = qtPlatform_->form(app_->frmMain.form().hWnd());
        if (!form) die("no main window");
        memo_ = form->qtControl<qt::QtTextBox>(Text1).edit();
        if (!memo_ || !memo_->isVisible()) die("the memo is not shown");

        // The floor's own window: a text edit of the memo's size, font and wrapping.
        floorEdit_ = std::make_unique<QPlainTextEdit>();
        floorEdit_->setFont(memo_->font());
        floorEdit_->setLineWrapMode(memo_->lineWrapMode());
        memoWordWrap_ = memo_->wordWrapMode();
        floorEdit_->setWordWrapMode(memoWordWrap_);
        floorEdit_->resize(memo_->size());
        floorEdit_->show();
        settle();
    }

    ~Bench() {
        floorEdit_.reset();
        // The close would offer a quick save; the benchmark ends without one.
        app_->state.LastSavedText = text().text();
        app_->frmMain.form().close(platform::vbFormCode);
        app_.reset();
        platform_.reset();
        qtPlatform_.reset();
    }

    static void settle() {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }

    platform::TextBox& text() { return app_->frmMain.ctl(Text1); }

    void setMemo(const std::u16string& content) {
        text().setText(content);
        settle();
        memoHolds_ = &content;
    }

    // Filling a text edit with 100 MB takes seconds, so a benchmark that only needs the content there
    // keeps what the previous one left.
    void keepOrSetMemo(const std::u16string& content) {
        if (memoHolds_ != &content || text().textLength() != content.size()) setMemo(content);
    }

    // Quick saves go to HozonData in this folder.
    void useDataFolder(const std::string& folder) {
        app_->state.AppFolder = qt::fromQString(QString::fromStdString(folder)) + u"/";
        app_->state.DataFolder = app_->state.AppFolder;
    }

    void removeQuickSaves(const std::string& hozonData) {
        QDir folder(QString::fromStdString(hozonData));
        for (const QString& name : folder.entryList(QDir::Files)) folder.remove(name);
    }

    // ---- open ----

    void openFennelpad(benchmark::State& state) {
        platform_->openPath = qt::fromQString(QString::fromStdString(bigFile_));
        for (auto _ : state) {
            setMemo(empty_);
            const auto start = Clock::now();
            app_->frmMain.Command4_Click();
            settle();
            state.SetIterationTime(seconds(start));
            if (text().textLength() != openedUnits_) die("the open did not load the whole file");
            memoHolds_ = &bigText_;
        }
        state.counters["bytes"] = static_cast<double>(bigBytes_.size());
    }

    void openFloor(benchmark::State& state) {
        for (auto _ : state) {
            floorEdit_->clear();
            settle();
            floorHolds_ = nullptr;
            const auto start = Clock::now();
            {
                const std::string bytes = readFile(bigFile_);
                const std::u16string decoded = cp932::decode(bytes);
                floorEdit_->setPlainText(QString::fromRawData(reinterpret_cast<const QChar*>(decoded.data()),
                                                              static_cast<qsizetype>(decoded.size())));
                settle();
            }
            state.SetIterationTime(seconds(start));
            if (floorEdit_->document()->blockCount() != memoBlocksAfterOpen())
                die("the floor's document differs from the memo's");
        }
    }

    int memoBlocksAfterOpen() {
        if (openBlocks_ == 0) {
            QTextDocument document;
            document.setPlainText(documentText(bigText_));
            openBlocks_ = document.blockCount();
        }
        return openBlocks_;
    }

    // ---- quick save ----

    void quickSaveFennelpad(benchmark::State& state) {
        useDataFolder(appFolder_);
        keepOrSetMemo(bigText_);
        const std::string hozonData = appFolder_ + "/HozonData";
        for (auto _ : state) {
            removeQuickSaves(hozonData);
            ::sync();
            const auto start = Clock::now();
            app_->frmMain.Command2_Click();
            state.SetIterationTime(seconds(start));
            if (app_->state.LastSavedText.size() != bigText_.size()) die("the quick save failed");
        }
        removeQuickSaves(hozonData);
    }

    void quickSaveFloor(benchmark::State& state) {
        const std::string path = appFolder_ + "/floor-save.txt";
        for (auto _ : state) {
            ::unlink(path.c_str());
            ::sync();
            const auto start = Clock::now();
            {
                const std::string bytes = cp932::encode(bigText_);
                writeFile(path, bytes, "\r\n");
            }
            state.SetIterationTime(seconds(start));
        }
        ::unlink(path.c_str());
    }

    // The floor with the text taken out of the widget: the memo's own document in Qt's fastest way
    // (toRawText, one paragraph separator between lines; toPlainText takes longer, see memo/info-*),
    // encoded and written. A separator encodes as one byte where the file has CR LF, so this floor writes a
    // byte less per line than the program and keeps no copy of the text.
    void quickSaveFloorWidget(benchmark::State& state) {
        keepOrSetMemo(bigText_);
        const std::string path = appFolder_ + "/floor-widget-save.txt";
        for (auto _ : state) {
            ::unlink(path.c_str());
            ::sync();
            const auto start = Clock::now();
            {
                const QString raw = memo_->document()->toRawText();
                const std::string bytes = cp932::encode(std::u16string_view(
                    reinterpret_cast<const char16_t*>(raw.utf16()), static_cast<std::size_t>(raw.size())));
                writeFile(path, bytes, "\r\n");
            }
            state.SetIterationTime(seconds(start));
        }
        ::unlink(path.c_str());
    }

    // ---- the recovery copy ----

    // The copy of an unsaved 100 MB memo, written once typing pauses: the tick of the recovery timer.
    void recoveryCopyFennelpad(benchmark::State& state) {
        keepOrSetMemo(bigText_);
        app_->state.LastSavedText.clear();
        const std::string path = appFolder_ + "/fennelpad.recovery.txt";
        for (auto _ : state) {
            ::unlink(path.c_str());
            ::sync();
            const auto start = Clock::now();
            app_->frmMain.RecoveryTimer_Timer();
            state.SetIterationTime(seconds(start));
            if (::access(path.c_str(), F_OK) != 0) die("no recovery copy was written");
        }
        ::unlink(path.c_str());
    }

    // The floor: the widget's text in UTF-8, written and flushed under a new name.
    void recoveryCopyFloor(benchmark::State& state) {
        keepOrSetMemo(bigText_);
        const std::string path = appFolder_ + "/floor-recovery.txt";
        for (auto _ : state) {
            ::unlink(path.c_str());
            ::sync();
            const auto start = Clock::now();
            {
                const QString raw = memo_->document()->toRawText();
                const QByteArray bytes = raw.toUtf8();
                const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
                if (fd < 0 || ::write(fd, bytes.constData(), static_cast<std::size_t>(bytes.size())) != bytes.size() ||
                    ::fsync(fd) != 0 || ::close(fd) != 0)
                    die("the floor could not write its copy");
            }
            state.SetIterationTime(seconds(start));
        }
        ::unlink(path.c_str());
    }

    // ---- keystroke ----

    const std::u16string& textOfSize(int megabytes) { return megabytes == 1 ? text1MB_ : bigText_; }

    // The program's own work per key: KeyDown with its Ctrl check, then the change handler.
    void keystrokeHandlers(benchmark::State& state) {
        keepOrSetMemo(textOfSize(static_cast<int>(state.range(0))));
        for (auto _ : state) {
            int keyCode = 'A';
            app_->frmMain.KeyDown(Text1, keyCode, 0);
            app_->frmMain.Change(Text1);
            benchmark::DoNotOptimize(keyCode);
        }
    }

    // A key typed and taken back, alternately, so the memo keeps its size.
    static void typeInto(benchmark::State& state, QWidget* widget) {
        bool insert = true;
        for (auto _ : state) {
            QKeyEvent press(QEvent::KeyPress, insert ? Qt::Key_A : Qt::Key_Backspace, Qt::NoModifier,
                            insert ? QStringLiteral("a") : QString());
            QApplication::sendEvent(widget, &press);
            settle();
            insert = !insert;
        }
    }

    void keystrokeTotal(benchmark::State& state) {
        keepOrSetMemo(textOfSize(static_cast<int>(state.range(0))));
        const std::size_t length = text().textLength();
        typeInto(state, memo_);
        if (text().textLength() < length || text().textLength() > length + 1) die("the keys did not reach the memo");
    }

    void keystrokeWidget(benchmark::State& state) {
        const std::u16string& content = textOfSize(static_cast<int>(state.range(0)));
        if (floorHolds_ != &content) {
            floorEdit_->setPlainText(documentText(content));
            settle();
            floorHolds_ = &content;
        }
        typeInto(state, floorEdit_.get());
    }

    // ---- cut, paste, delete ----

    enum class Command { Cut, Paste, Delete };

    std::u16string clipText() const { return std::u16string(kSelection, u'貼'); }

    void prepareCommand(Command command) {
        setMemo(text10MB_);
        const std::size_t start = text10MB_.size() / 2;
        text().setSelStart(start);
        text().setSelLength(kSelection);
        if (command == Command::Paste) platform_->clipboardSetText(clipText());
        settle();
    }

    std::u16string commandResult(Command command) {
        prepareCommand(command);
        const std::size_t s = text().selStart();
        const std::size_t n = text().selLength();
        std::u16string result = text10MB_.substr(0, s);
        if (command == Command::Paste) result += clipText();
        result += text10MB_.substr(s + n);
        return result;
    }

    void commandFennelpad(benchmark::State& state, Command command) {
        const std::u16string expected = commandResult(command);
        for (auto _ : state) {
            prepareCommand(command);
            const auto start = Clock::now();
            switch (command) {
                case Command::Cut: app_->frmMenu.mnuCut_Click(); break;
                case Command::Paste: app_->frmMenu.mnuPaste_Click(); break;
                case Command::Delete: app_->frmMenu.mnuDelete_Click(); break;
            }
            settle();
            state.SetIterationTime(seconds(start));
        }
        if (text().text() != expected) die("the command gave another text");
    }

    void commandFloor(benchmark::State& state, Command command) {
        const QString before = documentText(text10MB_);
        const QString after = documentText(commandResult(command));
        floorHolds_ = nullptr;
        for (auto _ : state) {
            floorEdit_->setPlainText(before);
            settle();
            const auto start = Clock::now();
            floorEdit_->setPlainText(after);
            settle();
            state.SetIterationTime(seconds(start));
        }
    }

    // ---- the quick-save name search ----

    std::string searchName(int counter) const {
        std::u16string name = QuickSaveStamp(kSearchTime);
        if (counter > 0) name += QuickSaveCounter(counter);
        return searchFolder_ + "/HozonData/" + native(name) + ".txt";
    }

    void prepareSearch() {
        const std::string hozonData = searchFolder_ + "/HozonData";
        ::mkdir(hozonData.c_str(), 0777);
        for (int counter = 0; counter < kSearchNamesTaken; ++counter) {
            const std::string name = searchName(counter);
            struct stat info {};
            if (::stat(name.c_str(), &info) != 0) writeFile(name, "x");
        }
        ::unlink(searchName(kSearchNamesTaken).c_str());
    }

    void searchFennelpad(benchmark::State& state) {
        prepareSearch();
        setMemo(oneCharacter_);
        useDataFolder(searchFolder_);
        platform_->fixedTime = kSearchTime;
        const std::string free = searchName(kSearchNamesTaken);
        for (auto _ : state) {
            const auto start = Clock::now();
            app_->frmMain.Command2_Click();
            state.SetIterationTime(seconds(start));
            if (::unlink(free.c_str()) != 0) die("the search did not end at the first free name");
        }
        platform_->fixedTime.reset();
        useDataFolder(appFolder_);
    }

    // The floor: a stat of each name. With yieldEachTry, the floor of a search that yields once per try,
    // as this one must (edits made meanwhile are saved): after each stat the adapter's yield.
    void searchFloor(benchmark::State& state, bool yieldEachTry) {
        prepareSearch();
        std::vector<std::string> names;
        for (int counter = 0; counter <= kSearchNamesTaken; ++counter) names.push_back(searchName(counter));
        for (auto _ : state) {
            const auto start = Clock::now();
            int missing = 0;
            for (const std::string& name : names) {
                struct stat info {};
                if (::stat(name.c_str(), &info) != 0) ++missing;
                if (yieldEachTry) qtPlatform_->doEvents();
            }
            state.SetIterationTime(seconds(start));
            if (missing != 1) die("the floor's names differ");
        }
    }

    // ---- one long line ----

    struct LongLine {
        std::string file;     // the code page 932 file that holds it
        std::u16string text;  // as the memo holds it
    };

    // Made on first use: 1 and 10 MB, with spaces between words and without.
    const LongLine& longLine(int megabytes, bool spaces) {
        LongLine& line = longLines_[{megabytes, spaces}];
        if (line.file.empty()) {
            const std::string bytes = LongLineBytes(static_cast<std::size_t>(megabytes) * kMegabyte, spaces);
            line.file = appFolder_ + "/line-" + std::to_string(megabytes) + "MB" + (spaces ? "-spaces" : "") + ".txt";
            writeFile(line.file, bytes);
            line.text = cp932::decode(bytes);
        }
        return line;
    }

    // An empty memo as the user has it after the Reset button on ordinary text: it breaks lines at word
    // boundaries, so the long line that comes next makes it change.
    void emptyMemoOfShortLines() {
        setMemo(oneCharacter_);
        setMemo(empty_);
        if (memo_->wordWrapMode() == QTextOption::WrapAnywhere) die("the memo breaks short lines anywhere");
    }

    // The floor breaks the line as the memo does with it.
    void requireAnywhere() const {
        if (memo_->wordWrapMode() != QTextOption::WrapAnywhere) die("the memo does not break a long line anywhere");
    }

    // Back to word boundaries only once it is empty: laid out that way, a long line takes minutes.
    void floorAnywhere(bool on) {
        if (!on) floorEdit_->clear();
        floorEdit_->setWordWrapMode(on ? QTextOption::WrapAnywhere : memoWordWrap_);
        floorHolds_ = nullptr;
    }

    // Key presses timed one by one: a letter, then Backspace, so that the line keeps its length.
    static void timeKeys(benchmark::State& state, QWidget* widget) {
        bool insert = true;
        for (auto _ : state) {
            QKeyEvent press(QEvent::KeyPress, insert ? Qt::Key_A : Qt::Key_Backspace, Qt::NoModifier,
                            insert ? QStringLiteral("a") : QString());
            const auto start = Clock::now();
            QApplication::sendEvent(widget, &press);
            settle();
            state.SetIterationTime(seconds(start));
            insert = !insert;
        }
    }

    static void sendCtrlV(QWidget* widget) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier);
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_V, Qt::ControlModifier);
        QApplication::sendEvent(widget, &release);
    }

    void longOpenFennelpad(benchmark::State& state, int megabytes, bool spaces) {
        const LongLine& line = longLine(megabytes, spaces);
        platform_->openPath = qt::fromQString(QString::fromStdString(line.file));
        for (auto _ : state) {
            emptyMemoOfShortLines();
            const auto start = Clock::now();
            app_->frmMain.Command4_Click();
            settle();
            state.SetIterationTime(seconds(start));
            if (text().textLength() != line.text.size()) die("the open did not load the whole line");
            requireAnywhere();
            memoHolds_ = &line.text;
        }
    }

    void longOpenFloor(benchmark::State& state, int megabytes, bool spaces) {
        const LongLine& line = longLine(megabytes, spaces);
        floorAnywhere(true);
        for (auto _ : state) {
            floorEdit_->clear();
            settle();
            const auto start = Clock::now();
            {
                const std::string bytes = readFile(line.file);
                const std::u16string decoded = cp932::decode(bytes);
                floorEdit_->setPlainText(
                    QString(reinterpret_cast<const QChar*>(decoded.data()), static_cast<qsizetype>(decoded.size())));
                settle();
            }
            state.SetIterationTime(seconds(start));
        }
        floorAnywhere(false);
    }

    void longTypeFennelpad(benchmark::State& state, int megabytes, bool spaces) {
        const LongLine& line = longLine(megabytes, spaces);
        keepOrSetMemo(line.text);
        requireAnywhere();
        text().setSelStart(0);
        settle();
        timeKeys(state, memo_);
        if (text().textLength() < line.text.size() || text().textLength() > line.text.size() + 1)
            die("the keys did not reach the memo");
    }

    void longTypeFloor(benchmark::State& state, int megabytes, bool spaces) {
        const LongLine& line = longLine(megabytes, spaces);
        floorAnywhere(true);
        floorEdit_->setPlainText(documentText(line.text));
        floorEdit_->moveCursor(QTextCursor::Start);
        settle();
        timeKeys(state, floorEdit_.get());
        floorAnywhere(false);
    }

    // The program's paste (the menu command) and Ctrl+V, into an empty memo.
    void longPasteFennelpad(benchmark::State& state, int megabytes, bool spaces, bool key) {
        const LongLine& line = longLine(megabytes, spaces);
        for (auto _ : state) {
            emptyMemoOfShortLines();
            platform_->clipboardSetText(line.text);
            settle();
            const auto start = Clock::now();
            if (key)
                sendCtrlV(memo_);
            else
                app_->frmMenu.mnuPaste_Click();
            settle();
            state.SetIterationTime(seconds(start));
            if (text().textLength() != line.text.size()) die("the paste did not put the whole line in");
            requireAnywhere();
            memoHolds_ = &line.text;
        }
    }

    void longPasteFloor(benchmark::State& state, int megabytes, bool spaces, bool key) {
        const LongLine& line = longLine(megabytes, spaces);
        floorAnywhere(true);
        for (auto _ : state) {
            floorEdit_->clear();
            QGuiApplication::clipboard()->setText(documentText(line.text));
            settle();
            const auto start = Clock::now();
            if (key)
                sendCtrlV(floorEdit_.get());
            else
                floorEdit_->paste();
            settle();
            state.SetIterationTime(seconds(start));
            if (static_cast<std::size_t>(floorEdit_->document()->characterCount() - 1) != line.text.size())
                die("the floor's paste differs");
        }
        floorAnywhere(false);
    }

    // What makes a long line slow: one layout of a single line in a bare edit of the memo's size and font,
    // wrapping at the widget's width, everything else as the toolkit has it unless a variant says so.
    struct LayoutCase {
        enum Text { Letters, Words, Japanese } kind = Letters;
        std::size_t units = 256 * 1024;
        int widthFactor = 1;
        bool shown = true;
        bool otherFont = false;  // DejaVu Sans Mono, which holds every character of the line itself
        QTextOption::WrapMode wrap = QTextOption::WrapAtWordBoundaryOrAnywhere;
    };

    void layoutCondition(benchmark::State& state, const LayoutCase& c) {
        QString line;
        if (c.kind == LayoutCase::Japanese)
            line = qt::toQString(JapaneseLine(c.units));
        else
            line = QString::fromLatin1(LongLineBytes(c.units, c.kind == LayoutCase::Words));
        QFont font = memo_->font();
        if (c.otherFont) font = QFont(QStringLiteral("DejaVu Sans Mono"), static_cast<int>(font.pointSizeF()));
        for (auto _ : state) {
            QPlainTextEdit edit;
            edit.setFont(font);
            edit.setLineWrapMode(QPlainTextEdit::WidgetWidth);
            edit.setWordWrapMode(c.wrap);
            edit.resize(memo_->width() * c.widthFactor, memo_->height());
            if (c.shown) edit.show();
            settle();
            const auto start = Clock::now();
            edit.setPlainText(line);
            settle();
            state.SetIterationTime(seconds(start));
            state.counters["screen_lines"] = edit.document()->firstBlock().layout()->lineCount();
        }
    }

    // ---- processor time while the tray refuses the icon ----

    static double processCpuMs() {
        timespec now{};
        ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
        return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
    }

    // A minimise while the shell refuses the icon: the retries wait, yielding, until it takes it after
    // kTrayRefusedSeconds. Then the window comes back as after a press on the icon.
    void trayRetryFennelpad(benchmark::State& state) {
        for (auto _ : state) {
            platform_->trayRefuses = true;
            platform_->refusedAdds = 0;
            QTimer::singleShot(kTrayRefusedSeconds * 1000, [this] { platform_->trayRefuses = false; });
            const double cpu = processCpuMs();
            const auto start = Clock::now();
            app_->frmMain.form().setWindowState(platform::vbMinimized);
            state.SetIterationTime(seconds(start));
            state.counters["cpu_ms"] = processCpuMs() - cpu;
            state.counters["refused_adds"] = platform_->refusedAdds;
            if (!app_->state.InTray) die("the icon was not added once the shell took it");
            app_->frmMain.Form_TrayIcon(platform::MouseMessage::LeftDown);
            settle();
        }
    }

    // The same time in the toolkit's own loop, with a timer ticking every second as the wait's does.
    void trayRetryFloor(benchmark::State& state) {
        for (auto _ : state) {
            QEventLoop loop;
            QTimer tick;
            tick.start(1000);
            QTimer::singleShot(kTrayRefusedSeconds * 1000, &loop, &QEventLoop::quit);
            const double cpu = processCpuMs();
            const auto start = Clock::now();
            loop.exec();
            state.SetIterationTime(seconds(start));
            state.counters["cpu_ms"] = processCpuMs() - cpu;
        }
    }

    // ---- memory over many quick saves ----

    // Each quick save under a clock one second on, so that every search ends at its first name.
    static platform::LocalTime secondLater(platform::LocalTime t) {
        if (++t.second == 60) {
            t.second = 0;
            if (++t.minute == 60) {
                t.minute = 0;
                ++t.hour;
            }
        }
        return t;
    }

    void quickSaves(int count, platform::LocalTime& clock) {
        for (int i = 0; i < count; ++i) {
            clock = secondLater(clock);
            platform_->fixedTime = clock;
            app_->frmMain.Command2_Click();
            settle();
        }
    }

    void quickSavesMemory(benchmark::State& state) {
        useDataFolder(appFolder_);
        setMemo(oneCharacter_);
        const std::string hozonData = appFolder_ + "/HozonData";
        removeQuickSaves(hozonData);
        BoxAnswerer answerer;
        qApp->installEventFilter(&answerer);
        platform_->realMessageBoxes = true;
        platform::LocalTime clock = kSearchTime;
        for (auto _ : state) {
            quickSaves(kWarmUpSaves, clock);
            const long before = residentKib();
            const long heapBefore = heapInUseKib();
            const int answeredBefore = answerer.answered;
            const auto start = Clock::now();
            quickSaves(kQuickSaves, clock);
            state.SetIterationTime(seconds(start));
            const long after = residentKib();
            state.counters["heap_growth_kib"] = static_cast<double>(heapInUseKib() - heapBefore);
            if (answerer.answered - answeredBefore != kQuickSaves) die("a quick save showed no message box");
            if (QDir(QString::fromStdString(hozonData)).entryList(QDir::Files).size() != kWarmUpSaves + kQuickSaves)
                die("the quick saves did not write every file");
            removeQuickSaves(hozonData);
            state.counters["rss_before_kib"] = static_cast<double>(before);
            state.counters["rss_growth_kib"] = static_cast<double>(after - before);
        }
        platform_->realMessageBoxes = false;
        platform_->fixedTime.reset();
        qApp->removeEventFilter(&answerer);
    }

    // ---- the converters, for reading ----

    template <class Work>
    static void timed(benchmark::State& state, Work work) {
        for (auto _ : state) {
            const auto start = Clock::now();
            benchmark::DoNotOptimize(work());
            state.SetIterationTime(seconds(start));
        }
    }

    void decodeTables(benchmark::State& state) {
        timed(state, [&] { return cp932::decode(bigBytes_); });
    }
    void decodeIconv(benchmark::State& state) {
        timed(state, [&] {
            return iconvConvert("UTF-16LE", "CP932", bigBytes_.data(), bigBytes_.size(), bigBytes_.size() * 2);
        });
    }
    void encodeTables(benchmark::State& state) {
        timed(state, [&] { return cp932::encode(bigText_); });
    }
    void encodeIconv(benchmark::State& state) {
        timed(state, [&] {
            return iconvConvert("CP932", "UTF-16LE", reinterpret_cast<const char*>(bigText_.data()),
                                bigText_.size() * 2, bigText_.size() * 2);
        });
    }
    void memoText(benchmark::State& state) {
        keepOrSetMemo(bigText_);
        timed(state, [&] { return text().text(); });
    }

    // What Qt itself takes to hand out the memo's text, with paragraph separators and as plain text.
    void memoRawText(benchmark::State& state) {
        keepOrSetMemo(bigText_);
        timed(state, [&] { return memo_->document()->toRawText(); });
    }
    void memoPlainText(benchmark::State& state) {
        keepOrSetMemo(bigText_);
        timed(state, [&] { return memo_->document()->toPlainText(); });
    }

    void describe() const {
        std::fprintf(stderr, "fennelpad_bench: %zu bytes in %s, %zu UTF-16 units; memo %dx%d pixels\n",
                     bigBytes_.size(), bigFile_.c_str(), bigText_.size(), memo_->width(), memo_->height());
        benchmark::AddCustomContext("memo_bytes", std::to_string(bigBytes_.size()));
        benchmark::AddCustomContext("memo_units", std::to_string(bigText_.size()));
    }

private:
    QTemporaryDir folder_;
    std::string appFolder_;
    std::string searchFolder_;
    std::string bigFile_;
    std::string bigBytes_;
    std::u16string bigText_;
    std::size_t openedUnits_ = 0;  // what an open of bigFile_ puts into the memo
    std::u16string text1MB_;
    std::u16string text10MB_;
    const std::u16string empty_;
    const std::u16string oneCharacter_ = u"a";
    const std::u16string* memoHolds_ = nullptr;
    const std::u16string* floorHolds_ = nullptr;
    int openBlocks_ = 0;
    std::unique_ptr<qt::QtPlatform> qtPlatform_;
    std::unique_ptr<ScriptedPlatform> platform_;
    std::unique_ptr<App> app_;
    QPlainTextEdit* memo_ = nullptr;
    std::unique_ptr<QPlainTextEdit> floorEdit_;
    QTextOption::WrapMode memoWordWrap_ = QTextOption::WrapAtWordBoundaryOrAnywhere;
    std::map<std::pair<int, bool>, LongLine> longLines_;
};

// FENNELPAD_BENCH_REPETITIONS overrides every count, so that a profiler sees mostly the timed work.
int repetitionsOr(int repetitions) {
    const char* set = std::getenv("FENNELPAD_BENCH_REPETITIONS");
    return set && std::atoi(set) > 0 ? std::atoi(set) : repetitions;
}

// Each timed piece of work runs once per repetition; the script takes the median of the repetitions.
benchmark::internal::Benchmark* manual(benchmark::internal::Benchmark* bm, int repetitions) {
    return bm->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->Repetitions(repetitionsOr(repetitions))
        ->ReportAggregatesOnly();
}

benchmark::internal::Benchmark* perKey(benchmark::internal::Benchmark* bm) {
    return bm->Unit(benchmark::kMicrosecond)->Arg(1)->Arg(100)->Repetitions(repetitionsOr(5))->ReportAggregatesOnly();
}

// The figures for reading only: the converters and how the memo's text comes out of Qt.
void registerReadings(Bench& b) {
    using benchmark::RegisterBenchmark;
    using benchmark::State;
    manual(RegisterBenchmark("codec/info-decode-tables", [&b](State& s) { b.decodeTables(s); }), 3);
    manual(RegisterBenchmark("codec/info-decode-iconv", [&b](State& s) { b.decodeIconv(s); }), 3);
    manual(RegisterBenchmark("codec/info-encode-tables", [&b](State& s) { b.encodeTables(s); }), 3);
    manual(RegisterBenchmark("codec/info-encode-iconv", [&b](State& s) { b.encodeIconv(s); }), 3);
    manual(RegisterBenchmark("memo/info-text-read", [&b](State& s) { b.memoText(s); }), 3);
    manual(RegisterBenchmark("memo/info-raw-text", [&b](State& s) { b.memoRawText(s); }), 3);
    manual(RegisterBenchmark("memo/info-plain-text", [&b](State& s) { b.memoPlainText(s); }), 3);
}

void registerAll(Bench& b) {
    using benchmark::RegisterBenchmark;
    using benchmark::State;
    using Command = Bench::Command;

    const auto command = [&b](Command which, bool floor) {
        return [&b, which, floor](State& s) { floor ? b.commandFloor(s, which) : b.commandFennelpad(s, which); };
    };
    manual(RegisterBenchmark("open_100MB/fennelpad", [&b](State& s) { b.openFennelpad(s); }), 3);
    manual(RegisterBenchmark("open_100MB/floor", [&b](State& s) { b.openFloor(s); }), 3);
    manual(RegisterBenchmark("quick_save_100MB/fennelpad", [&b](State& s) { b.quickSaveFennelpad(s); }), 5);
    manual(RegisterBenchmark("quick_save_100MB/floor", [&b](State& s) { b.quickSaveFloor(s); }), 5);
    manual(RegisterBenchmark("quick_save_100MB/floor-widget", [&b](State& s) { b.quickSaveFloorWidget(s); }), 5);
    manual(RegisterBenchmark("recovery_copy_100MB/fennelpad", [&b](State& s) { b.recoveryCopyFennelpad(s); }), 3);
    manual(RegisterBenchmark("recovery_copy_100MB/floor", [&b](State& s) { b.recoveryCopyFloor(s); }), 3);
    perKey(RegisterBenchmark("keystroke/fennelpad", [&b](State& s) { b.keystrokeHandlers(s); }));
    perKey(RegisterBenchmark("keystroke/info-total", [&b](State& s) { b.keystrokeTotal(s); }))->Iterations(400);
    perKey(RegisterBenchmark("keystroke/info-widget", [&b](State& s) { b.keystrokeWidget(s); }))->Iterations(400);
    manual(RegisterBenchmark("cut_10MB/fennelpad", command(Command::Cut, false)), 5);
    manual(RegisterBenchmark("cut_10MB/floor", command(Command::Cut, true)), 5);
    manual(RegisterBenchmark("paste_10MB/fennelpad", command(Command::Paste, false)), 5);
    manual(RegisterBenchmark("paste_10MB/floor", command(Command::Paste, true)), 5);
    manual(RegisterBenchmark("delete_10MB/fennelpad", command(Command::Delete, false)), 5);
    manual(RegisterBenchmark("delete_10MB/floor", command(Command::Delete, true)), 5);
    manual(RegisterBenchmark("name_search_10000/fennelpad", [&b](State& s) { b.searchFennelpad(s); }), 9);
    manual(RegisterBenchmark("name_search_10000/floor", [&b](State& s) { b.searchFloor(s, false); }), 9);
    manual(RegisterBenchmark("name_search_10000/floor-with-yield", [&b](State& s) { b.searchFloor(s, true); }), 9);

    for (const int megabytes : {1, 10}) {
        for (const bool spaces : {false, true}) {
            const std::string what = std::to_string(megabytes) + "MB" + (spaces ? "_spaces" : "");
            const int reps = megabytes == 1 ? 5 : 3;
            manual(RegisterBenchmark(("long_line_open_" + what + "/fennelpad").c_str(),
                                     [&b, megabytes, spaces](State& s) { b.longOpenFennelpad(s, megabytes, spaces); }),
                   reps);
            manual(RegisterBenchmark(("long_line_open_" + what + "/floor").c_str(),
                                     [&b, megabytes, spaces](State& s) { b.longOpenFloor(s, megabytes, spaces); }),
                   reps);
            manual(RegisterBenchmark(("long_line_type_" + what + "/fennelpad").c_str(),
                                     [&b, megabytes, spaces](State& s) { b.longTypeFennelpad(s, megabytes, spaces); }),
                   reps)
                ->Iterations(4);
            manual(RegisterBenchmark(("long_line_type_" + what + "/floor").c_str(),
                                     [&b, megabytes, spaces](State& s) { b.longTypeFloor(s, megabytes, spaces); }),
                   reps)
                ->Iterations(4);
            for (const bool key : {false, true}) {
                const std::string paste = key ? "long_line_ctrl_v_" : "long_line_paste_";
                manual(RegisterBenchmark(
                           (paste + what + "/fennelpad").c_str(),
                           [&b, megabytes, spaces, key](State& s) { b.longPasteFennelpad(s, megabytes, spaces, key); }),
                       reps);
                manual(RegisterBenchmark(
                           (paste + what + "/floor").c_str(),
                           [&b, megabytes, spaces, key](State& s) { b.longPasteFloor(s, megabytes, spaces, key); }),
                       reps);
            }
        }
    }
    using Case = Bench::LayoutCase;
    const std::pair<const char*, Case> layoutCases[] = {
        {"letters_64k", Case{Case::Letters, 64 * 1024}},
        {"letters_128k", Case{Case::Letters, 128 * 1024}},
        {"letters_256k", Case{}},
        {"words_256k", Case{Case::Words}},
        {"japanese_256k", Case{Case::Japanese}},
        {"letters_256k_twice_as_wide", Case{Case::Letters, 256 * 1024, 2}},
        {"letters_256k_dejavu_sans_mono", Case{Case::Letters, 256 * 1024, 1, true, true}},
        {"letters_256k_hidden", Case{Case::Letters, 256 * 1024, 1, false}},
        {"letters_256k_wrap_anywhere", Case{Case::Letters, 256 * 1024, 1, true, false, QTextOption::WrapAnywhere}},
    };
    for (const auto& [name, c] : layoutCases) {
        manual(RegisterBenchmark((std::string("long_line_layout/info-") + name).c_str(),
                                 [&b, c = c](State& s) { b.layoutCondition(s, c); }),
               3);
    }
    manual(RegisterBenchmark("tray_refused_10s/fennelpad", [&b](State& s) { b.trayRetryFennelpad(s); }), 1);
    manual(RegisterBenchmark("tray_refused_10s/floor", [&b](State& s) { b.trayRetryFloor(s); }), 1);
    manual(RegisterBenchmark("quick_saves_10000_memory/fennelpad", [&b](State& s) { b.quickSavesMemory(s); }), 1);

    registerReadings(b);
}

// The private runtime folder Qt wants, made here so that the instance lock is the benchmark's own.
QTemporaryDir* makeRuntimeFolder() {
    auto* runtime = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/fennelpad-bench-runtime-XXXXXX"));
    if (!runtime->isValid()) die("no runtime folder");
    QFile::setPermissions(runtime->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ::setenv("XDG_RUNTIME_DIR", runtime->path().toLocal8Bit().constData(), 1);
    return runtime;
}

}  // namespace

}  // namespace fennelpad::bench

int main(int argc, char** argv) {
    using namespace fennelpad::bench;
    if (argc >= 3 && std::strcmp(argv[1], "--make-file") == 0) {
        const std::size_t bytes = argc >= 4 ? std::strtoull(argv[3], nullptr, 10) : kBigFileBytes;
        writeFile(argv[2], MemoBytes(bytes));
        return 0;
    }
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const std::unique_ptr<QTemporaryDir> runtime(makeRuntimeFolder());
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

    fennelpad::qt::Application application(argc, argv);
    int status = 0;
    {
        Bench bench;
        bench.describe();
        registerAll(bench);
        if (benchmark::RunSpecifiedBenchmarks() == 0) status = 1;
        benchmark::Shutdown();
    }
    return status;
}
