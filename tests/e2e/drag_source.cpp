// A small drag source for the end-to-end test: a window titled "Morvane drag source" at
// (x, y) that starts a drag of the given files as text/uri-list when the mouse is pressed on
// it. When the drag ends it prints the action that the target took ("copy", "move", "link"
// or "none").
//
// It then stays, as a file manager does, and exits only when it is closed or killed, or after
// a minute: under XDND the target asks the source for the dropped data after the drag has ended
// on the source's side, so a source that exited at once would leave the target with no data.
//
//   e2e_drag_source <x> <y> <file>...
#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <cstdio>

namespace {

class Source : public QWidget {
public:
    explicit Source(QList<QUrl> urls) : urls_(std::move(urls)) {}

protected:
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton || started_) return;
        started_ = true;
        auto* drag = new QDrag(this);
        auto* data = new QMimeData;
        data->setUrls(urls_);
        drag->setMimeData(data);
        const Qt::DropAction action = drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::CopyAction);
        const char* name = action == Qt::CopyAction   ? "copy"
                           : action == Qt::MoveAction ? "move"
                           : action == Qt::LinkAction ? "link"
                                                      : "none";
        std::printf("%s\n", name);
        std::fflush(stdout);
    }

private:
    QList<QUrl> urls_;
    bool started_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s <x> <y> <file>...\n", argv[0]);
        return 2;
    }
    QList<QUrl> urls;
    for (int i = 3; i < argc; ++i) urls << QUrl::fromLocalFile(QString::fromLocal8Bit(argv[i]));
    Source source(urls);
    source.setWindowTitle(QStringLiteral("Morvane drag source"));
    source.setGeometry(std::atoi(argv[1]), std::atoi(argv[2]), 160, 80);
    source.show();
    QTimer::singleShot(60000, &app, &QCoreApplication::quit);
    return app.exec();
}
