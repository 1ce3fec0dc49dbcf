// The program's start, up to the window on screen; prints a line then and ends.
#include <QTest>
#include <cstdio>
#include <unistd.h>

#include "platform/Anwendung.h"
#include "ui/Unit1.h"

int main(int argc, char* argv[]) {
    Application->Initialize(argc, argv);
    Application->CreateForm(Form1);
    Form1->show();
    if (!QTest::qWaitForWindowExposed(Form1)) return 1;
    std::puts("gezeigt");
    std::fflush(stdout);
    _exit(0);
}
