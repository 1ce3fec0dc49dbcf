// Kartei: starts the application with its one window.
#include "platform/Anwendung.h"
#include "ui/Unit1.h"

int main(int argc, char* argv[]) {
    Application->Initialize(argc, argv);
    Application->CreateForm(Form1);
    Application->Run();
    return 0;
}
