// Time from process start to the window on screen: Kartei against a bare Qt
// program with one empty window, each started alternately. A third program,
// the bare window with one label, shows what drawing any text at all costs.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double Millisekunden(const QString& programm, const QStringList& argumente = {}) {
    QProcess p;
    QElapsedTimer t;
    t.start();
    p.start(programm, argumente);
    if (!p.waitForReadyRead(30000)) return -1;
    const double ms = static_cast<double>(t.nsecsElapsed()) / 1e6;
    p.waitForFinished(30000);
    return p.readAllStandardOutput().startsWith("gezeigt") ? ms : -1;
}

}  // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication app(argc, argv);
    const QDir hier(QCoreApplication::applicationDirPath());
    const int runden = argc > 1 ? std::max(1, atoi(argv[1])) : 21;
    std::vector<double> kartei, leer, text;
    for (int i = 0; i < runden; ++i) {
        kartei.push_back(Millisekunden(hier.filePath("start_kartei")));
        leer.push_back(Millisekunden(hier.filePath("start_leer")));
        text.push_back(Millisekunden(hier.filePath("start_leer"), {"text"}));
        if (kartei.back() < 0 || leer.back() < 0 || text.back() < 0) {
            std::fprintf(stderr, "ein Start schlug fehl\n");
            return 1;
        }
    }
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    const double k = median(kartei), l = median(leer), t = median(text);
    std::printf("Start bis Fenster (Median aus %d): Kartei %.1f ms, leeres Qt-Fenster %.1f ms, "
                "Qt-Fenster mit einem Label %.1f ms\n",
                runden, k, l, t);
    std::printf("gegen das Fenster mit Label: %.2f\n", k / t);
    std::printf("start ratio: %.2f\n", k / l);
    return 0;
}
