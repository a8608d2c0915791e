#pragma once

#include <QNetworkReply>
#include <QString>

#include <exception>

namespace dovetrail {

// The text of an error for the user: the application's own messages and any other error's text
// form, as they stand.
QString userErrorMessage(const std::exception_ptr& error);
// The user's text with a category prefix, for failures of file operations.
QString diagnosticErrorMessage(const std::exception_ptr& error);
// By the error's code, judged within its domain, or else by its text.
bool isPermissionError(const std::exception_ptr& error);
bool isPermissionErrorMessage(const QString& text);
// Whether the file system refused a name itself (too long, or not a name it can hold), judged by
// the error's code within its domain: nothing else about the folder is wrong.
bool isNameRefusal(const std::exception_ptr& error);
// Whether a file operation failed because a directory of the path is a file (or, on Windows, is
// not there: Windows tells the two apart no further).
bool isPathThroughFile(const std::exception_ptr& error);
// The product's own words for the common ways a connection fails (refused, host not found, no
// secure connection, timed out, closed), in the language of the lines; the toolkit's text for any
// other failure.
QString networkFailureText(QNetworkReply::NetworkError error, const QString& toolkitText);
// Rethrows a connection failure or time-out: the service could not be reached.
void rethrowIfUnreachable(const std::exception_ptr& error);
// The line logged after a file failure that was refused for lack of permission.
const QString& permissionHintMessage();

}
