/*
 * Keeps the messages as named constants, so a message used in several places has one wording.
 * Being inline, each constant is one object shared by the sources that include the header, and
 * QStringLiteral lays out its characters at compile time. Some texts are whole sentences, others
 * are pieces: a piece ending in a colon and a space expects a value directly after it, and %1 and
 * %2 are markers for QString::arg. Spaces, punctuation and markers are therefore part of what a
 * caller relies on.
 */
#pragma once

#include <QString>

namespace dovetrail {

// The product's fixed texts: the lines of the activity log, the notices, the errors shown to the
// member and the confirmations, the same, in Korean, in every interface language. The four-language
// texts of the screens are AppStrings'.
namespace fixedTexts {

// A sign-in or sign-up without its ID or password.
inline const QString missingCredentials = QStringLiteral("아이디와 비밀번호를 입력해주세요.");
inline const QString signUpNeedsProfile = QStringLiteral("회원가입은 닉네임, 이메일이 필요합니다.");
inline const QString passwordMismatch = QStringLiteral("비밀번호 확인이 일치하지 않습니다.");
// Before the member's label.
inline const QString signedIn = QStringLiteral("로그인 완료: ");
// Names both fields without telling which was wrong, so a refused sign-in does not reveal whether
// the ID exists.
inline const QString wrongCredentials = QStringLiteral("아이디 또는 비밀번호가 올바르지 않습니다.");
inline const QString missingResetFields = QStringLiteral("아이디와 이메일을 입력해주세요.");
// Confirms only that the request was made, not that an account matched or that a mail arrived.
inline const QString passwordResetRequested = QStringLiteral("비밀번호 재설정 안내를 요청했습니다.");
inline const QString signedOut = QStringLiteral("로그아웃 완료");
// Each ...Failed text comes before the reason.
inline const QString groupsFailed = QStringLiteral("그룹 목록 불러오기 실패: ");
inline const QString groupDetailFailed = QStringLiteral("그룹 상세 불러오기 실패: ");
// A success, so no reason follows it; it tells the member that the figures come from the file
// listing.
inline const QString accountUsageFromListing = QStringLiteral("내 계정 용량 조회 완료: 기존 파일 목록 기준");
inline const QString accountUsageFailed = QStringLiteral("내 계정 용량 조회 실패: ");
inline const QString groupUsageFromListing = QStringLiteral("선택 그룹 용량 조회 완료: 기존 파일 목록 기준");
inline const QString groupUsageFailed = QStringLiteral("선택 그룹 용량 조회 실패: ");
inline const QString usageFailed = QStringLiteral("용량 조회 실패: ");
inline const QString registered = QStringLiteral("서버 동기화 폴더 등록 완료");
inline const QString registrationFailed = QStringLiteral("서버 동기화 폴더 등록 실패: ");
inline const QString listingFailed = QStringLiteral("서버 파일 목록 조회 실패: ");
// Tells a notice apart from an activity line in the log file.
inline const QString noticeMark = QStringLiteral("[알림] ");
// The status line before a group is chosen.
inline const QString chooseGroupForFiles = QStringLiteral("그룹을 선택하면 로컬 폴더 파일을 표시합니다.");
inline const QString packageInfoFailed = QStringLiteral("버전 정보 읽기 실패: ");
inline const QString settingsLoadFailed = QStringLiteral("설정 불러오기 실패: ");

// Errors in the member's words; each ...Prefix text comes before the error's own text.
inline const QString unknownError = QStringLiteral("알 수 없는 오류");
inline const QString permissionErrorPrefix = QStringLiteral("권한 오류: ");
inline const QString fileSystemErrorPrefix = QStringLiteral("파일 시스템 오류: ");
inline const QString timeoutPrefix = QStringLiteral("시간 초과: ");
// Stands alone as advice, with no reason after it. It names Windows' controlled folder access
// because that protection can refuse a write even where the folder's own permissions allow it.
inline const QString permissionHint =
    QStringLiteral("권한 안내: 접근 가능한 사용자 폴더를 선택하거나 Windows 보안의 제어된 폴더 액세스에서 Dovetrail Desktop을 허용해주세요.");
inline const QString stoppedBySignOut = QStringLiteral("로그아웃되어 진행 중이던 작업을 멈췄습니다.");
inline const QString sessionExpired = QStringLiteral("로그인이 만료되었습니다. 다시 로그인해주세요.");
inline const QString operationCancelled = QStringLiteral("작업이 취소되었습니다.");

// The file errors in the toolkit's words, each before the file's path.
inline const QString cannotCreateDirectory = QStringLiteral("Cannot create directory");
inline const QString cannotOpenFile = QStringLiteral("Cannot open file");
inline const QString cannotWriteFile = QStringLiteral("Cannot write file");
inline const QString cannotReadFile = QStringLiteral("Cannot read file");
// Opens a quotation mark, so the path has to be followed by a closing one: Cannot watch directory,
// path = '/data/team'.
inline const QString cannotWatchDirectory = QStringLiteral("Cannot watch directory, path = '");
inline const QString cannotRenameFile = QStringLiteral("Cannot rename file");
inline const QString cannotCreateFile = QStringLiteral("Cannot create file");
inline const QString cannotCopyFile = QStringLiteral("Cannot copy file");
inline const QString cannotOpenDirectory = QStringLiteral("Cannot open directory");

// The preference store and the saved credentials; each text before the reason or the file.
inline const QString preferenceStoreError = QStringLiteral("설정 저장소 오류: ");
inline const QString preferenceStoreNotOpened = QStringLiteral("설정 저장소를 열 수 없습니다: ");
inline const QString credentialKeyNotSaved = QStringLiteral("자격 증명 키를 저장할 수 없습니다: ");
inline const QString cryptoNotInitialised = QStringLiteral("암호화 라이브러리를 초기화할 수 없습니다.");
inline const QString credentialsNotProtected = QStringLiteral("자격 증명을 보호할 수 없습니다.");

// The service's address and answers. %1 is the host where a text names one.
inline const QString httpsAddressOnly = QStringLiteral("API 주소는 HTTPS 원격 주소만 사용할 수 있습니다.");
inline const QString privateAddressRefused = QStringLiteral("로컬 또는 사설망 API 주소는 사용할 수 없습니다.");
// Goes with apiErrorSuffix around one value: 503 between the two reads "API 503 오류가 발생했습니다." The
// pieces carry the spaces, so the value is inserted bare.
inline const QString apiErrorPrefix = QStringLiteral("API ");
inline const QString apiErrorSuffix = QStringLiteral(" 오류가 발생했습니다.");
// %1 is in seconds, while RequestTimeouts holds milliseconds: the account limit of 15000 has to be
// shown as 15.
inline const QString serviceTimedOut = QStringLiteral("서비스가 %1초 안에 응답을 끝내지 않았습니다.");
// %2 is in MiB, so a limit kept in bytes is divided by 1048576 first: 8388608 gives 8.
inline const QString answerTooLarge = QStringLiteral("%1의 응답이 %2MiB보다 커서 읽지 않았습니다.");
inline const QString secureConnectionRefused = QStringLiteral("%1 보안 연결이 거부되었습니다: %2");
inline const QString connectionFailed = QStringLiteral("%1 연결에 실패했습니다: %2");
inline const QString answerUnreadable = QStringLiteral("%1의 응답을 읽지 못했습니다: %2");
inline const QString defaultGroupName = QStringLiteral("그룹 %1");
inline const QString noFolderId = QStringLiteral("폴더 ID가 응답에 없습니다.");
inline const QString unnamedGroup = QStringLiteral("이름 없는 그룹");

// The support mail: its subject and the labels of its body.
inline const QString supportSubject = QStringLiteral("Dovetrail Desktop 문의");
inline const QString supportAccount = QStringLiteral("계정: ");
// The line break is in the label itself, so the body can be built by plain joining of label and
// value, with no separators added.
inline const QString supportMemberId = QStringLiteral("\n회원번호: ");
inline const QString supportVersion = QStringLiteral("\n버전: ");
inline const QString supportQuestion = QStringLiteral("\n\n문의 내용:\n");

// The local folder: choosing it, creating it, changing it.
inline const QString chooseGroupToSync = QStringLiteral("동기화할 그룹을 먼저 선택해주세요.");
inline const QString defaultFolderCreated = QStringLiteral("기본 공유 폴더 생성: ");
inline const QString chooseGroupFirst = QStringLiteral("먼저 그룹을 선택해주세요.");
inline const QString chooseLocalFolder = QStringLiteral("로컬 동기화 폴더 선택");
inline const QString localFolderChanged = QStringLiteral("로컬 폴더 변경: ");
// Fits after the path of localFolderChanged, as in "로컬 폴더 변경: /data/team (12개 파일)". Insert the
// count before joining the path on, because QString::arg replaces its marker wherever it occurs,
// and a folder may have %1 in its name.
inline const QString localFolderFileCount = QStringLiteral(" (%1개 파일)");
inline const QString folderMissing = QStringLiteral("선택한 폴더가 없습니다: ");
inline const QString chooseGroupBeforeAdding = QStringLiteral("그룹을 선택한 뒤 파일을 추가해주세요.");
inline const QString droppedFilesAdded = QStringLiteral("드래그앤드롭 파일 추가: %1개");

// The scan and the watch of the local folder.
inline const QString scanDone = QStringLiteral("폴더 스캔 완료: ");
// Follows a bare number. With the pieces around it, 12 files and 3 failures read "폴더 스캔 완료: 12개
// 파일, 읽기 실패 3개"; without failures the line can end after this piece.
inline const QString scanFileCount = QStringLiteral("개 파일");
inline const QString scanReadFailures = QStringLiteral(", 읽기 실패 ");
inline const QString countSuffix = QStringLiteral("개");
inline const QString scanFailedPath = QStringLiteral("읽기 실패 경로: ");
// The doubled backslash is C++ escaping; the member sees one. The count fills %1, and the trailing
// colon leaves room for a name or path.
inline const QString unnameableExcluded = QStringLiteral("동기화 제외 %1개: 이름에 \\ 문자가 있어 서버 경로로 쓸 수 없습니다: ");
inline const QString manifestReadFailed = QStringLiteral("로컬 동기화 기록 읽기 실패: ");
inline const QString watchErrorPrefix = QStringLiteral("비동기 동기화 감시 오류: ");
inline const QString watchedFolderGone = QStringLiteral("감시 중인 폴더가 삭제되었거나 옮겨졌습니다. 폴더가 다시 생기면 감시를 다시 시작합니다: ");
// %1 is the number of folders watched directly, and the path of the first unwatched one follows
// the colon. The text promises that changes below the limit's reach are still found by the
// periodic rescan, so it holds only while that scan runs.
inline const QString watchLimit =
    QStringLiteral("비동기 동기화 감시 제한: 폴더 %1개까지만 바로 감시하고, 나머지 하위 폴더의 변경은 주기적 다시 스캔으로 찾습니다. 감시하지 않는 첫 폴더: ");
inline const QString watchStarted = QStringLiteral("비동기 동기화 감시 시작: ");

// Sync now and the uploads.
inline const QString syncNeedsGroup = QStringLiteral("그룹을 먼저 선택해야 동기화할 수 있습니다.");
inline const QString syncStarted = QStringLiteral("지금 동기화 시작: ");
inline const QString uploadedCount = QStringLiteral("업로드 %1개");
inline const QString uploadSkippedNoRegistration = QStringLiteral("서버 업로드는 폴더 등록 실패로 건너뜀");
// Ends in a comma and a space because the upload result completes it: uploadedCount, or
// uploadSkippedNoRegistration when the folder could not be registered. With 40 files, 3 changed
// and 3 uploaded it reads "지금 동기화 완료: 로컬 파일 40개, 변경 3개, 업로드 3개".
inline const QString syncDone = QStringLiteral("지금 동기화 완료: 로컬 파일 %1개, 변경 %2개, ");
inline const QString uploadNoSignIn = QStringLiteral("업로드 불가: 로그인 또는 그룹 공유폴더 ID가 없습니다.");
inline const QString uploadNoFolder = QStringLiteral("업로드 불가: 로컬 폴더가 지정되지 않았습니다.");
inline const QString sameServerFileTaken = QStringLiteral("같은 서버 파일로 올라가는 다른 로컬 파일이 있어 건너뛰었습니다: ");
inline const QString watchUploadDone = QStringLiteral("비동기 업로드 완료: %1개");
// Sending the local copy again would undo a deletion made on the server, so the file is left out
// and named here.
inline const QString deletedUploadOfAnother = QStringLiteral("다른 멤버가 올렸고 서버에서 삭제된 파일이라 다시 올리지 않습니다: ");
// The edit is not dropped: it goes up as a conflict copy, so neither the other member's change nor
// the local one is lost.
inline const QString editOfChangedFile = QStringLiteral("다른 멤버가 마지막 동기화 뒤에 바꾼 서버 파일이라 로컬 편집은 충돌 사본으로 올립니다: ");
inline const QString uploadFailed = QStringLiteral("파일 업로드 실패: ");
inline const QString readFailed = QStringLiteral("파일 읽기 실패: ");

// The download from the server.
inline const QString downloadNoSignIn = QStringLiteral("서버 기준 내려받기 불가: 로그인 정보가 없습니다.");
inline const QString downloadNoFolderId = QStringLiteral("서버 기준 내려받기 불가: 그룹 공유폴더 ID가 없습니다.");
inline const QString downloadStarted = QStringLiteral("서버 기준 내려받기 시작: ");
inline const QString downloadDone = QStringLiteral("서버 기준 내려받기 완료: ");
inline const QString downloadCopiesKept = QStringLiteral(", 충돌 사본 ");
inline const QString downloadFailed = QStringLiteral("서버 기준 내려받기 실패: ");
inline const QString downloadFileFailed = QStringLiteral("서버 파일 내려받기 실패: ");
inline const QString copyKept = QStringLiteral("충돌 사본 보관: ");
inline const QString sameLocalFileTaken = QStringLiteral("같은 로컬 파일로 내려받는 다른 서버 파일이 있어 건너뛰었습니다: ");
// The record folder's name goes between this piece and metaFolderPathTail, inside the parentheses
// that the two pieces open and close.
inline const QString metaFolderPathHead = QStringLiteral("동기화 기록 폴더(");
inline const QString metaFolderPathTail = QStringLiteral(")에 놓일 경로라 내려받지 않았습니다.");
inline const QString nameRefused = QStringLiteral("파일 시스템이 받지 않는 이름이라 내려받지 않았습니다.");
inline const QString fileInFolderPlace = QStringLiteral("폴더가 놓일 자리에 같은 이름의 파일이 있어 내려받지 않았습니다.");
inline const QString copyNotKept = QStringLiteral("로컬 파일을 충돌 사본으로 보관하지 못해 그대로 두었습니다: ");
inline const QString linkOutsideFolder = QStringLiteral("로컬 폴더 밖으로 이어지는 링크를 거치는 경로라 쓰지 않았습니다: ");

// The transfers' names in a stalled transfer's text (before the path).
inline const QString downloadTransferName = QStringLiteral("내려받기 ");
inline const QString uploadTransferName = QStringLiteral("업로드 ");
// %1 is in seconds, so a stall limit of 30000 milliseconds is shown as 30. %2 is the transfer's
// name joined with its path, as in "업로드 docs/a.txt". Filling the number first and the path last
// keeps a marker inside the path from being replaced.
inline const QString transferStalled = QStringLiteral("%1초 동안 데이터가 오가지 않아 멈췄습니다: %2");

// The server cleanup and the deletion of selected files.
inline const QString cleanupNotAllowed = QStringLiteral("서버 정리 불가: 그룹 소유자 또는 관리자만 실행할 수 있습니다.");
inline const QString cleanupTitle = QStringLiteral("서버 파일 정리");
inline const QString cleanupQuestion = QStringLiteral("현재 로컬 폴더에 없는 서버 파일을 그룹 공유 목록에서 삭제 처리합니다. 계속할까요?");
inline const QString cancelChoice = QStringLiteral("취소");
inline const QString cleanupChoice = QStringLiteral("정리");
inline const QString cleanupCancelled = QStringLiteral("서버 파일 정리 취소");
inline const QString cleanupNoSignIn = QStringLiteral("서버 정리 불가: 로그인 또는 그룹 공유폴더 ID가 없습니다.");
inline const QString cleanupNoFolder = QStringLiteral("서버 정리 불가: 로컬 폴더가 지정되지 않았습니다.");
inline const QString cleanupDeleted = QStringLiteral("서버 파일 정리 완료: %1개");
inline const QString cleanupFailed = QStringLiteral("서버 파일 정리 실패: ");
// A cleanup deletes the server files that have no local counterpart. After a partial read, files
// that are still in the folder would look missing, so the text reports that nothing was deleted.
inline const QString cleanupStoppedUnread = QStringLiteral("서버 정리 중단: 로컬 폴더를 모두 읽지 못해 서버 파일을 삭제하지 않았습니다.");
inline const QString cleanupDone = QStringLiteral("서버 파일 정리 완료: 삭제 %1개");
inline const QString deleteFailed = QStringLiteral("서버 파일 삭제 실패: ");
inline const QString noDeletableFiles = QStringLiteral("삭제할 수 있는 내 동기화 파일이 없습니다.");
inline const QString selectedDeleteTitle = QStringLiteral("선택 파일 삭제");
// Promises that the local files stay, and selectedDeleted repeats it afterwards; both have to
// change if the deletion ever touches the local folder.
inline const QString selectedDeleteQuestion = QStringLiteral("선택한 내 동기화 파일 %1개를 서버 공유 목록에서만 삭제합니다. 로컬 파일은 유지됩니다.");
inline const QString deleteChoice = QStringLiteral("삭제");
inline const QString selectedDeleteCancelled = QStringLiteral("선택 파일 삭제 취소");
inline const QString selectedDeleted = QStringLiteral("선택 파일 서버 삭제 완료: %1개, 로컬 파일 유지");

// The activity page's title and the line it shows before the first activity.
inline const QString logPlaceholder = QStringLiteral("이번 실행 중 앱 작업 메시지가 여기에 표시됩니다.");
inline const QString logTitle = QStringLiteral("앱 작업 기록");

// The notification area's menu.
inline const QString trayOpenItem = QStringLiteral("열기");
// AppStrings::keepsRunning takes the exit item's text as an argument, so its message can name the
// item just as the menu shows it.
inline const QString trayExitItem = QStringLiteral("종료");

}

}
