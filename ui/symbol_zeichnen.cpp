// Build step: draws the program's icon from its SVG at the sizes window
// managers ask for and writes the pictures one after the other, each as its
// width and height (32 bits each) and then its pixels, premultiplied ARGB, row
// by row, all in the machine's byte order. The program reads them back as they
// are, so no SVG plugin loads when it starts.
#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QSaveFile>
#include <cstdio>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "Aufruf: symbol_zeichnen SVG AUSGABE\n");
        return 2;
    }
    const QIcon svg(QFile::decodeName(argv[1]));
    QSaveFile aus(QFile::decodeName(argv[2]));
    if (!aus.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "symbol_zeichnen: %s\n", qPrintable(aus.errorString()));
        return 1;
    }
    for (const int n : {16, 32, 48, 64, 128}) {
        const QImage bild = svg.pixmap(QSize(n, n)).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        if (bild.size() != QSize(n, n)) {
            std::fprintf(stderr, "symbol_zeichnen: Qt zeichnet %s nicht (fehlt libqt6svg6?)\n", argv[1]);
            return 1;
        }
        const quint32 kopf[2] = {quint32(n), quint32(n)};
        aus.write(reinterpret_cast<const char*>(kopf), sizeof kopf);
        for (int y = 0; y < n; ++y) aus.write(reinterpret_cast<const char*>(bild.constScanLine(y)), qint64(n) * 4);
    }
    return aus.commit() ? 0 : 1;
}
