/*
 * Switches the page shown; choosing a group returns to section 0 before that group starts loading.
 */
#include "home/desktop_home_state.h"

#include <utility>

namespace dovetrail {

void DesktopHomeState::selectSection(int section)
{
    redraw([&] { pageState_.selectedSection = section; });
}

QCoro::Task<> DesktopHomeState::chooseGroup(SyncGroup group)
{
    const auto hold = holdTask();
    selectSection(0);
    co_await selectGroup(std::move(group));
}

}
