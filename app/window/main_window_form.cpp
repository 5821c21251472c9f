// The form of the main window: every control with its form name, kind,
// parent, geometry, initial text and settings, in creation order. A control
// earlier in the table lies above a later one where they overlap.
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRect>
#include <QWebEngineView>
#include <limits>

#include "app/window/browser_view.h"
#include "app/window/caption_label.h"
#include "app/window/cursor_file.h"
#include "app/window/form_controls.h"
#include "app/window/help_text.h"
#include "app/window/main_window.h"

namespace app {

namespace {

// Chooses which creator createControl calls for a row; each row has exactly one kind.
enum class Kind { MultiLineEdit, LineEdit, Label, Button, ComboBox, Browser, Picture, GroupBox };

// Bit flags OR-ed together in a row's settings. Each creator reads only its own bits: multi-line
// boxes read the scroll and wrap bits, line edits read kCentred, and labels read kWordWrap. The
// other kinds ignore settings.
enum Setting : unsigned {
    kNone = 0,
    kCentred = 1u << 0,
    kHorizontalScroll = 1u << 1,
    kVerticalScroll = 1u << 2,
    kWordWrap = 1u << 3,
};

// One control of the form. Geometry is relative to the parent, and a parent is named by its form
// name. For a group box, text is its title; combo boxes, the browser and the picture ignore text.
struct ControlRow {
    const char* name;
    Kind kind;
    const char* parent;  // nullptr: the window itself
    QRect geometry;
    const char* text;
    unsigned settings;
};

using namespace controls;

// The help box starts at x 696, right of the 695-pixel outer width, so it stays out of sight until
// the window grows. applyLayout then gives it clientWidth - 696, clamped at 0; a client area 1920
// wide, for example, makes it 1224 wide. Group boxes are last in the table, so they lie below the
// controls placed inside them.
const ControlRow kForm[] = {
    {kHelpBox,
     Kind::MultiLineEdit,
     nullptr,
     {696, 32, 480, 248},
     "",
     kHorizontalScroll | kVerticalScroll},
    {kOuterHtmlField,
     Kind::MultiLineEdit,
     kDetailsGroup,
     {224, 41, 440, 48},
     "",
     kVerticalScroll | kWordWrap},
    {kDetailsLabel, Kind::Label, kDetailsGroup, {224, 16, 72, 24}, "网页详细：", kNone},
    {kInnerTextField, Kind::LineEdit, kDetailsGroup, {65, 72, 150, 20}, "", kNone},
    {kNameField, Kind::LineEdit, kDetailsGroup, {65, 44, 150, 20}, "", kNone},
    {kIdField, Kind::LineEdit, kDetailsGroup, {65, 16, 150, 20}, "", kNone},
    {kIdLabel, Kind::Label, kDetailsGroup, {16, 16, 40, 24}, "I  D：", kNone},
    {kNameLabel, Kind::Label, kDetailsGroup, {16, 44, 35, 24}, "名称：", kNone},
    {kOtherLabel, Kind::Label, kDetailsGroup, {16, 72, 35, 24}, "其它：", kNone},
    {kTestButton, Kind::Button, nullptr, {576, 91, 112, 24}, "测  试", kNone},
    {kCodeKindField, Kind::LineEdit, nullptr, {345, 95, 31, 20}, "1", kCentred},
    {kCodeField, Kind::LineEdit, nullptr, {216, 95, 72, 20}, "", kCentred},
    {kKindList, Kind::ComboBox, nullptr, {96, 95, 72, 20}, "", kNone},
    {kComposeButton, Kind::Button, nullptr, {461, 91, 112, 24}, "确  定", kNone},
    {kBrowser, Kind::Browser, nullptr, {16, 287, 664, 257}, "", kNone},
    {kOpenButton, Kind::Button, nullptr, {624, 254, 56, 24}, "打开", kNone},
    {kAddressField, Kind::LineEdit, nullptr, {373, 256, 248, 20}, "", kNone},
    {kAddressLabel, Kind::Label, nullptr, {376, 231, 40, 24}, "地址：", kNone},
    {kSaveButton, Kind::Button, nullptr, {624, 229, 56, 24}, "保存", kNone},
    {kScriptBox, Kind::MultiLineEdit, nullptr, {16, 33, 672, 55}, "", kVerticalScroll | kWordWrap},
    {kScriptLabel, Kind::Label, nullptr, {16, 8, 72, 24}, "脚本内容：", kNone},
    {kSecondsField, Kind::LineEdit, nullptr, {411, 95, 31, 20}, "10", kCentred},
    {kOperationCaption,
     Kind::Label,
     nullptr,
     {18, 94, 446, 24},
     " 网页操作类：              代码：            代码种类：     时间：     秒",
     kNone},
    {kPickerHelp,
     Kind::Label,
     kPickerGroup,
     {51, 20, 288, 24},
     "  使用说明：在左边十字型图标处按下鼠标左键，拖放至要获取的网页文本框域按钮上放开鼠标。",
     kWordWrap},
    {kPickerPicture, Kind::Picture, kPickerGroup, {9, 16, 34, 34}, "", kNone},
    {kPickerGroup, Kind::GroupBox, nullptr, {17, 224, 352, 60}, "", kNone},
    {kDetailsGroup, Kind::GroupBox, nullptr, {16, 120, 672, 104}, "网页相关", kNone},
};

// Edit boxes hide their selection while they do not have the focus.
void hideInactiveSelection(QWidget* edit) {
    // Only the Inactive colour group changes, so a selection still shows while the box has the
    // focus.
    QPalette palette = edit->palette();
    // Painting the inactive highlight in the base colour and the highlighted text in the text
    // colour makes selected text look unselected.
    palette.setColor(QPalette::Inactive, QPalette::Highlight,
                     palette.color(QPalette::Inactive, QPalette::Base));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     palette.color(QPalette::Inactive, QPalette::Text));
    edit->setPalette(palette);
}

QWidget* createMultiLineEdit(const ControlRow& row, QWidget* parent) {
    auto* edit = new QPlainTextEdit(parent);
    edit->setPlainText(QString::fromUtf8(row.text));
    // The scroll bars are always shown or always hidden, never only when needed.
    edit->setHorizontalScrollBarPolicy((row.settings & kHorizontalScroll) ? Qt::ScrollBarAlwaysOn
                                                                          : Qt::ScrollBarAlwaysOff);
    edit->setVerticalScrollBarPolicy((row.settings & kVerticalScroll) ? Qt::ScrollBarAlwaysOn
                                                                      : Qt::ScrollBarAlwaysOff);
    if (row.settings & kWordWrap) {
        // Lines wrap at the widget's width, at word boundaries where possible, and inside a word
        // when the word is longer than the line.
        edit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        edit->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    } else {
        edit->setLineWrapMode(QPlainTextEdit::NoWrap);
    }
    hideInactiveSelection(edit);
    return edit;
}

QWidget* createLineEdit(const ControlRow& row, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    // No typing limit: the widget's default cap of 32767 characters is lifted.
    edit->setMaxLength(std::numeric_limits<int>::max());
    // The text is set after the length limit is raised, because setText cuts text down to the
    // maximum length in force.
    edit->setText(QString::fromUtf8(row.text));
    // The centred rows are the code, code kind and seconds fields; all other line edits are
    // left-aligned and vertically centred.
    edit->setAlignment((row.settings & kCentred) ? Qt::AlignCenter
                                                 : (Qt::AlignLeft | Qt::AlignVCenter));
    hideInactiveSelection(edit);
    return edit;
}

QWidget* createLabel(const ControlRow& row, QWidget* parent) {
    auto* label = new CaptionLabel(parent);
    // Plain text, so a caption is never read as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setText(QString::fromUtf8(row.text));
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setWordWrap(row.settings & kWordWrap);
    return label;
}

QWidget* createButton(const ControlRow& row, QWidget* parent) {
    auto* button = new QPushButton(QString::fromUtf8(row.text), parent);
    // Ordinary push buttons: none is the default button.
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

// The row is not needed: the items come from kOperationKinds. Selecting item 0 means
// comboSelection gives 0, not -1, right after start.
QWidget* createComboBox(QWidget* parent) {
    auto* combo = new KindComboBox(parent);
    combo->setEditable(false);
    for (const std::string_view kind : kOperationKinds)
        combo->addItem(QString::fromUtf8(kind.data(), static_cast<qsizetype>(kind.size())));
    combo->setCurrentIndex(0);
    return combo;
}

QWidget* createPicture(QWidget* parent) {
    auto* picture = new QLabel(parent);
    picture->setFrameShape(QFrame::Box);
    picture->setFrameShadow(QFrame::Plain);
    picture->setLineWidth(1);
    picture->setAutoFillBackground(true);
    QPalette palette = picture->palette();
    palette.setColor(QPalette::Window, Qt::white);
    picture->setPalette(palette);
    picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // If the cursor file does not load, the picture stays an empty white box with its frame.
    if (const auto crossHair = loadCursorFile(QStringLiteral(":/app/window/crosshair.cur")))
        picture->setPixmap(QPixmap::fromImage(crossHair->image));
    // The pointing-hand cursor is set whether or not the image loaded.
    picture->setCursor(Qt::PointingHandCursor);
    return picture;
}

QWidget* createGroupBox(const ControlRow& row, QWidget* parent) {
    return new FrameGroupBox(QString::fromUtf8(row.text), parent);
}

QWidget* createControl(const ControlRow& row, QWidget* parent) {
    // The switch has one case for each Kind.
    switch (row.kind) {
        case Kind::MultiLineEdit:
            return createMultiLineEdit(row, parent);
        case Kind::LineEdit:
            return createLineEdit(row, parent);
        case Kind::Label:
            return createLabel(row, parent);
        case Kind::Button:
            return createButton(row, parent);
        case Kind::ComboBox:
            return createComboBox(parent);
        case Kind::Browser:
            return createBrowserView(parent);
        case Kind::Picture:
            return createPicture(parent);
        case Kind::GroupBox:
            return createGroupBox(row, parent);
    }
    return nullptr;
}

}  // namespace

// Builds the form in four passes: group boxes, then the other controls, then geometry, then
// stacking order. Help text and caption spacing are added at the end.
void buildForm(MainWindow& window) {
    // Group boxes first, since their children come earlier in the table.
    for (const ControlRow& row : kForm) {
        if (row.kind != Kind::GroupBox) continue;
        // Group boxes are created on the window itself; their own parent entry is nullptr.
        QWidget* control = createControl(row, &window);
        control->setObjectName(QString::fromUtf8(row.name));
        window.addControl(control);
    }
    for (const ControlRow& row : kForm) {
        if (row.kind == Kind::GroupBox) continue;
        // The lookup by form name finds a group box only because the first pass has already
        // created and registered it.
        QWidget* parent = row.parent ? window.control(row.parent) : &window;
        QWidget* control = createControl(row, parent);
        control->setObjectName(QString::fromUtf8(row.name));
        // At this call browser_ is still null, so for the browser it is the object-name check in
        // addControl that keeps the Esc filter off it.
        window.addControl(control);
        if (row.kind == Kind::Browser) window.browser_ = static_cast<QWebEngineView*>(control);
    }
    // Geometry is set only once every control exists, in its parent's coordinates.
    for (const ControlRow& row : kForm) window.control(row.name)->setGeometry(row.geometry);
    // Raising from the last row to the first leaves every control above the
    // siblings that follow it in the table.
    for (auto it = std::rbegin(kForm); it != std::rend(kForm); ++it)
        window.control(it->name)->raise();
    // The help box's row text is empty; the help text is filled in here after creation.
    if (auto* help = qobject_cast<QPlainTextEdit*>(window.control(kHelpBox)))
        help->setPlainText(helpText());
    // The operation row's caption keeps its words clear of the fields above it.
    if (auto* caption = dynamic_cast<CaptionLabel*>(window.control(kOperationCaption))) {
        // The caption spans x 18 to 464 at y 94. The kind list, code, code kind and seconds fields
        // all sit inside it at y 95, so these four are passed in.
        caption->keepClearOf({window.control(kKindList), window.control(kCodeField),
                              window.control(kCodeKindField), window.control(kSecondsField)});
    }
}

}  // namespace app
