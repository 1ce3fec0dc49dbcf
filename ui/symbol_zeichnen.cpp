// Draws the program's icon from its SVG at the sizes window managers ask for,
// into the files the executable carries as resources: ui/symbol/N.argb, the
// N x N pixels as 32-bit premultiplied ARGB values, row by row, in the byte
// order of the machines the program is built for (little-endian). Finished
// pixels cost nothing at start, where decoding PNG or SVG would load plugins.
// Also ui/symbol/kartei.ico, the icon kartei.exe carries for Explorer, the
// taskbar and shortcuts, with the sizes Windows picks from at 100 to 200 %
// scaling, each as PNG (which Windows reads in icons since Vista).
// With --pruefen it writes nothing and fails if the files are not what the
// SVG gives.
//
//   symbol_zeichnen ui/de.kartei.Kartei.svg ui/symbol            # after changing the SVG
//   symbol_zeichnen ui/de.kartei.Kartei.svg ui/symbol --pruefen  # a test
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QSaveFile>
#include <cstdio>
#include <cstring>

namespace {

QImage Zeichnen(const QIcon& svg, int n) {
    return svg.pixmap(QSize(n, n)).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

void Wort(QByteArray& ziel, quint32 wert, int bytes) {
    for (int i = 0; i < bytes; ++i) ziel.append(char((wert >> (8 * i)) & 0xff));
}

quint32 Lesen(const QByteArray& quelle, qsizetype stelle, int bytes) {
    quint32 wert = 0;
    for (int i = bytes - 1; i >= 0; --i) wert = (wert << 8) | quint8(quelle.at(stelle + i));
    return wert;
}

constexpr int kIcoGroessen[] = {16, 20, 24, 32, 40, 48, 64, 256};

// An ICO file: a 6-byte header, a 16-byte directory entry per picture (a
// width of 0 stands for 256), then the pictures.
QByteArray IcoDatei(const QIcon& svg) {
    QList<QByteArray> bilder;
    for (const int n : kIcoGroessen) {
        QBuffer png;
        png.open(QIODevice::WriteOnly);
        Zeichnen(svg, n).convertToFormat(QImage::Format_ARGB32).save(&png, "PNG");
        bilder << png.data();
    }
    QByteArray ico;
    Wort(ico, 0, 2);
    Wort(ico, 1, 2);
    Wort(ico, quint32(bilder.size()), 2);
    quint32 stelle = 6 + 16 * quint32(bilder.size());
    for (qsizetype i = 0; i < bilder.size(); ++i) {
        const int n = kIcoGroessen[i];
        Wort(ico, n == 256 ? 0 : n, 1);
        Wort(ico, n == 256 ? 0 : n, 1);
        Wort(ico, 0, 2);   // no palette
        Wort(ico, 1, 2);   // planes
        Wort(ico, 32, 2);  // bits per pixel
        Wort(ico, quint32(bilder[i].size()), 4);
        Wort(ico, stelle, 4);
        stelle += quint32(bilder[i].size());
    }
    for (const QByteArray& bild : bilder) ico += bild;
    return ico;
}

// What is wrong with an ICO file against the SVG, or nothing. Compares the
// pixels, not the bytes, so that another zlib's PNG does not count as change.
QString IcoFehler(const QIcon& svg, const QByteArray& ico) {
    constexpr qsizetype anzahl = sizeof kIcoGroessen / sizeof kIcoGroessen[0];
    if (ico.size() < 6 + 16 * anzahl || Lesen(ico, 2, 2) != 1 || Lesen(ico, 4, 2) != anzahl)
        return QStringLiteral("kein ICO mit %1 Bildern").arg(anzahl);
    for (qsizetype i = 0; i < anzahl; ++i) {
        const int n = kIcoGroessen[i];
        const qsizetype eintrag = 6 + 16 * i;
        const quint32 laenge = Lesen(ico, eintrag + 8, 4), stelle = Lesen(ico, eintrag + 12, 4);
        const int breite = int(Lesen(ico, eintrag, 1)), hoehe = int(Lesen(ico, eintrag + 1, 1));
        if ((breite == 0 ? 256 : breite) != n || (hoehe == 0 ? 256 : hoehe) != n)
            return QStringLiteral("Bild %1 ist nicht %2 x %2").arg(i).arg(n);
        if (qsizetype(stelle) + qsizetype(laenge) > ico.size())
            return QStringLiteral("Bild %1 reicht über das Dateiende").arg(i);
        const QImage bild = QImage::fromData(ico.mid(stelle, laenge), "PNG");
        if (bild.convertToFormat(QImage::Format_ARGB32) != Zeichnen(svg, n).convertToFormat(QImage::Format_ARGB32))
            return QStringLiteral("Bild %1 x %1 ist nicht, was das SVG ergibt").arg(n);
    }
    return {};
}

}  // namespace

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
        const QImage bild = Zeichnen(svg, n);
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
    const QString icoName = ordner.filePath(QStringLiteral("kartei.ico"));
    if (pruefen) {
        QFile datei(icoName);
        const QString warum = datei.open(QIODevice::ReadOnly) ? IcoFehler(svg, datei.readAll())
                                                              : QStringLiteral("fehlt");
        if (!warum.isEmpty()) {
            std::fprintf(stderr, "%s: %s: neu zeichnen mit symbol_zeichnen\n", qPrintable(icoName),
                         qPrintable(warum));
            fehler = 1;
        }
        return fehler;
    }
    const QByteArray ico = IcoDatei(svg);
    QSaveFile datei(icoName);
    if (!datei.open(QIODevice::WriteOnly) || datei.write(ico) != ico.size() || !datei.commit()) {
        std::fprintf(stderr, "symbol_zeichnen: %s lässt sich nicht schreiben\n", qPrintable(icoName));
        return 1;
    }
    return fehler;
}
