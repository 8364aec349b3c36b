// SPDX-License-Identifier: GPL-3.0-or-later
// Renders the program's icon at one size of the icon theme: tavrick-render-icon SOURCE SIZE OUTPUT.
#include <QImage>
#include <QString>

#include <cstdio>

int main(int argc, char *argv[])
{
    if (argc != 4) {
        std::fputs("usage: tavrick-render-icon SOURCE SIZE OUTPUT\n", stderr);
        return 2;
    }
    const QImage source(QString::fromLocal8Bit(argv[1]));
    bool sizeOk = false;
    const int size = QString::fromLocal8Bit(argv[2]).toInt(&sizeOk);
    if (source.isNull() || !sizeOk || size <= 0) {
        std::fprintf(stderr, "tavrick-render-icon: cannot read %s or size %s\n", argv[1], argv[2]);
        return 1;
    }
    // Square icons of the exact size: the theme's folders name the size of what they hold.
    const QImage scaled = source.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (!scaled.save(QString::fromLocal8Bit(argv[3]), "PNG")) {
        std::fprintf(stderr, "tavrick-render-icon: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
