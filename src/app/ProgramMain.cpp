#include "ProgramMain.h"

#include <QApplication>
#include <QWidget>

int ProgramMain(int argc, char** argv) {
    QApplication app(argc, argv);
    app.setApplicationDisplayName(QString());
    QWidget main;
    main.setWindowTitle(QString::fromUtf8(ApplicationTitle));
    main.setFixedSize(594, 431);
    main.show();
    return app.exec();
}
