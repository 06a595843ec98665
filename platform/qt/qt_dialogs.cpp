#include "platform/qt/qt_dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QGuiApplication>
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

class CentredMessageBox : public QMessageBox {
protected:
    void showEvent(QShowEvent* event) override {
        QMessageBox::showEvent(event);
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect area = screen->geometry();
            move(area.center() - QPoint(width() / 2, height() / 2));
        }
    }
};

}  // namespace

ws::FileDialogResult RunQtFileDialog(const ws::FileDialogRequest& request) {
    QFileDialog dialog(QApplication::activeWindow());
    QStringList filters;
    for (const ws::FileFilter& f : request.filters) filters << QtNameFilter(f);
    SetUp(dialog, request, filters);

    ws::FileDialogResult result;
    result.filterIndex = request.filterIndex;
    result.readOnlyChecked = request.readOnlyChecked;
    if (dialog.exec() != QDialog::Accepted) return result;
    result.accepted = true;
    for (const QString& file : dialog.selectedFiles()) result.files.push_back(file.toStdString());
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
