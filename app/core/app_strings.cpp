/*
 * Supplies the interface's wording in English, Japanese, Korean and Chinese. An AppStrings object
 * holds a language code, and t() returns the version that matches it; AppStringsDelegate::load()
 * is where a language tag is reduced to a code t() can match. The text methods build all four
 * versions on each call before one is picked, so a count, path or name has to be worked into all
 * four. The methods that take a MemberOperation choose by operation first and use general wording
 * when no case returns.
 */
#include "core/app_strings.h"

#include "core/app_locale.h"

#include <utility>

namespace dovetrail {

namespace {

// English counts one file in the singular; the other languages have one form.
QString englishFiles(qint64 count)
{
    // Exactly one is singular, so 0 gives " files" and 1 gives " file". The leading space belongs
    // to the result: callers append it straight to a number.
    return count == 1 ? QStringLiteral(" file") : QStringLiteral(" files");
}

}

// The code is kept as given, without trimming or lower-casing. "ko-KR" or "KO" would match nothing
// in t() and give English, so a raw tag has to go through AppStringsDelegate::load() first.
AppStrings::AppStrings(QString languageCode) : languageCode_(std::move(languageCode)) {}

// The arguments run English, Japanese, Korean, Chinese, which is neither the order of the checks
// below nor that of supportedLanguageCodes(). All four have the same type, so two swapped texts
// still compile and show up only as the wrong language on screen.
QString AppStrings::t(const QString& english, const QString& japanese, const QString& korean,
                      const QString& chinese) const
{
    if (languageCode_ == QLatin1String("ko"))
        return korean;
    if (languageCode_ == QLatin1String("ja"))
        return japanese;
    if (languageCode_ == QLatin1String("zh"))
        return chinese;
    // English has no check of its own: it answers for "en" and for any code not matched above, so
    // a language added elsewhere without a branch here reads as English.
    return english;
}

// The literals hold Japanese, Korean and Chinese characters directly, so the source has to be
// saved and compiled as UTF-8; read in another encoding, the texts would come out garbled.
QString AppStrings::addFiles() const
{
    return t(QStringLiteral("Add files"),
             QStringLiteral("ファイル追加"),
             QStringLiteral("파일 추가"),
             QStringLiteral("添加文件"));
}

QString AppStrings::alreadyAccount() const
{
    return t(QStringLiteral("I already have an account"),
             QStringLiteral("すでにアカウントがあります"),
             QStringLiteral("이미 계정이 있어요"),
             QStringLiteral("已有账号"));
}

QString AppStrings::cancel() const
{
    return t(QStringLiteral("Cancel"),
             QStringLiteral("キャンセル"),
             QStringLiteral("취소"),
             QStringLiteral("取消"));
}

// Korean names the local folder outright, where the other three say only folder.
QString AppStrings::changeFolder() const
{
    return t(QStringLiteral("Change folder"),
             QStringLiteral("フォルダを変更"),
             QStringLiteral("로컬 폴더 변경"),
             QStringLiteral("更改文件夹"));
}

QString AppStrings::cleanServer() const
{
    return t(QStringLiteral("Clean server"),
             QStringLiteral("サーバー整理"),
             QStringLiteral("서버 정리"),
             QStringLiteral("清理服务器"));
}

QString AppStrings::clearSelection() const
{
    return t(QStringLiteral("Clear selection"),
             QStringLiteral("選択解除"),
             QStringLiteral("선택 해제"),
             QStringLiteral("清除选择"));
}

// The legal form is part of each version and stands before the name in Korean but after it in the
// others, so the text cannot be put together from a shared name and one suffix.
QString AppStrings::companyName() const
{
    return t(QStringLiteral("Quorvane Co., Ltd."),
             QStringLiteral("Quorvane株式会社"),
             QStringLiteral("(주)Quorvane"),
             QStringLiteral("Quorvane 有限公司"));
}

QString AppStrings::conflictCopy() const
{
    return t(QStringLiteral("conflict copy"),
             QStringLiteral("競合コピー"),
             QStringLiteral("충돌 사본"),
             QStringLiteral("冲突副本"));
}

// One of five connection problems, with connectionRefused(), connectionTimedOut(), hostNotFound()
// and secureConnectionFailed(). They share a form: a clause that starts in lower case in English
// and has no full stop in any language, unlike the full sentences elsewhere. A further reason
// should keep to it.
QString AppStrings::connectionClosed() const
{
    return t(QStringLiteral("the service closed the connection"),
             QStringLiteral("サービスが接続を閉じました"),
             QStringLiteral("서비스가 연결을 끊었습니다"),
             QStringLiteral("服务关闭了连接"));
}

QString AppStrings::connectionRefused() const
{
    return t(QStringLiteral("the service refused the connection"),
             QStringLiteral("サービスが接続を拒否しました"),
             QStringLiteral("서비스가 연결을 거부했습니다"),
             QStringLiteral("服务拒绝了连接"));
}

QString AppStrings::connectionTimedOut() const
{
    return t(QStringLiteral("the connection timed out"),
             QStringLiteral("接続がタイムアウトしました"),
             QStringLiteral("연결 시간이 초과되었습니다"),
             QStringLiteral("连接超时"));
}

QString AppStrings::copy() const
{
    return t(QStringLiteral("Copy"),
             QStringLiteral("コピー"),
             QStringLiteral("복사"),
             QStringLiteral("复制"));
}

QString AppStrings::dismissNotice() const
{
    return t(QStringLiteral("Dismiss"),
             QStringLiteral("閉じる"),
             QStringLiteral("닫기"),
             QStringLiteral("关闭"));
}

QString AppStrings::downloadFromServer() const
{
    return t(QStringLiteral("Download from server"),
             QStringLiteral("サーバーから取得"),
             QStringLiteral("서버 기준 내려받기"),
             QStringLiteral("从服务器下载"));
}

QString AppStrings::dragFiles() const
{
    return t(QStringLiteral("Drag files here to sync."),
             QStringLiteral("同期するファイルをここにドラッグしてください。"),
             QStringLiteral("동기화할 파일을 여기에 끌어다 놓으세요."),
             QStringLiteral("将要同步的文件拖到这里。"));
}

QString AppStrings::dropToAdd() const
{
    return t(QStringLiteral("Drop here to add to the local folder."),
             QStringLiteral("ここにドロップするとローカルフォルダに追加されます。"),
             QStringLiteral("여기에 놓으면 로컬 폴더에 추가됩니다."),
             QStringLiteral("拖放到此处会添加到本地文件夹。"));
}

// The text tells the user that a drop copies the files rather than moving them, and that the
// selected group receives them. If the handling of drops changes, this wording has to change with
// it.
QString AppStrings::dropWorkflow() const
{
    return t(QStringLiteral("Dropped files are copied locally and synced with the selected group."),
             QStringLiteral("ドロップしたファイルはローカルにコピーされ、選択したグループと同期されます。"),
             QStringLiteral("드롭된 파일은 로컬 폴더에 복사되고 선택한 그룹과 동기화됩니다."),
             QStringLiteral("拖放的文件会复制到本地并与所选群组同步。"));
}

QString AppStrings::email() const
{
    return t(QStringLiteral("Email"),
             QStringLiteral("メール"),
             QStringLiteral("이메일"),
             QStringLiteral("邮箱"));
}

QString AppStrings::emailSupport() const
{
    return t(QStringLiteral("Email support"),
             QStringLiteral("メールで問い合わせ"),
             QStringLiteral("메일 문의"),
             QStringLiteral("邮件咨询"));
}

// A prompt, not a report: it says the local folder gets prepared once a group is selected, so it
// fits only while none is.
QString AppStrings::folderPrepared() const
{
    return t(QStringLiteral("Select a group to prepare the local folder."),
             QStringLiteral("グループを選択するとローカルフォルダを準備します。"),
             QStringLiteral("그룹을 선택하면 로컬 폴더가 준비됩니다."),
             QStringLiteral("选择群组后会准备本地文件夹。"));
}

// Korean and Chinese word this the same as forgotPasswordTitle(), while English and Japanese have
// two different texts. The two methods therefore cannot be merged.
QString AppStrings::forgotPassword() const
{
    return t(QStringLiteral("Forgot password"),
             QStringLiteral("パスワードを忘れた場合"),
             QStringLiteral("비밀번호 찾기"),
             QStringLiteral("找回密码"));
}

// Asks for both the login ID and the email, and promises a request for instructions, not a changed
// password.
QString AppStrings::forgotPasswordMessage() const
{
    return t(QStringLiteral("Enter your login ID and email to request password reset instructions."),
             QStringLiteral("登録したIDとメールアドレスを入力すると、パスワード再設定案内をリクエストします。"),
             QStringLiteral("가입한 아이디와 이메일을 입력하면 비밀번호 재설정 안내를 요청합니다."),
             QStringLiteral("输入注册账号和邮箱后，将请求密码重置说明。"));
}

QString AppStrings::forgotPasswordSubmit() const
{
    return t(QStringLiteral("Request"),
             QStringLiteral("リクエスト"),
             QStringLiteral("요청하기"),
             QStringLiteral("请求"));
}

QString AppStrings::forgotPasswordTitle() const
{
    return t(QStringLiteral("Find password"),
             QStringLiteral("パスワードを探す"),
             QStringLiteral("비밀번호 찾기"),
             QStringLiteral("找回密码"));
}

// Korean says that the figure belongs to the selected group; the others say just group storage.
QString AppStrings::groupStorage() const
{
    return t(QStringLiteral("Group storage"),
             QStringLiteral("グループ容量"),
             QStringLiteral("선택 그룹 용량"),
             QStringLiteral("群组容量"));
}

QString AppStrings::hidePassword() const
{
    return t(QStringLiteral("Hide password"),
             QStringLiteral("パスワードを非表示"),
             QStringLiteral("비밀번호 숨기기"),
             QStringLiteral("隐藏密码"));
}

QString AppStrings::hostNotFound() const
{
    return t(QStringLiteral("the service's address was not found"),
             QStringLiteral("サービスのアドレスが見つかりません"),
             QStringLiteral("서비스 주소를 찾을 수 없습니다"),
             QStringLiteral("找不到服务的地址"));
}

// The Korean subject particle is attached directly to the program's name and suits a name that
// ends in a consonant sound. A name ending in a vowel would need the other form of the particle.
QString AppStrings::keepsRunningTitle() const
{
    return t(QStringLiteral("Dovetrail is still running"),
             QStringLiteral("Dovetrail は実行中です"),
             QStringLiteral("Dovetrail이 계속 실행 중입니다"),
             QStringLiteral("Dovetrail 仍在运行"));
}

QString AppStrings::language() const
{
    return t(QStringLiteral("Language"),
             QStringLiteral("言語"),
             QStringLiteral("언어"),
             QStringLiteral("语言"));
}

QString AppStrings::loadGroups() const
{
    return t(QStringLiteral("Load my groups"),
             QStringLiteral("マイグループを読み込む"),
             QStringLiteral("내 그룹 불러오기"),
             QStringLiteral("加载我的群组"));
}

QString AppStrings::loadingGroups() const
{
    return t(QStringLiteral("Loading groups"),
             QStringLiteral("グループを読み込み中"),
             QStringLiteral("그룹 목록을 불러오는 중"),
             QStringLiteral("正在加载群组"));
}

QString AppStrings::localFolder() const
{
    return t(QStringLiteral("Local folder"),
             QStringLiteral("ローカルフォルダ"),
             QStringLiteral("로컬 폴더"),
             QStringLiteral("本地文件夹"));
}

QString AppStrings::localStorage() const
{
    return t(QStringLiteral("Local storage"),
             QStringLiteral("ローカル容量"),
             QStringLiteral("로컬 용량"),
             QStringLiteral("本地容量"));
}

QString AppStrings::login() const
{
    return t(QStringLiteral("Sign in"),
             QStringLiteral("ログイン"),
             QStringLiteral("로그인"),
             QStringLiteral("登录"));
}

QString AppStrings::loginAccount() const
{
    return t(QStringLiteral("Signed-in account"),
             QStringLiteral("ログインアカウント"),
             QStringLiteral("로그인 계정"),
             QStringLiteral("登录账户"));
}

// Chinese uses its word for account here, and loginTitle() and forgotPasswordMessage() use the
// same word for the ID, so the three should be changed together.
QString AppStrings::loginId() const
{
    return t(QStringLiteral("Login ID"),
             QStringLiteral("ログインID"),
             QStringLiteral("아이디"),
             QStringLiteral("登录账号"));
}

QString AppStrings::loginTagline() const
{
    return t(QStringLiteral("Sync shared group folders in one place"),
             QStringLiteral("グループ共有フォルダをまとめて同期"),
             QStringLiteral("그룹 공유폴더 동기화를 한 번에"),
             QStringLiteral("一站式同步群组共享文件夹"));
}

QString AppStrings::loginTitle() const
{
    return t(QStringLiteral("Sign in with ID"),
             QStringLiteral("IDでログイン"),
             QStringLiteral("아이디로 로그인"),
             QStringLiteral("使用账号登录"));
}

QString AppStrings::logout() const
{
    return t(QStringLiteral("Sign out"),
             QStringLiteral("ログアウト"),
             QStringLiteral("로그아웃"),
             QStringLiteral("退出登录"));
}

QString AppStrings::myGroups() const
{
    return t(QStringLiteral("My groups"),
             QStringLiteral("マイグループ"),
             QStringLiteral("내 그룹"),
             QStringLiteral("我的群组"));
}

// Korean spells out that this is the account's capacity, which sets it apart from the figures
// labelled by groupStorage() and localStorage().
QString AppStrings::myStorage() const
{
    return t(QStringLiteral("My storage"),
             QStringLiteral("自分の容量"),
             QStringLiteral("내 계정 용량"),
             QStringLiteral("我的容量"));
}

// The label asks for a nickname in all four languages, so a value shown under it is not to be
// taken for a legal name.
QString AppStrings::name() const
{
    return t(QStringLiteral("Nickname"),
             QStringLiteral("ニックネーム"),
             QStringLiteral("닉네임"),
             QStringLiteral("昵称"));
}

QString AppStrings::navLogs() const
{
    return t(QStringLiteral("Activity"),
             QStringLiteral("履歴"),
             QStringLiteral("작업기록"),
             QStringLiteral("记录"));
}

// English makes do with one word; the other three say shared folder, so the label's width differs
// noticeably between languages.
QString AppStrings::navTransfer() const
{
    return t(QStringLiteral("Shared"),
             QStringLiteral("共有フォルダ"),
             QStringLiteral("공유폴더"),
             QStringLiteral("共享文件夹"));
}

QString AppStrings::noGroups() const
{
    return t(QStringLiteral("No joined groups."),
             QStringLiteral("参加中のグループはありません。"),
             QStringLiteral("참여 중인 그룹이 없습니다."),
             QStringLiteral("没有已加入的群组。"));
}

QString AppStrings::noLocalFiles() const
{
    return t(QStringLiteral("No local files."),
             QStringLiteral("ローカルフォルダにファイルがありません。"),
             QStringLiteral("로컬 폴더에 파일이 없습니다."),
             QStringLiteral("本地文件夹中没有文件。"));
}

QString AppStrings::openFolder() const
{
    return t(QStringLiteral("Open folder"),
             QStringLiteral("フォルダを開く"),
             QStringLiteral("폴더 열기"),
             QStringLiteral("打开文件夹"));
}

QString AppStrings::openLogFolder() const
{
    return t(QStringLiteral("Open log folder"),
             QStringLiteral("ログフォルダを開く"),
             QStringLiteral("로그 폴더 열기"),
             QStringLiteral("打开日志文件夹"));
}

// The mark is separate from the line it belongs to: activityPageLine() returns only time and text,
// and whoever shows a notice adds this word itself.
QString AppStrings::logNoticeMark() const
{
    return t(QStringLiteral("Notice"),
             QStringLiteral("お知らせ"),
             QStringLiteral("알림"),
             QStringLiteral("通知"));
}

// General wording that names no operation. The overload taking a MemberOperation returns it when
// none of its cases match; operationFinished() and operationStopped() are paired with their
// overloads in the same way.
QString AppStrings::operationFailed() const
{
    return t(QStringLiteral("Failed"),
             QStringLiteral("失敗しました"),
             QStringLiteral("실패"),
             QStringLiteral("失败"));
}

QString AppStrings::operationFinished() const
{
    return t(QStringLiteral("Done"),
             QStringLiteral("完了しました"),
             QStringLiteral("완료"),
             QStringLiteral("完成"));
}

QString AppStrings::operationMessageTitle() const
{
    return t(QStringLiteral("Dovetrail activity"),
             QStringLiteral("Dovetrail のアクティビティ"),
             QStringLiteral("Dovetrail 활동"),
             QStringLiteral("Dovetrail 动态"));
}

QString AppStrings::operationStopped() const
{
    return t(QStringLiteral("Stopped"),
             QStringLiteral("停止しました"),
             QStringLiteral("중지됨"),
             QStringLiteral("已停止"));
}

QString AppStrings::password() const
{
    return t(QStringLiteral("Password"),
             QStringLiteral("パスワード"),
             QStringLiteral("비밀번호"),
             QStringLiteral("密码"));
}

QString AppStrings::passwordConfirm() const
{
    return t(QStringLiteral("Confirm password"),
             QStringLiteral("パスワード確認"),
             QStringLiteral("비밀번호 확인"),
             QStringLiteral("确认密码"));
}

QString AppStrings::process() const
{
    return t(QStringLiteral("Workflow"),
             QStringLiteral("処理方法"),
             QStringLiteral("처리 방식"),
             QStringLiteral("处理方式"));
}

// States as a fact that the real service is not contacted, so it may be shown only where the
// connection really goes to the test service on this computer.
QString AppStrings::sandboxNotice() const
{
    return t(QStringLiteral("Sandbox: signs in to the test service on this computer, never the real one."),
             QStringLiteral("サンドボックス: このコンピューター上のテスト用サービスにログインします。本番のサービスには接続しません。"),
             QStringLiteral("샌드박스: 이 컴퓨터의 테스트용 서비스에 로그인합니다. 실제 서비스에는 연결하지 않습니다."),
             QStringLiteral("沙盒：登录到本机上的测试服务，不会连接真实服务。"));
}

QString AppStrings::sandboxTitle() const
{
    return t(QStringLiteral("Dovetrail (sandbox)"),
             QStringLiteral("Dovetrail (サンドボックス)"),
             QStringLiteral("Dovetrail (샌드박스)"),
             QStringLiteral("Dovetrail (沙盒)"));
}

QString AppStrings::secureConnectionFailed() const
{
    return t(QStringLiteral("no secure connection (TLS) could be set up"),
             QStringLiteral("安全な接続 (TLS) を確立できませんでした"),
             QStringLiteral("보안 연결(TLS)을 맺지 못했습니다"),
             QStringLiteral("无法建立安全连接 (TLS)"));
}

QString AppStrings::showPassword() const
{
    return t(QStringLiteral("Show password"),
             QStringLiteral("パスワードを表示"),
             QStringLiteral("비밀번호 보기"),
             QStringLiteral("显示密码"));
}

// Korean has one word for this and for signUpTitle(); the other three tell the short action apart
// from the title.
QString AppStrings::signUp() const
{
    return t(QStringLiteral("Sign up"),
             QStringLiteral("登録"),
             QStringLiteral("회원가입"),
             QStringLiteral("注册"));
}

QString AppStrings::signUpTitle() const
{
    return t(QStringLiteral("Create account"),
             QStringLiteral("アカウント作成"),
             QStringLiteral("회원가입"),
             QStringLiteral("创建账号"));
}

// The sign-in meant here is the one to the computer, not the one to the service that login()
// labels. Each version names the computer to keep them apart.
QString AppStrings::startAtLogin() const
{
    return t(QStringLiteral("Start when I sign in to the computer"),
             QStringLiteral("コンピューターにサインインしたときに起動"),
             QStringLiteral("컴퓨터에 로그인하면 시작"),
             QStringLiteral("登录电脑时启动"));
}

QString AppStrings::startAtLoginFailed() const
{
    return t(QStringLiteral("Starting at sign-in could not be changed"),
             QStringLiteral("サインイン時の起動を変更できませんでした"),
             QStringLiteral("로그인 시 시작 설정을 바꾸지 못했습니다"),
             QStringLiteral("无法更改登录时启动设置"));
}

QString AppStrings::stop() const
{
    return t(QStringLiteral("Stop"),
             QStringLiteral("停止"),
             QStringLiteral("중지"),
             QStringLiteral("停止"));
}

// The ellipsis is a single character, not three dots; a comparison or search for this text has to
// use the same one. Without it, stop() and this text would still differ, since this one describes
// a stop under way.
QString AppStrings::stopping() const
{
    return t(QStringLiteral("Stopping…"),
             QStringLiteral("停止しています…"),
             QStringLiteral("중지하는 중…"),
             QStringLiteral("正在停止…"));
}

QString AppStrings::syncing() const
{
    return t(QStringLiteral("Syncing"),
             QStringLiteral("同期中"),
             QStringLiteral("동기화 중"),
             QStringLiteral("同步中"));
}

QString AppStrings::syncNow() const
{
    return t(QStringLiteral("Sync now"),
             QStringLiteral("今すぐ同期"),
             QStringLiteral("지금 동기화"),
             QStringLiteral("立即同步"));
}

// English, Japanese and Korean carry a line break at a chosen place, while Chinese fits on one
// line without it. A label showing this text has to respect line breaks and have room for two
// lines.
QString AppStrings::termsNotice() const
{
    return t(QStringLiteral("By continuing, you agree to the terms of service\nand privacy policy."),
             QStringLiteral("開始すると利用規約とプライバシーポリシーに\n同意したものとみなされます。"),
             QStringLiteral("시작하면 서비스 약관 및 개인정보 처리방침에\n동의한 것으로 간주됩니다."),
             QStringLiteral("继续即表示您同意服务条款和隐私政策。"));
}

// The number is plain digits with no grouping. A count of 1 gives "1 file", "1件のファイル", "파일 1개" or
// "1个文件": Korean puts the noun before the number, so each language assembles its own text instead
// of sharing a prefix.
QString AppStrings::fileCount(qint64 count) const
{
    const QString n = QString::number(count);
    return t(n + englishFiles(count),
             n + QStringLiteral("件のファイル"),
             QStringLiteral("파일 ") + n + QStringLiteral("개"),
             n + QStringLiteral("个文件"));
}

// The English noun follows the total, not the finished part: 1 of 5 reads "1 / 5 files", and 0 of
// 1 reads "0 / 1 file".
QString AppStrings::filesOfTotal(qint64 done, qint64 total) const
{
    // Each arg() call fills the lowest place marker left. The first value is digits only, so it
    // cannot bring in a marker that the second call would replace.
    const QString count = QStringLiteral("%1 / %2").arg(done).arg(total);
    return t(count + englishFiles(total),
             count + QStringLiteral(" ファイル"),
             count + QStringLiteral("개 파일"),
             count + QStringLiteral(" 个文件"));
}

// The path is appended rather than filled in with arg(), so a percent sign in it stays as it is.
// It comes last with no punctuation after it, so nothing can be mistaken for part of the path.
QString AppStrings::folderNotOpened(const QString& path) const
{
    return t(QStringLiteral("The folder could not be opened. Open this path in a file manager: ") + path,
             QStringLiteral("フォルダを開けませんでした。ファイルマネージャーでこのパスを開いてください: ") + path,
             QStringLiteral("폴더를 열지 못했습니다. 파일 관리자에서 이 경로를 여세요: ") + path,
             QStringLiteral("无法打开文件夹。请在文件管理器中打开此路径: ") + path);
}

// exitItem has to be the label the menu itself shows, in the same language, or the user is sent to
// look for an item that is not there. Each language sets it in its own quotation marks.
QString AppStrings::keepsRunning(const QString& exitItem) const
{
    return t(QStringLiteral("It goes on syncing from the notification area. To quit, choose \u201C%1\u201D in its menu.").arg(exitItem),
             QStringLiteral("通知領域で同期を続けます。終了するには、アイコンのメニューで「%1」を選んでください。").arg(exitItem),
             QStringLiteral("알림 영역에서 계속 동기화합니다. 끝내려면 아이콘 메뉴에서 \u201C%1\u201D를 선택하세요.").arg(exitItem),
             QStringLiteral("将在通知区域继续同步。要退出，请在图标菜单中选择“%1”。").arg(exitItem));
}

// Zero has no special case and reads "Delete selected (0)". For 3, Japanese gives "選択削除（3件）" with
// full-width brackets and a counter, Korean "선택 삭제 3개" without brackets, and Chinese "删除所选（3）".
QString AppStrings::selectedDelete(qint64 count) const
{
    const QString n = QString::number(count);
    return t(QStringLiteral("Delete selected (") + n + QStringLiteral(")"),
             QStringLiteral("選択削除（") + n + QStringLiteral("件）"),
             QStringLiteral("선택 삭제 ") + n + QStringLiteral("개"),
             QStringLiteral("删除所选（") + n + QStringLiteral("）"));
}

// Japanese, Korean and Chinese also call the file a synced file; English says only who uploaded
// it. The path is appended unchanged.
QString AppStrings::syncedByMe(const QString& fullPath) const
{
    return t(QStringLiteral("Uploaded by me · ") + fullPath,
             QStringLiteral("自分がアップロードした同期ファイル · ") + fullPath,
             QStringLiteral("내가 올린 동기화 파일 · ") + fullPath,
             QStringLiteral("我上传的同步文件 · ") + fullPath);
}

// The switch has no default label, so a compiler that warns about unhandled enumerators can point
// here when MemberOperation grows. The same holds for the three switches that follow.
QString AppStrings::operationFinished(MemberOperation operation) const
{
    switch (operation) {
    case MemberOperation::syncNow:
        return t(QStringLiteral("Sync finished"),
                 QStringLiteral("同期が完了しました"),
                 QStringLiteral("동기화 완료"),
                 QStringLiteral("同步完成"));
    case MemberOperation::download:
        return t(QStringLiteral("Download finished"),
                 QStringLiteral("ダウンロードが完了しました"),
                 QStringLiteral("내려받기 완료"),
                 QStringLiteral("下载完成"));
    case MemberOperation::serverCleanup:
        return t(QStringLiteral("Server clean-up finished"),
                 QStringLiteral("サーバーの整理が完了しました"),
                 QStringLiteral("서버 정리 완료"),
                 QStringLiteral("服务器清理完成"));
    // Says only that the files were deleted, not where. The server is named, and local files are
    // said to be kept, in operationStopLine().
    case MemberOperation::selectedDelete:
        return t(QStringLiteral("Selected files deleted"),
                 QStringLiteral("選択したファイルを削除しました"),
                 QStringLiteral("선택 파일 삭제 완료"),
                 QStringLiteral("已删除所选文件"));
    }
    // Reached when no case returned. Without an argument this picks the other overload, so it is
    // not a recursive call.
    return operationFinished();
}

// A stop is worded apart from a failure, because the user asked for it. This is the short form;
// operationStopLine() tells what became of the files.
QString AppStrings::operationStopped(MemberOperation operation) const
{
    switch (operation) {
    case MemberOperation::syncNow:
        return t(QStringLiteral("Sync stopped"),
                 QStringLiteral("同期を停止しました"),
                 QStringLiteral("동기화 중지됨"),
                 QStringLiteral("同步已停止"));
    case MemberOperation::download:
        return t(QStringLiteral("Download stopped"),
                 QStringLiteral("ダウンロードを停止しました"),
                 QStringLiteral("내려받기 중지됨"),
                 QStringLiteral("下载已停止"));
    case MemberOperation::serverCleanup:
        return t(QStringLiteral("Server clean-up stopped"),
                 QStringLiteral("サーバーの整理を停止しました"),
                 QStringLiteral("서버 정리 중지됨"),
                 QStringLiteral("服务器清理已停止"));
    case MemberOperation::selectedDelete:
        return t(QStringLiteral("Deleting selected files stopped"),
                 QStringLiteral("選択したファイルの削除を停止しました"),
                 QStringLiteral("선택 파일 삭제 중지됨"),
                 QStringLiteral("已停止删除所选文件"));
    }
    return operationStopped();
}

// Names the operation but gives no cause, so a caller that knows the reason has to add it.
QString AppStrings::operationFailed(MemberOperation operation) const
{
    switch (operation) {
    case MemberOperation::syncNow:
        return t(QStringLiteral("Sync failed"),
                 QStringLiteral("同期に失敗しました"),
                 QStringLiteral("동기화 실패"),
                 QStringLiteral("同步失败"));
    case MemberOperation::download:
        return t(QStringLiteral("Download failed"),
                 QStringLiteral("ダウンロードに失敗しました"),
                 QStringLiteral("내려받기 실패"),
                 QStringLiteral("下载失败"));
    case MemberOperation::serverCleanup:
        return t(QStringLiteral("Server clean-up failed"),
                 QStringLiteral("サーバーの整理に失敗しました"),
                 QStringLiteral("서버 정리 실패"),
                 QStringLiteral("服务器清理失败"));
    case MemberOperation::selectedDelete:
        return t(QStringLiteral("Deleting selected files failed"),
                 QStringLiteral("選択したファイルの削除に失敗しました"),
                 QStringLiteral("선택 파일 삭제 실패"),
                 QStringLiteral("删除所选文件失败"));
    }
    return operationFailed();
}

// Tells the user what a stop leaves behind: which files are finished and what happens to the rest.
// These are promises about how the operations behave, so a change in what a stopped run keeps,
// skips or resumes has to be carried over to all four languages here.
QString AppStrings::operationStopLine(MemberOperation operation) const
{
    switch (operation) {
    case MemberOperation::syncNow:
        // Leaves the switch for the general text at the end, which speaks of the next sync. A new
        // operation without a case would get that text too, so it needs its own unless a sync
        // really takes up its remaining files.
        break;
    case MemberOperation::download:
        // Adjacent literals are joined into one with nothing between them. The blank before the
        // closing quote in English and Korean keeps the two sentences apart; Japanese needs none.
        return t(QStringLiteral("Download stopped: the files already downloaded stay, the rest were not downloaded. "
                                "The next download goes on with them."),
                 QStringLiteral("ダウンロード停止: ダウンロード済みのファイルはそのまま残し、残りはダウンロードしませんでした。"
                                "次のダウンロードで続きを受け取ります。"),
                 QStringLiteral("내려받기 중지: 받은 파일은 그대로 두고 남은 파일은 받지 않았습니다. "
                                "다음 내려받기에서 이어서 받습니다."),
                 QStringLiteral("下载已停止：已下载的文件保留不变，其余文件未下载。下次下载时继续。"));
    // Unlike the download text, this one and the next say nothing of a later run taking up the
    // rest: what is deleted stays deleted, and what is left simply was not deleted.
    case MemberOperation::serverCleanup:
        return t(QStringLiteral("Server clean-up stopped: the server files already deleted stay deleted, the rest "
                                "were not deleted."),
                 QStringLiteral("サーバーの整理を停止: 削除済みのサーバーファイルは削除されたままで、残りは削除しませんでした。"),
                 QStringLiteral("서버 정리 중지: 삭제한 서버 파일은 삭제된 채로 두고 남은 파일은 삭제하지 않았습니다."),
                 QStringLiteral("服务器清理已停止：已删除的服务器文件保持删除，其余文件未删除。"));
    // The only case that mentions local files, telling the user that the deletion concerned the
    // server's copies alone.
    case MemberOperation::selectedDelete:
        return t(QStringLiteral("Deleting selected files stopped: the files already deleted from the server stay "
                                "deleted, the other selected files were not deleted. Local files are kept."),
                 QStringLiteral("選択したファイルの削除を停止: サーバーから削除済みのファイルは削除されたままで、"
                                "残りの選択ファイルは削除しませんでした。ローカルファイルはそのまま残ります。"),
                 QStringLiteral("선택 파일 삭제 중지: 서버에서 삭제한 파일은 삭제된 채로 두고 남은 선택 파일은 "
                                "삭제하지 않았습니다. 로컬 파일은 유지됩니다."),
                 QStringLiteral("已停止删除所选文件：已从服务器删除的文件保持删除，其余所选文件未删除。本地文件保留不变。"));
    }
    return t(QStringLiteral("Stopped: finished files stay as they are and the rest were skipped. The next sync "
                            "goes on with them."),
             QStringLiteral("停止しました: 完了したファイルはそのまま残し、残りはスキップしました。次の同期で続きを処理します。"),
             QStringLiteral("작업 중지: 끝난 파일은 그대로 두고 남은 파일은 건너뛰었습니다. 다음 동기화에서 이어서 처리합니다."),
             QStringLiteral("已停止：已完成的文件保持不变，其余文件已跳过。下次同步时继续处理。"));
}

// The name is joined in as it stands, so a percent sign in it has no effect. For a group A the
// results are Group “A”, グループ「A」, ‘A’ 그룹 and 群组“A”; Korean puts the word for group after the name.
QString AppStrings::progressGroup(const QString& groupName) const
{
    return t(QStringLiteral("Group \u201C") + groupName + QStringLiteral("\u201D"),
             QStringLiteral("グループ「") + groupName + QStringLiteral("」"),
             QStringLiteral("\u2018") + groupName + QStringLiteral("\u2019 그룹"),
             QStringLiteral("群组\u201C") + groupName + QStringLiteral("\u201D"));
}

// Reduces the tag before looking it up, so "ko-KR" counts as supported because "ko" is, while "fr"
// does not. This is more lenient than localeFromLanguageCode(), which wants the exact code.
bool AppStringsDelegate::isSupported(const QString& languageCode)
{
    return supportedLanguageCodes().contains(languageCodeOf(languageCode));
}

// Gives a usable object for any tag. Unsupported languages get English here, whereas
// resolveLanguageCode() settles on Korean when nothing matches, so the outcome depends on which of
// the two sees the unsupported tag first.
AppStrings AppStringsDelegate::load(const QString& languageCode)
{
    // The reduced code is what gets stored, not the tag passed in, because t() compares exactly:
    // "ja-JP" has to become "ja" to select Japanese.
    const QString code = languageCodeOf(languageCode);
    // Being in the supported list is enough to be accepted here. A code added to that list also
    // needs a branch and a text argument in t(), or it passes this check and still shows English.
    return AppStrings(supportedLanguageCodes().contains(code) ? code : QStringLiteral("en"));
}

}
