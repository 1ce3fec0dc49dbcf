// A bare Qt program that shows one empty window (with "text" as argument:
// one label in it); prints a line then and ends.
#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QWidget>
#include <cstdio>
#include <unistd.h>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QWidget w;
    w.resize(412, 336);
    if (argc > 1) new QLabel(QStringLiteral("Name:"), &w);
    w.show();
    if (!QTest::qWaitForWindowExposed(&w)) return 1;
    std::puts("gezeigt");
    std::fflush(stdout);
    _exit(0);
}
