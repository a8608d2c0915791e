#include "home/session.h"

#include "build_config.h"
#include "core/preference_keys.h"
#include "core/preference_store.h"
#include "home/desktop_home_state.h"
#include "service/api_base_url.h"

namespace dovetrail {

QString apiBaseUrlFromPrefs(const PreferenceStore& store)
{
    try {
        return normalizeRemoteApiBaseUrl(store.getString(prefKeys::apiBaseUrl).value_or(QString()));
    } catch (const std::exception&) {
        return defaultApiBaseUrl();
    }
}

QString DesktopHomeState::groupFolderPathKey(qint64 groupId)
{
    return prefKeys::groupFolderPath(groupId);
}

QString DesktopHomeState::groupSyncFolderIdKey(qint64 groupId)
{
    return prefKeys::groupSyncFolderId(groupId);
}

QCoro::Task<> DesktopHomeState::load()
{
    const auto hold = holdTask();
    const auto store = services_.preferences;
    if (!attached_)
        co_return;
    const QString baseUrl = apiBaseUrlFromPrefs(*store);
    const QString apiKey = store->getCredential(prefKeys::apiKey).value_or(QString::fromUtf8(buildConfig::builtinApiKey));
    const auto savedMemberId = store->getInt(prefKeys::memberId);
    const auto savedGroupId = store->getInt(prefKeys::groupId);
    const auto savedToken = store->getCredential(prefKeys::apiToken);
    const auto savedLabel = store->getString(prefKeys::userLabel);
    redraw([&] {
        apiBaseUrlInput.setText(baseUrl);
        apiKeyInput.setText(apiKey);
        memberId = savedMemberId;
        selectedGroupId = savedGroupId;
        apiToken = savedToken;
        userLabel = savedLabel;
        // Every start begins signed out; the restored identity waits for the next sign-in.
        loggedIn = false;
    });
    co_await loadSelectedGroupShareSettings(store);
}

QCoro::Task<> DesktopHomeState::saveSession()
{
    const auto hold = holdTask();
    const QString baseUrl = normalizeRemoteApiBaseUrl(apiBaseUrlInput.text());
    const auto store = services_.preferences;
    store->setString(prefKeys::apiBaseUrl, baseUrl);
    store->setCredential(prefKeys::apiKey, apiKeyInput.text().trimmed());
    store->setBool(prefKeys::loggedIn, loggedIn);
    if (memberId)
        store->setString(prefKeys::memberId, QString::number(*memberId));
    if (selectedGroupId)
        store->setString(prefKeys::groupId, QString::number(*selectedGroupId));
    if (apiToken)
        store->setCredential(prefKeys::apiToken, *apiToken);
    if (userLabel)
        store->setString(prefKeys::userLabel, *userLabel);
    co_await saveSelectedGroupShareSettings(store);
    apiBaseUrlInput.setText(baseUrl);
}

QCoro::Task<> DesktopHomeState::logout()
{
    const auto hold = holdTask();
    // Work started in this session stops at its next request; what it did stays done.
    session_->ended = true;
    session_ = std::make_shared<SessionLease>();
    const auto store = services_.preferences;
    for (const QString& key : {prefKeys::loggedIn, prefKeys::apiToken, prefKeys::memberId, prefKeys::groupId,
                               prefKeys::userLabel})
        store->remove(key);
    if (!attached_)
        co_return;
    redraw([this] {
        loggedIn = false;
        memberId.reset();
        selectedGroupId.reset();
        apiToken.reset();
        userLabel.reset();
        remoteFiles.clear();
        selectedSyncedPaths.clear();
    });
    log(QStringLiteral("로그아웃 완료"));
}

}
