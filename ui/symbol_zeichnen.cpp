// Draws the program's icon from its SVG at the sizes window managers ask for,
// as PNG files that the executable carries as resources: at start the windows
// get finished pictures, and no SVG plugin loads. With --pruefen it writes
// nothing and fails if the pictures in the folder are not what the SVG gives.
//
//   symbol_zeichnen ui/de.kartei.Kartei.svg ui/symbol            # after changing the SVG
//   symbol_zeichnen ui/de.kartei.Kartei.svg ui/symbol --pruefen  # a test
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>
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
        const QImage bild = svg.pixmap(QSize(n, n)).toImage().convertToFormat(QImage::Format_ARGB32);
        if (bild.size() != QSize(n, n)) {
            std::fprintf(stderr, "symbol_zeichnen: Qt zeichnet %s nicht (fehlt libqt6svg6?)\n", argv[1]);
            return 1;
        }
        const QString datei = ordner.filePath(QString::number(n) + QStringLiteral(".png"));
        if (pruefen) {
            if (QImage(datei).convertToFormat(QImage::Format_ARGB32) != bild) {
                std::fprintf(stderr, "%s ist nicht, was das SVG ergibt: neu zeichnen mit symbol_zeichnen\n",
                             qPrintable(datei));
                fehler = 1;
            }
        } else if (!bild.save(datei, "PNG")) {
            std::fprintf(stderr, "symbol_zeichnen: %s lässt sich nicht schreiben\n", qPrintable(datei));
            return 1;
        }
    }
    return fehler;
}
