#include <QCoreApplication>

#include <sched.h>
#include <sys/mount.h>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    // A mount namespace of this process's own, made before any thread starts, so the small disks
    // the tests mount vanish with the process even when it dies. Without the right to make one the
    // tests mount in the shared namespace and unmount when done.
    if (unshare(CLONE_NEWNS) == 0)
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr);
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
