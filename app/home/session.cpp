/*
 * Restores, saves and ends the member's session, moving it between the store and the home's state.
 * load fills the inputs and ids first and then reads the settings of the restored group.
 * endSession retires the lease that earlier clients share and clears what belonged to the member,
 * including the shown files.
 */
#include "home/session.h"

#include "core/app_strings.h"
#include "core/session_store.h"
#include "home/desktop_home_state.h"
#include "service/api_base_url.h"

namespace dovetrail {

QString apiBaseUrlFromPrefs(const std::optional<QString>& saved)
{
    try {
        return normalizeRemoteApiBaseUrl(saved.value_or(QString()));
    } catch (const std::exception&) {
        return defaultApiBaseUrl();
    }
}

QCoro::Task<> DesktopHomeState::load()
{
    const auto hold = holdTask();
    if (!attached_)
        co_return;
    const SavedSession saved = sessionStore_->session();
    const QString baseUrl = apiBaseUrlFromPrefs(saved.apiBaseUrl);
    redraw([&] {
        apiBaseUrlInput.setText(baseUrl);
        apiKeyInput.setText(saved.apiKey);
        sessionState_.memberId = saved.memberId;
        groupState_.selectedGroupId = saved.groupId;
        sessionState_.apiToken = saved.apiToken;
        sessionState_.userLabel = saved.userLabel;
        // Every start begins signed out; the restored identity waits for the next sign-in.
        sessionState_.loggedIn = false;
    });
    // Must follow the redraw, which restores the selected group.
    co_await loadSelectedGroupShareSettings();
}

QCoro::Task<> DesktopHomeState::saveSession()
{
    const auto hold = holdTask();
    // Comes before any saving: an address that normalizing rejects throws here and leaves the
    // store as it was.
    const QString baseUrl = normalizeRemoteApiBaseUrl(apiBaseUrlInput.text());
    sessionStore_->saveSession(SavedSession{baseUrl, apiKeyInput.text().trimmed(), sessionState_.memberId,
                                            groupState_.selectedGroupId, sessionState_.apiToken,
                                            sessionState_.userLabel},
                               sessionState_.loggedIn);
    co_await saveSelectedGroupShareSettings();
    // The input shows the normalized address once everything is saved.
    apiBaseUrlInput.setText(baseUrl);
}

QCoro::Task<> DesktopHomeState::logout()
{
    const auto hold = holdTask();
    // The session ends even when the home is no longer attached; just the log line is left out.
    endSession();
    if (!attached_)
        co_return;
    log(fixedTexts::signedOut);
}

void DesktopHomeState::endSession()
{
    // Work started in this session stops at its next request; what it did stays done.
    session_->ended = true;
    // A new lease, because clients made from now on must not share the one just marked as ended.
    session_ = std::make_shared<SessionLease>();
    sessionStore_->forgetSignIn();
    redraw([this] {
        sessionState_.loggedIn = false;
        sessionState_.memberId.reset();
        groupState_.selectedGroupId.reset();
        sessionState_.apiToken.reset();
        sessionState_.userLabel.reset();
        folderState_.remoteFiles.clear();
        folderState_.selectedSyncedPaths.clear();
    });
}

}
