// The thumbnail of one file made by morvane-thumbnailer run as a child process: the program
// parses the file confined (it confines itself before it reads a byte), so a hostile file never
// runs code inside the process that asked, which serves every thumbnail of the session. The
// child is bounded: it runs at most kTimeoutMs, writes at most a thumbnail's worth of bytes, into
// a folder of its own, inherits no descriptor and no environment of the process that asked, and
// its PNG is read back only when it is no larger than was asked.
#pragma once
#include <QImage>
#include <QString>

namespace morvane_kde {

// How long a child may run before it is killed. A run takes about a millisecond; a loaded
// machine or a slow disk may take many times that, a hung one never ends.
constexpr int kTimeoutMs = 5000;

// The program to run: $MORVANE_THUMBNAILER where set (the tests' build), else morvane-thumbnailer
// in the installation's program folder, found from the plugin's own place in the installation.
QString ThumbnailerProgram();

// The most bytes a thumbnail of at most `size` x `size` may take: its pixels' raw size and the
// PNG's overhead. A larger file is not a thumbnail that the program makes.
qint64 MaxPngBytes(int size);

// Runs `program -s size input output` with `output` in a new private folder (under
// $XDG_RUNTIME_DIR, else the temporary folder), and reads the PNG it writes. A null image when the
// program fails, exits with a status other than 0, runs out of time or writes something that is
// not a PNG of at most size x size pixels.
QImage RunThumbnailer(const QString& program, const QString& input, int size);

}  // namespace morvane_kde
