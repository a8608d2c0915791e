#include "core/process_end.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    // On Windows the process ends here, with the application and its threads still up: under
    // Wine one of them now and then faulted while they were taken down after every test had
    // passed.
    return dovetrail::endProcess(RUN_ALL_TESTS());
}
