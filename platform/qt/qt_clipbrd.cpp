/*
 * Gathers formats and files into a single QMimeData, which SetQtClipboard builds without files and
 * passes to Qt's clipboard.
 */
#include "platform/qt/qt_clipbrd.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "platform/qt/uri_list.h"

namespace qtws {

QMimeData* MimeDataOf(const std::vector<ws::DataFormat>& formats, const std::vector<std::string>& files) {
    auto* data = new QMimeData();
    for (const ws::DataFormat& format : formats) {
        // The bytes are copied with their explicit length, so zero bytes survive and the caller's
        // vectors may go afterwards.
        data->setData(QString::fromStdString(format.mimeType),
                      QByteArray(reinterpret_cast<const char*>(format.bytes.data()), static_cast<qsizetype>(format.bytes.size())));
    }
    if (!files.empty()) {
        const std::string list = UriListOfLocalPaths(files);
        data->setData(QStringLiteral("text/uri-list"), QByteArray(list.data(), static_cast<qsizetype>(list.size())));
    }
    return data;
}

void SetQtClipboard(const std::vector<ws::DataFormat>& formats) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Returning before MimeDataOf runs leaves no unowned object behind.
    if (clipboard == nullptr) return;
    // The clipboard takes ownership of the new object, so it must not be deleted here.
    clipboard->setMimeData(MimeDataOf(formats), QClipboard::Clipboard);
}

}  // namespace qtws
