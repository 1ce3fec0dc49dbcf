// Draws the program's icon from its SVG at the sizes window managers ask for,
// into the files the executable carries as resources: ui/symbol/N.argb, the
// N x N pixels as 32-bit premultiplied ARGB values, row by row, in the byte
// order of the machines the program is built for (little-endian). Finished
// pixels cost nothing at start, where decoding PNG or SVG would load plugins.
// With --pruefen it writes nothing and fails if the files are not what the
// SVG gives.
//
//   symbol_zeichnen ui/de.kartei.Kartei.svg ui/symbol            # after changing the SVG
//   symbol_zeichnen ui/de.kartei.Kartei.svg ui/symbol --pruefen  # a test
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QSaveFile>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qunsetenv("QT_SCALE_FACTOR");
    QGuiApplication app(argc, argv);
    const bool pruefen = argc == 4 && std::strcmp(argv[3], "--pruefen") == 0;
    if (argc != 3 && !pruefen) {
        std::fprintf(stderr, "Aufruf: symbol_zeichnen SVG ORDNER [--pruefen]\n");
        return 2;
    }
    const QIcon svg(QFile::decodeName(argv[1]));
    const QDir ordner(QFile::decodeName(argv[2]));
    int fehler = 0;
    for (const int n : {16, 32, 48, 64, 128}) {
        const QImage bild =
            svg.pixmap(QSize(n, n)).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        if (bild.size() != QSize(n, n)) {
            std::fprintf(stderr, "symbol_zeichnen: Qt zeichnet %s nicht (fehlt libqt6svg6?)\n", argv[1]);
            return 1;
        }
        const QByteArray pixel(reinterpret_cast<const char*>(bild.constBits()), bild.sizeInBytes());
        const QString name = ordner.filePath(QString::number(n) + QStringLiteral(".argb"));
        if (pruefen) {
            QFile datei(name);
            if (!datei.open(QIODevice::ReadOnly) || datei.readAll() != pixel) {
                std::fprintf(stderr, "%s ist nicht, was das SVG ergibt: neu zeichnen mit symbol_zeichnen\n",
                             qPrintable(name));
                fehler = 1;
            }
            continue;
        }
        QSaveFile datei(name);
        if (!datei.open(QIODevice::WriteOnly) || datei.write(pixel) != pixel.size() || !datei.commit()) {
            std::fprintf(stderr, "symbol_zeichnen: %s lässt sich nicht schreiben\n", qPrintable(name));
            return 1;
        }
    }
    return fehler;
}
