#include "platform/qt/QtControlKinds.h"

#include "platform/qt/QtForm.h"
#include "platform/qt/QtTextBox.h"
#include "platform/qt/TextMapping.h"
#include "resources/Resources.h"

#include <QPixmap>

namespace fennelpad::qt {

using platform::ControlKind;

namespace {

QColor colorOf(std::uint32_t rgb) {
    return QColor(static_cast<int>((rgb >> 16) & 0xFF), static_cast<int>((rgb >> 8) & 0xFF),
                  static_cast<int>(rgb & 0xFF));
}

// The design fixes the background of buttons, labels and frames, never the colour of their captions. A
// caption that took the desktop's text colour could vanish on the fixed face (white on white under a dark
// scheme), so captions are black on every fixed background, and grey while disabled.
const QColor kCaptionColor(0x00, 0x00, 0x00);
const QColor kDisabledCaptionColor(0x9a, 0x9a, 0x9a);

void fixCaptionColours(QPalette& palette) {
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text}) {
        palette.setColor(QPalette::Active, role, kCaptionColor);
        palette.setColor(QPalette::Inactive, role, kCaptionColor);
        palette.setColor(QPalette::Disabled, role, kDisabledCaptionColor);
    }
}

// A caption on the background of its container, which the container's design fixes.
void fixCaptionOnContainer(QWidget* widget) {
    QPalette palette = widget->palette();
    fixCaptionColours(palette);
    widget->setPalette(palette);
}

void fillBackground(QWidget* widget, std::uint32_t rgb) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colorOf(rgb));
    fixCaptionColours(palette);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

// A flat button on its own background colour, bordered thinly; the focus shows as a coloured border.
QString buttonStyle(std::uint32_t rgb) {
    return QStringLiteral(
               "QPushButton { background-color: %1; color: %2; border: 1px solid #8a8a8a; padding: 0px 2px; }"
               "QPushButton:hover { border-color: #3c7fb1; }"
               "QPushButton:focus { border: 1px solid #1e64c8; }"
               "QPushButton:pressed { background-color: #d8d8d8; }"
               "QPushButton:disabled { color: %3; border-color: #c4c4c4; }")
        .arg(colorOf(rgb).name(), kCaptionColor.name(), kDisabledCaptionColor.name());
}

}  // namespace

std::unique_ptr<QtControl> makeQtControl(QtForm& form, int index, const platform::ControlDesign& design) {
    switch (design.kind) {
        case ControlKind::TextBox: return std::make_unique<QtTextBox>(form, index, design);
        case ControlKind::CommandButton: return std::make_unique<QtCommandButton>(form, index, design);
        case ControlKind::Label: return std::make_unique<QtLabel>(form, index, design);
        case ControlKind::Frame: return std::make_unique<QtFrame>(form, index, design);
        case ControlKind::Image: return std::make_unique<QtImage>(form, index, design);
        case ControlKind::Timer: return std::make_unique<QtTimer>(form, index, design);
    }
    throw platform::Failure("control " + std::to_string(index) + " is of no known kind");
}

QtCommandButton::QtCommandButton(QtForm& form, int index, const platform::ControlDesign& design)
    : QtWidgetControl(form, index, design), DesignedCommandButton(design) {}

QWidget* QtCommandButton::makeWidget(QWidget* parent) {
    auto* button = new ButtonWidget(*this, parent);
    QPalette palette = button->palette();
    palette.setColor(QPalette::Button, colorOf(design_.backColor));
    fixCaptionColours(palette);
    button->setPalette(palette);
    button->setStyleSheet(buttonStyle(design_.backColor));
    button->setAutoDefault(false);
    // A button outside the tab order takes no focus, not even by a click.
    if (design_.tabIndex < 0) button->setFocusPolicy(Qt::NoFocus);
    QObject::connect(button, &QPushButton::clicked, button,
                     [this] { form_.deliver([&](platform::FormEvents& events) { events.Click(index_); }); });
    button->setText(toQString(caption()));
    return button;
}

void QtCommandButton::applyEnabled() {
    if (widget_) widget_->setEnabled(enabled());
}

void QtCommandButton::applyCaption() {
    if (widget_) static_cast<QPushButton*>(widget_.data())->setText(toQString(caption()));
}

void QtCommandButton::applyToolTip() {
    if (widget_) widget_->setToolTip(toQString(toolTip()));
}

QtLabel::QtLabel(QtForm& form, int index, const platform::ControlDesign& design)
    : QtWidgetControl(form, index, design), platform::DesignedLabel(design) {}

QWidget* QtLabel::makeWidget(QWidget* parent) {
    auto* label = new LabelWidget(*this, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    if (design_.transparent)
        fixCaptionOnContainer(label);
    else
        fillBackground(label, design_.backColor);
    label->setText(toQString(caption()));
    return label;
}

void QtLabel::applyCaption() {
    if (widget_) static_cast<QLabel*>(widget_.data())->setText(toQString(caption()));
}

QWidget* QtFrame::makeWidget(QWidget* parent) {
    auto* frame = new FrameWidget(*this, parent);
    fillBackground(frame, design_.backColor);
    frame->setTitle(toQString(design_.caption));
    return frame;
}

QWidget* QtImage::makeWidget(QWidget* parent) {
    auto* image = new LabelWidget(*this, parent);
    image->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // A picture the program does not hold leaves the image empty. It is shown unscaled.
    const resources::Bytes bytes = resources::byName(design_.picture);
    QPixmap picture;
    if (!bytes.empty() && picture.loadFromData(bytes.data, static_cast<uint>(bytes.size))) image->setPixmap(picture);
    return image;
}

QtTimer::QtTimer(QtForm& form, int index, const platform::ControlDesign& design)
    : QtControl(form, index, design), platform::DesignedTimer(design) {}

void QtTimer::build(QWidget* parent) {
    auto* timer = new QTimer(parent);
    timer->setObjectName(QString::fromStdString(design_.name));
    // Precise, so that an interval that has passed is due at the next yield.
    timer->setTimerType(Qt::PreciseTimer);
    timer->setInterval(design_.interval);
    QObject::connect(timer, &QTimer::timeout, timer,
                     [this] { form_.deliver([&](platform::FormEvents& events) { events.Timer(index_); }); });
    timer_ = timer;
    if (enabled() && design_.interval > 0) timer->start();
}

void QtTimer::stop() {
    if (timer_) timer_->stop();
}

void QtTimer::applyEnabled() {
    if (!timer_) return;
    if (enabled() && design_.interval > 0 && form_.loaded()) {
        if (!timer_->isActive()) timer_->start();
    } else {
        timer_->stop();
    }
}

}  // namespace fennelpad::qt
