#include "platform/qt/qt_dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QTreeView>
#include <QCompleter>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QAbstractItemView>
#include <QDialog>
#include <QPainter>
#include <QStyle>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <algorithm>
#include <optional>

#include "platform/qt/qt_convert.h"

namespace qtws {

namespace {

// "desc (pattern pattern)": Qt's filter syntax. "*.*" means every file, also one without a dot.
QString QtNameFilter(const ws::FileFilter& filter) {
    QStringList patterns;
    for (const QString& part : QString::fromStdString(filter.pattern).split(u';', Qt::SkipEmptyParts)) {
        QString p = part.trimmed();
        if (p == QLatin1String("*.*")) p = QStringLiteral("*");
        if (!p.isEmpty()) patterns << p;
    }
    if (patterns.isEmpty()) patterns << QStringLiteral("*");
    QString description = QString::fromStdString(filter.description);
    if (description.isEmpty()) description = patterns.join(u' ');
    return description + QStringLiteral(" (") + patterns.join(u' ') + u')';
}

void SetUp(QFileDialog& dialog, const ws::FileDialogRequest& request, const QStringList& filters) {
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setOption(QFileDialog::HideNameFilterDetails, true);
    dialog.setWindowModality(Qt::ApplicationModal);
    if (!request.title.empty()) dialog.setWindowTitle(QString::fromStdString(request.title));
    if (request.kind == ws::FileDialogKind::Save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.overwritePrompt);
    } else if (request.kind == ws::FileDialogKind::Folder) {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly, true);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(request.allowMultiSelect ? QFileDialog::ExistingFiles
                           : request.fileMustExist  ? QFileDialog::ExistingFile
                                                    : QFileDialog::AnyFile);
    }
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        const int index = std::clamp(request.filterIndex, 1, static_cast<int>(filters.size())) - 1;
        dialog.selectNameFilter(filters[index]);
    }
    if (!request.defaultExt.empty()) dialog.setDefaultSuffix(QString::fromStdString(request.defaultExt));
    if (!request.initialDir.empty()) dialog.setDirectory(QString::fromStdString(request.initialDir));
    if (!request.fileName.empty()) {
        const std::string name = request.replacedExts.empty() ? request.fileName : ws::SavedFileName(request, request.fileName);
        dialog.selectFile(QString::fromStdString(name));
    }
}

// Qt's file dialog, which opens a typed path of an existing file (of an existing folder, when it
// chooses a folder) at once. Qt's own accept takes
// the rows selected in the list before the typed name, and the list follows the typing only as
// fast as its model reads folders in the background: while the file's folder is still loading,
// the row selected is the folder that the typing passed through, and Enter went into that folder
// with an empty name box. The name completer, too, may still offer the folder and take Enter for
// itself. A typed name of an existing file (full, or relative to the dialog's folder) is
// therefore taken as it stands, whatever the list and the completer show.
//
// A Save dialog whose request has replacedExts (our own addition) gives the name it accepts the
// default extension by ws::SavedFileName, before Qt's own accept, so that the question before a
// file is replaced asks about the file that will be written.
class FileDialog : public QFileDialog {
public:
    FileDialog(QWidget* parent, const ws::FileDialogRequest& request) : QFileDialog(parent), request_(request) {}

    // Call once the dialog's widgets are made: watches Enter in the name box and its completer.
    void WatchTypedNames() {
        nameEdit_ = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!nameEdit_) return;
        nameEdit_->installEventFilter(this);
        if (QCompleter* completer = nameEdit_->completer(); completer && completer->popup()) {
            completer->popup()->installEventFilter(this);
        }
    }
    // The typed file that the dialog was accepted with; empty when it took Qt's own way.
    const QString& TypedFile() const { return typedFile_; }

    void accept() override {
        if (TakeTypedFile()) return;
        GiveTheDefaultExtension();
        QFileDialog::accept();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress && nameEdit_) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if ((key == Qt::Key_Return || key == Qt::Key_Enter) && TypedExistingFile().has_value()) {
                if (QCompleter* completer = nameEdit_->completer(); completer && completer->popup()) {
                    completer->popup()->hide();
                }
                accept();
                return true;
            }
        }
        return QFileDialog::eventFilter(watched, event);
    }

private:
    // The name box's text as the path of an existing file other than a folder, for an Open
    // dialog, or of an existing folder, for a folder dialog; nothing otherwise (several quoted
    // names, a name not there, a file or folder of the other kind).
    std::optional<QString> TypedExistingFile() const {
        if (acceptMode() != QFileDialog::AcceptOpen || !nameEdit_) return std::nullopt;
        QString typed = nameEdit_->text();
        if (typed.isEmpty() || typed.contains(u'"')) return std::nullopt;
        if (typed == u'~' || typed.startsWith(QStringLiteral("~/"))) typed.replace(0, 1, QDir::homePath());
        const QFileInfo info(QDir(directory()).absoluteFilePath(typed));
        const bool folder = request_.kind == ws::FileDialogKind::Folder;
        if (!info.exists() || info.isDir() != folder) return std::nullopt;
        return QDir::cleanPath(info.absoluteFilePath());
    }
    bool TakeTypedFile() {
        const std::optional<QString> file = TypedExistingFile();
        if (!file) return false;
        typedFile_ = *file;
        QDialog::accept();
        return true;
    }

    // The one name chosen, with the extension that SavedFileName gives it, in the name box in
    // place of the list's selection (which Qt's accept takes first).
    void GiveTheDefaultExtension() {
        if (acceptMode() != QFileDialog::AcceptSave || request_.replacedExts.empty() || !nameEdit_) return;
        const QStringList chosen = selectedFiles();
        if (chosen.size() != 1 || QFileInfo(chosen.front()).isDir()) return;
        const std::string file = QFile::encodeName(chosen.front()).toStdString();
        const std::string named = ws::SavedFileName(request_, file);
        if (named == file) return;
        if (auto* list = findChild<QAbstractItemView*>(QStringLiteral("listView")); list && list->selectionModel()) {
            list->selectionModel()->clearSelection();
        }
        if (auto* tree = findChild<QAbstractItemView*>(QStringLiteral("treeView")); tree && tree->selectionModel()) {
            tree->selectionModel()->clearSelection();
        }
        nameEdit_->setText(QFile::decodeName(QByteArray::fromStdString(named)));
    }

    ws::FileDialogRequest request_;
    QLineEdit* nameEdit_ = nullptr;
    QString typedFile_;
};

// The read-only check box below the dialog's own rows, as the platform's Open dialog shows it;
// nullptr when the request hides it.
QCheckBox* AddReadOnlyBox(QFileDialog& dialog, const ws::FileDialogRequest& request) {
    auto* grid = qobject_cast<QGridLayout*>(dialog.layout());
    if (!request.showReadOnly || !grid) return nullptr;
    auto* box = new QCheckBox(QStringLiteral("読み取り専用ファイルとして開く(&R)"), &dialog);
    box->setChecked(request.readOnlyChecked);
    grid->addWidget(box, grid->rowCount(), 0, 1, grid->columnCount());
    return box;
}

// The detail view's size, type and date columns as wide as their headings and values, so that
// neither is cut short ("829…KiB"); the name takes the width left and is cut where it must be.
void ShowDetailColumnsWhole(QFileDialog& dialog) {
    auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    QHeaderView* header = view ? view->header() : nullptr;
    if (!header || header->count() < 2) return;
    header->setStretchLastSection(false);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int column = 1; column < header->count(); ++column) {
        header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    }
}

// A dialog that may not be resized keeps the size it opens with and shows no size grip. It
// opens wide enough for the detail view to show names beside whole sizes, types and dates
// (kDetailWidth), where the screen has the room.
constexpr int kDetailWidth = 760;
void FixSizeUnlessSizable(QFileDialog& dialog, const ws::FileDialogRequest& request) {
    if (request.sizable) return;
    dialog.setSizeGripEnabled(false);
    QSize size = dialog.sizeHint();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        size.setWidth(std::max(size.width(), std::min(kDetailWidth, screen->availableGeometry().width() * 9 / 10)));
    }
    dialog.setFixedSize(size);
}

// How the message of a message box is measured and drawn: from the top left, broken into lines
// at the text area's width when it wraps, between words, or anywhere in a word (a long path)
// that is wider than the text area by itself.
int MessageTextFlags(const MessageBoxLayout& layout) {
    const int wrap = !layout.wraps ? 0 : layout.breaksWords ? Qt::TextWrapAnywhere : Qt::TextWordWrap;
    return Qt::AlignLeft | Qt::AlignTop | wrap;
}

// The message of a message box, drawn with the flags that LayOutMessageBox measured it with, so
// that it takes exactly the lines that the layout made room for. Its accessible name is the text.
class MessageText : public QWidget {
public:
    MessageText(const QString& text, int flags, QWidget* parent) : QWidget(parent), text_(text), flags_(flags) {
        setObjectName(QStringLiteral("messageText"));
        setAccessibleName(text);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setFont(font());
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(rect(), flags_, text_);
    }

private:
    QString text_;
    int flags_;
};

// Sizes of the platform's message box in pixels.
constexpr int kBoxMargin = 16;        // left and right of the icon and text, above them
constexpr int kIconGap = 12;          // between the icon and the text
constexpr int kIconSize = 32;
constexpr int kButtonWidth = 75;      // at least; wider for a longer caption
constexpr int kButtonHeight = 23;
constexpr int kButtonGap = 8;
constexpr int kTextToButtons = 16;
constexpr int kBottomMargin = 12;
// What the title bar takes beside its title: the window menu's icon, the close box and the
// space around them.
constexpr int kTitleBarAllowance = 96;

// A modal box of the layout above. Enter presses the first button (the only one, "OK", in every
// box that the program shows); Esc and the close box the last.
class MessageBoxWindow : public QDialog {
public:
    MessageBoxWindow(const ws::MessageBoxRequest& request, int screenWidth) {
        setObjectName(QStringLiteral("messageBox"));
        setWindowTitle(QString::fromStdString(request.title));
        setWindowModality(Qt::ApplicationModal);
        setSizeGripEnabled(false);
        QStringList captions;
        for (const std::string& caption : request.buttons) captions << QString::fromStdString(caption);
        if (captions.isEmpty()) captions << QStringLiteral("OK");
        const bool stop = request.icon == ws::MessageBoxIcon::Stop;
        const QString text = DisplayText(request.text);
        const MessageBoxLayout layout = LayOutMessageBox(text, windowTitle(), stop, captions, font(), screenWidth);
        if (stop) {
            auto* icon = new QLabel(this);
            icon->setObjectName(QStringLiteral("messageIcon"));
            icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(kIconSize, kIconSize));
            icon->setGeometry(layout.icon);
        }
        auto* message = new MessageText(text, MessageTextFlags(layout), this);
        message->setGeometry(layout.text);
        for (int i = 0; i < captions.size(); ++i) {
            auto* button = new QPushButton(captions[i], this);
            button->setGeometry(layout.buttons[static_cast<size_t>(i)]);
            button->setAutoDefault(true);
            QObject::connect(button, &QPushButton::clicked, this, [this, i] { done(i + 1); });
            buttons_.push_back(button);
        }
        buttons_.front()->setDefault(true);
        buttons_.front()->setFocus();
        setFixedSize(layout.size);
    }
    // The index of the button that closed the box.
    int Answer() const { return result() > 0 ? result() - 1 : static_cast<int>(buttons_.size()) - 1; }

protected:
    void showEvent(QShowEvent* event) override {
        QDialog::showEvent(event);
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect area = screen->geometry();
            move(area.center() - QPoint(width() / 2, height() / 2));
        }
    }

private:
    std::vector<QPushButton*> buttons_;
};

}  // namespace

MessageBoxLayout LayOutMessageBox(const QString& text, const QString& title, bool icon, const QStringList& buttons,
                                  const QFont& font, int screenWidth) {
    const QFontMetrics metrics(font);
    // One line per line of the text, unless a line is wider than half the screen.
    const int limit = std::max(1, screenWidth / 2);
    int widest = 0;
    for (const QString& line : text.split(u'\n')) widest = std::max(widest, metrics.horizontalAdvance(line));
    MessageBoxLayout layout;
    layout.wraps = widest > limit;
    const QRect area(0, 0, layout.wraps ? limit : std::max(widest, 1) + 1, 1 << 20);
    QRect measured = metrics.boundingRect(area, MessageTextFlags(layout), text);
    if (measured.width() > area.width()) {
        layout.breaksWords = true;
        measured = metrics.boundingRect(area, MessageTextFlags(layout), text);
    }
    // A pixel to spare, so that rounding of the glyphs' advances never breaks a line.
    const QSize textSize(layout.wraps ? limit : widest + 1, std::max(measured.height(), metrics.height()));

    int row = 0;
    std::vector<int> widths;
    for (const QString& caption : buttons) {
        widths.push_back(std::max(kButtonWidth, metrics.horizontalAdvance(caption) + 24));
        row += widths.back();
    }
    row += kButtonGap * std::max<int>(0, static_cast<int>(buttons.size()) - 1);

    const int block = (icon ? kIconSize + kIconGap : 0) + textSize.width();
    QFont titleFont = font;
    titleFont.setBold(true);
    const int titleWidth = QFontMetrics(titleFont).horizontalAdvance(title) + kTitleBarAllowance;
    int width = std::max({block + 2 * kBoxMargin, row + 2 * kBoxMargin, titleWidth});
    if ((width - block) % 2 != 0) ++width;  // a whole pixel more on neither side

    // The icon and text as one block in the middle: the margins left and right are the same.
    const int left = (width - block) / 2;
    const int contentHeight = icon ? std::max(kIconSize, textSize.height()) : textSize.height();
    if (icon) layout.icon = QRect(left, kBoxMargin + (contentHeight - kIconSize) / 2, kIconSize, kIconSize);
    const int textLeft = left + (icon ? kIconSize + kIconGap : 0);
    layout.text = QRect(QPoint(textLeft, kBoxMargin + (contentHeight - textSize.height()) / 2), textSize);
    const int buttonsTop = kBoxMargin + contentHeight + kTextToButtons;
    int x = (width - row) / 2;
    for (int w : widths) {
        layout.buttons.emplace_back(x, buttonsTop, w, kButtonHeight);
        x += w + kButtonGap;
    }
    layout.size = QSize(width, buttonsTop + kButtonHeight + kBottomMargin);
    return layout;
}


const char* const kNoSettingsFolder = "/dev/null/morvane-keeps-no-settings";

void KeepNoQtSettings() {
    // Both formats (on Linux the native one is the INI format) and the system scope too, which
    // QSettings reads after the user's: a history of another session cannot come in from either.
    for (QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat}) {
        for (QSettings::Scope scope : {QSettings::UserScope, QSettings::SystemScope}) {
            QSettings::setPath(format, scope, QString::fromLatin1(kNoSettingsFolder));
        }
    }
}

ws::FileDialogResult RunQtFileDialog(const ws::FileDialogRequest& request) {
    FileDialog dialog(QApplication::activeWindow(), request);
    QStringList filters;
    for (const ws::FileFilter& f : request.filters) filters << QtNameFilter(f);
    SetUp(dialog, request, filters);
    dialog.WatchTypedNames();
    const QCheckBox* readOnly = AddReadOnlyBox(dialog, request);
    ShowDetailColumnsWhole(dialog);
    FixSizeUnlessSizable(dialog, request);

    ws::FileDialogResult result;
    result.filterIndex = request.filterIndex;
    result.readOnlyChecked = request.readOnlyChecked;
    if (dialog.exec() != QDialog::Accepted) return result;
    result.accepted = true;
    if (readOnly) result.readOnlyChecked = readOnly->isChecked();
    // The names as the file system takes them: Qt lists and returns only names it can show,
    // and encodes each back to exactly the bytes it read.
    const QStringList chosen =
        dialog.TypedFile().isEmpty() ? dialog.selectedFiles() : QStringList{dialog.TypedFile()};
    for (const QString& file : chosen) result.files.push_back(QFile::encodeName(file).toStdString());
    if (!filters.isEmpty()) {
        const QString shownFilter = dialog.selectedNameFilter();
        for (int i = 0; i < filters.size(); ++i) {
            const QString shown = filters[i].left(filters[i].lastIndexOf(QStringLiteral(" (")));
            if (shownFilter == filters[i] || shownFilter == shown) {
                result.filterIndex = i + 1;
                break;
            }
        }
    }
    return result;
}

int ShowQtMessageBox(const ws::MessageBoxRequest& request) {
    QScreen* screen = QGuiApplication::primaryScreen();
    MessageBoxWindow box(request, screen ? screen->geometry().width() : 1024);
    box.exec();
    return box.Answer();
}

}  // namespace qtws
