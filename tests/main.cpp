// Test entry: a real QApplication (offscreen unless a display is asked for) so
// that widget, network and event-loop code runs as in the app.
#include "platform/assets.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("VelmoraTests"));
    QApplication::setOrganizationName(QStringLiteral("Velmora"));
    Assets::initialize();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
