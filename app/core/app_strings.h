#pragma once

#include "core/fixed_texts.h"
#include "core/member_operation.h"

#include <QString>

namespace dovetrail {

// The fixed texts of the screens in the language of the instance. Each text is chosen on
// demand from its four translations, so the object carries nothing but the language code.
class AppStrings {
public:
    explicit AppStrings(QString languageCode);

    const QString& languageCode() const { return languageCode_; }

    // "ko" gives the Korean text, "ja" the Japanese, "zh" the Chinese, any other code the English.
    QString t(const QString& english, const QString& japanese, const QString& korean,
              const QString& chinese) const;

    QString addFiles() const;
    QString alreadyAccount() const;
    QString cancel() const;
    QString changeFolder() const;
    QString cleanServer() const;
    QString clearSelection() const;
    QString companyName() const;
    // Inside the name of the copy a download keeps of a local file it replaces.
    QString conflictCopy() const;
    QString copy() const;
    QString dismissNotice() const;
    QString downloadFromServer() const;
    QString dragFiles() const;
    QString dropToAdd() const;
    QString dropWorkflow() const;
    QString email() const;
    QString emailSupport() const;
    QString folderPrepared() const;
    QString forgotPassword() const;
    QString forgotPasswordMessage() const;
    QString forgotPasswordSubmit() const;
    QString forgotPasswordTitle() const;
    QString groupStorage() const;
    QString hidePassword() const;
    QString language() const;
    QString loadGroups() const;
    QString loadingGroups() const;
    QString localFolder() const;
    QString localStorage() const;
    QString login() const;
    QString loginAccount() const;
    QString loginId() const;
    QString loginTagline() const;
    QString loginTitle() const;
    QString logout() const;
    QString myGroups() const;
    QString myStorage() const;
    QString name() const;
    QString navLogs() const;
    QString navTransfer() const;
    QString noGroups() const;
    QString noLocalFiles() const;
    QString openFolder() const;
    QString openLogFolder() const;
    // Marks a notice among the lines of the activity page.
    QString logNoticeMark() const;
    // The tray's headings for the end of a user-started operation that is none of the member's
    // folder operations (a sign-in, say).
    QString operationFailed() const;
    QString operationFinished() const;
    QString operationMessageTitle() const;
    QString operationStopped() const;
    QString password() const;
    QString passwordConfirm() const;
    QString process() const;
    // The sandbox's window title and the line on its sign-in card.
    QString sandboxTitle() const;
    QString sandboxNotice() const;
    QString showPassword() const;
    QString signUp() const;
    QString signUpTitle() const;
    QString startAtLogin() const;
    QString startAtLoginFailed() const;
    QString stop() const;
    QString stopping() const;
    QString syncing() const;
    QString syncNow() const;
    QString termsNotice() const;
    // The tray message of the first close to the tray.
    QString keepsRunningTitle() const;
    QString keepsRunning(const QString& exitItem) const;
    // The product's words for the common ways a connection fails.
    QString connectionRefused() const;
    QString hostNotFound() const;
    QString secureConnectionFailed() const;
    QString connectionTimedOut() const;
    QString connectionClosed() const;

    // The value is inserted between the pieces as plain decimal or as given. The English count
    // takes the singular for one file; the other languages have one form.
    QString fileCount(qint64 count) const;
    // Files done of a plan's total, counted as fileCount counts the total.
    QString filesOfTotal(qint64 done, qint64 total) const;
    // A folder the system could not open, with its path for the member to open by hand.
    QString folderNotOpened(const QString& path) const;
    QString selectedDelete(qint64 count) const;
    QString syncedByMe(const QString& fullPath) const;

    // Each of the member's folder operations names itself: the tray's heading when it completes,
    // stops or fails, and the line its stop leaves (activity lines use the Korean one).
    QString operationFinished(MemberOperation operation) const;
    QString operationStopped(MemberOperation operation) const;
    QString operationFailed(MemberOperation operation) const;
    QString operationStopLine(MemberOperation operation) const;
    // Before the progress of an operation whose group is not the one shown.
    QString progressGroup(const QString& groupName) const;

private:
    QString languageCode_;
};

// The provider the screens ask for the texts of a language. It supports every language it is
// asked for by falling back to English, so a screen always finds its texts.
class AppStringsDelegate {
public:
    // Script and region play no role: "zh-Hant-TW" counts as "zh".
    static bool isSupported(const QString& languageCode);
    static AppStrings load(const QString& languageCode);
    static bool shouldReload() { return false; }
};

}
