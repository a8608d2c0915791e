#include "screens/progress_text.h"

#include "screens/byte_format.h"

#include <QStringList>

#include <algorithm>

namespace dovetrail {

namespace {

QString phaseText(OperationProgress::Phase phase, const AppStrings& strings)
{
    using Phase = OperationProgress::Phase;
    switch (phase) {
    case Phase::contacting:
        return strings.t(QStringLiteral("Contacting the server"), QStringLiteral("サーバーに接続中"),
                         QStringLiteral("서버 연결 중"), QStringLiteral("正在连接服务器"));
    case Phase::listing:
        return strings.t(QStringLiteral("Waiting for the server's file list"),
                         QStringLiteral("サーバーのファイル一覧を待機中"),
                         QStringLiteral("서버 파일 목록 대기 중"), QStringLiteral("正在等待服务器文件列表"));
    case Phase::scanning:
        return strings.t(QStringLiteral("Scanning"), QStringLiteral("スキャン中"), QStringLiteral("스캔 중"),
                         QStringLiteral("正在扫描"));
    case Phase::comparing:
        return strings.t(QStringLiteral("Comparing"), QStringLiteral("比較中"), QStringLiteral("비교 중"),
                         QStringLiteral("正在比较"));
    case Phase::uploading:
        return strings.t(QStringLiteral("Uploading"), QStringLiteral("アップロード中"), QStringLiteral("업로드 중"),
                         QStringLiteral("正在上传"));
    case Phase::downloading:
        return strings.t(QStringLiteral("Downloading"), QStringLiteral("ダウンロード中"),
                         QStringLiteral("다운로드 중"), QStringLiteral("正在下载"));
    case Phase::deleting:
        return strings.t(QStringLiteral("Deleting"), QStringLiteral("削除中"), QStringLiteral("삭제 중"),
                         QStringLiteral("正在删除"));
    }
    return {};
}

}

QString progressSummary(const OperationProgress& progress, const AppStrings& strings)
{
    QStringList parts{phaseText(progress.phase, strings)};
    if (progress.filesTotal > 0)
        parts.back() += QLatin1Char(' ') + strings.filesOfTotal(progress.filesDone, progress.filesTotal);
    if (progress.bytesTotal > 0)
        parts << formatBytes(progress.bytesDone) + QStringLiteral(" / ") + formatBytes(progress.bytesTotal);
    if (!progress.currentFile.isEmpty() && progress.filesDone < progress.filesTotal)
        parts << progress.currentFile;
    return parts.join(QStringLiteral(" · "));
}

double progressRatio(const OperationProgress& progress)
{
    // Bytes win over files: 50 of 200 bytes with 9 of 10 files gives 0.25. The clamp holds a count
    // that overshoots its total at 1.
    if (progress.bytesTotal > 0)
        return std::clamp(double(progress.bytesDone) / double(progress.bytesTotal), 0.0, 1.0);
    if (progress.filesTotal > 0)
        return std::clamp(double(progress.filesDone) / double(progress.filesTotal), 0.0, 1.0);
    return 0.0;
}

}
