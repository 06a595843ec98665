#include "platform/qt/qt_dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <algorithm>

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
    if (!request.fileName.empty()) dialog.selectFile(QString::fromStdString(request.fileName));
}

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

// A dialog that may not be resized keeps the size it opens with and shows no size grip.
void FixSizeUnlessSizable(QFileDialog& dialog, const ws::FileDialogRequest& request) {
    if (request.sizable) return;
    dialog.setSizeGripEnabled(false);
    dialog.setFixedSize(dialog.sizeHint());
}

// A message box centred on the screen whose text wraps at half the screen's width, as the
// platform's message box does (Qt's own box would wrap at 500 pixels on a wide screen).
class CentredMessageBox : public QMessageBox {
protected:
    void showEvent(QShowEvent* event) override {
        QMessageBox::showEvent(event);
        QScreen* screen = QGuiApplication::primaryScreen();
        if (!screen) return;
        const QRect area = screen->geometry();
        WrapAt(area.width() / 2);
        move(area.center() - QPoint(width() / 2, height() / 2));
    }

private:
    void WrapAt(int limit) {
        QLabel* label = nullptr;
        for (QLabel* candidate : findChildren<QLabel*>()) {
            if (candidate->text() == text()) label = candidate;
        }
        if (!label || limit <= 0) return;
        const QFontMetrics metrics(label->font());
        int widest = 0;
        for (const QString& line : text().split(u'\n')) widest = std::max(widest, metrics.horizontalAdvance(line));
        label->setWordWrap(widest > limit);
        label->setFixedWidth(std::min(widest, limit));
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        layout()->activate();
        setFixedSize(sizeHint());
    }
};

}  // namespace

ws::FileDialogResult RunQtFileDialog(const ws::FileDialogRequest& request) {
    QFileDialog dialog(QApplication::activeWindow());
    QStringList filters;
    for (const ws::FileFilter& f : request.filters) filters << QtNameFilter(f);
    SetUp(dialog, request, filters);
    const QCheckBox* readOnly = AddReadOnlyBox(dialog, request);
    FixSizeUnlessSizable(dialog, request);

    ws::FileDialogResult result;
    result.filterIndex = request.filterIndex;
    result.readOnlyChecked = request.readOnlyChecked;
    if (dialog.exec() != QDialog::Accepted) return result;
    result.accepted = true;
    if (readOnly) result.readOnlyChecked = readOnly->isChecked();
    // The names as the file system takes them: Qt lists and returns only names it can show,
    // and encodes each back to exactly the bytes it read.
    for (const QString& file : dialog.selectedFiles()) result.files.push_back(QFile::encodeName(file).toStdString());
    if (!filters.isEmpty()) {
        const QString chosen = dialog.selectedNameFilter();
        for (int i = 0; i < filters.size(); ++i) {
            const QString shown = filters[i].left(filters[i].lastIndexOf(QStringLiteral(" (")));
            if (chosen == filters[i] || chosen == shown) {
                result.filterIndex = i + 1;
                break;
            }
        }
    }
    return result;
}

int ShowQtMessageBox(const ws::MessageBoxRequest& request) {
    CentredMessageBox box;
    box.setWindowTitle(QString::fromStdString(request.title));
    box.setTextFormat(Qt::PlainText);
    box.setText(DisplayText(request.text));
    box.setIcon(request.icon == ws::MessageBoxIcon::Stop ? QMessageBox::Critical : QMessageBox::NoIcon);
    box.setWindowModality(Qt::ApplicationModal);
    std::vector<QPushButton*> buttons;
    const std::vector<std::string> captions =
        request.buttons.empty() ? std::vector<std::string>{"OK"} : request.buttons;
    for (const std::string& caption : captions) {
        buttons.push_back(box.addButton(QString::fromStdString(caption), QMessageBox::AcceptRole));
    }
    box.setDefaultButton(buttons.front());
    box.setEscapeButton(buttons.back());
    box.exec();
    for (size_t i = 0; i < buttons.size(); ++i) {
        if (box.clickedButton() == buttons[i]) return static_cast<int>(i);
    }
    return static_cast<int>(buttons.size()) - 1;
}

}  // namespace qtws
