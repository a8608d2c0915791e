/*
 * Gives the fault tests one namespace for the Korean texts they search for in activity lines and
 * notices. Texts bound by reference follow the catalogue in fixedTexts on their own; those spelled
 * out as literals have to be kept in step with the product by hand. Many are fragments that stand
 * before or after a count or name.
 */
#pragma once

#include "core/app_strings.h"

#include <QString>

// The product's fixed activity and notice texts that the fault tests look for: the catalogue's
// where it holds them.
namespace dovetrail::test::texts {

inline const QString& wrongCredentials = fixedTexts::wrongCredentials;
inline const QString apiErrorSuffix = QStringLiteral(" 오류가 발생했습니다.");
inline const QString& signedIn = fixedTexts::signedIn;
inline const QString& signedOut = fixedTexts::signedOut;
inline const QString& groupsFailed = fixedTexts::groupsFailed;
inline const QString& accountUsageFailed = fixedTexts::accountUsageFailed;
inline const QString& groupUsageFailed = fixedTexts::groupUsageFailed;
inline const QString& registrationFailed = fixedTexts::registrationFailed;
inline const QString& registered = fixedTexts::registered;
inline const QString noFolderId = QStringLiteral("폴더 ID가 응답에 없습니다.");
inline const QString& listingFailed = fixedTexts::listingFailed;
inline const QString timeoutPrefix = QStringLiteral("시간 초과: ");
inline const QString uploadFailed = QStringLiteral("파일 업로드 실패: ");
// syncDone, syncChanged and syncOutcome are parts of one line with counts between them, as in "지금
// 동기화 완료: 로컬 파일 3개, 변경 1개, ".
inline const QString syncDone = QStringLiteral("지금 동기화 완료: 로컬 파일 ");
inline const QString syncChanged = QStringLiteral("개, 변경 ");
inline const QString syncOutcome = QStringLiteral("개, ");
inline const QString uploaded = QStringLiteral("업로드 ");
inline const QString pieces = QStringLiteral("개");
inline const QString downloadFileFailed = QStringLiteral("서버 파일 내려받기 실패: ");
inline const QString downloadDone = QStringLiteral("서버 기준 내려받기 완료: ");
inline const QString downloadFailed = QStringLiteral("서버 기준 내려받기 실패: ");
inline const QString deleteFailed = QStringLiteral("서버 파일 삭제 실패: ");
// This is also the beginning of cleanupDone, so a search for it by prefix matches those lines too.
inline const QString cleanupDeleted = QStringLiteral("서버 파일 정리 완료: ");
inline const QString cleanupDone = QStringLiteral("서버 파일 정리 완료: 삭제 ");
inline const QString cleanupFailed = QStringLiteral("서버 파일 정리 실패: ");
inline const QString selectionDeleted = QStringLiteral("선택 파일 서버 삭제 완료: ");
inline const QString localKept = QStringLiteral("개, 로컬 파일 유지");

}
