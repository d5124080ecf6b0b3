#include <QCoreApplication>
#include <QLocale>
#include <gtest/gtest.h>

// The core tests link the core library alone: the linker proves it needs no widgets.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QLocale::setDefault(QLocale::c());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
