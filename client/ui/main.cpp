#include "clientmain.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    qInstallMessageHandler(logMessageHandler);
    QApplication application(argc, argv);
    return clientMain(application);
}
